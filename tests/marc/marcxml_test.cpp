#include "marc/marcxml.h"
#include "marc/xmlwriter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <functional>

#include "common/db.h"
#include "marc/iso2709.h"
#include "marcfixture.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace marctest;

namespace {

const QString kSlim = "http://www.loc.gov/MARC21/slim";
const QString kOpen =
    "<record xmlns=\"http://www.loc.gov/MARC21/slim\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:schemaLocation=\"http://www.loc.gov/MARC21/slim "
    "http://www.loc.gov/standards/marcxml/schema/MARC21slim.xsd\">";

typMarcRecord cnmarcBook() {
  typMarcRecord r = record({{"001", "0000012345"},
                            {"005", "20261215103000.0"},
                            {"010", "  $a978-7-5000-1234-5$dCNY38.00"},
                            {"090", "  $aLocal call"},
                            {"100", "  $a20261215d2026    em y0chiy50      ea"},
                            {"200", "1 $a数据 & 结构$f张三 <编>"},
                            {"461", " 0$12001 $a计算机 丛书"},
                            {"606", "0 $a算法$x研究"},
                            {"905", "  $aSTORE$b0001"},
                            {"049", "  $aA0001"},
                            {"910", "  $a0001$bLOC"}});
  return r;
}

typMarcRecord usmarcBook() {
  typMarcRecord r = record({{"001", "ocm123"},
                            {"008", "261215s2026    nyu           000 0 eng d"},
                            {"020", "  $a0123456789"},
                            {"100", "1 $aDoe, Jane."},
                            {"245", "10$aTitle :$bsub \"quoted\" 'x'."}},
                           0, "U");
  r.strLeader = r.strLeader.left(5) + "cam a22" + r.strLeader.mid(12, 5) + " a 4500";
  return r;
}

QString golden(const QString &name) {
  QFile f(orvelt::test::fixture("marc/" + name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return QString::fromUtf8(f.readAll()).trimmed();
}

}  // namespace

TEST(MarcXml, FixtureRecordsMatchTheirGoldenFiles) {
  const std::pair<QString, QString> cases[] = {
      {strBuildMarcXml(cnmarcBook()), "cnmarc-book.xml"},
      {strMarcXmlLocalFields(cnmarcBook()), "cnmarc-book-local.xml"},
      {strBuildMarcXml(usmarcBook()), "usmarc-book.xml"},
  };
  for (const auto &[xml, file] : cases) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_EQ(xml.toStdString(), golden(file).toStdString());
    EXPECT_FALSE(xml.startsWith("<?xml"));
    QXmlStreamReader reader(xml);
    int elements = 0;
    while (!reader.atEnd()) {
      if (reader.readNext() == QXmlStreamReader::StartElement) {
        ++elements;
        EXPECT_EQ(reader.namespaceUri(), kSlim);
      }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_GT(elements, 1);
  }
}

TEST(MarcXml, AMarcXmlReaderAcceptsTheRecord) {
  const QString yaz = QStandardPaths::findExecutable("yaz-marcdump");
  ASSERT_FALSE(yaz.isEmpty()) << "yaz-marcdump (package yaz) is needed to read the MARCXML back";
  QTemporaryDir dir;
  const QString path = dir.filePath("rec.xml");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(("<collection xmlns=\"http://www.loc.gov/MARC21/slim\">" + strBuildMarcXml(usmarcBook()) +
           strBuildMarcXml(cnmarcBook()) + "</collection>")
              .toUtf8());
  f.close();
  QProcess p;
  p.start(yaz, {"-i", "marcxml", "-o", "line", path});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(out.contains("245 10 $a Title :")) << out.toStdString();
  EXPECT_TRUE(out.contains("数据 & 结构")) << out.toStdString();
  EXPECT_TRUE(out.contains("910    $a 0001 $b LOC")) << out.toStdString();
}

TEST(MarcXml, FieldElements) {
  struct Case {
    const char *name;
    QString tag, text, xml;
    int ret;
  } cases[] = {
      {"leader blanks", "leader", "01234nam  2200277   450 ",
       "<leader>01234nam^^2200277^^^450^</leader>", 0},
      {"1xx keeps indicator blanks", "100", sf("  $a2026 d"),
       "<datafield tag=\"100\" ind1=\" \" ind2=\" \"><subfield "
       "code=\"a\">2026^d</subfield></datafield>",
       0},
      {"2xx keeps blanks", "200", sf("1 $aA b"),
       "<datafield tag=\"200\" ind1=\"1\" ind2=\" \"><subfield code=\"a\">A "
       "b</subfield></datafield>",
       0},
      {"indicators only", "300", "  ",
       "<datafield tag=\"300\" ind1=\" \" ind2=\" \"><subfield code=\"\"></subfield></datafield>",
       0},
      {"two delimiters", "300", sf("  $$ax"),
       "<datafield tag=\"300\" ind1=\" \" ind2=\" \"><subfield code=\"\"></subfield><subfield "
       "code=\"a\">x</subfield></datafield>",
       0},
      {"009 is a data field", "009", "abcd",
       "<datafield tag=\"009\" ind1=\"a\" ind2=\"b\"><subfield code=\"c\">d</subfield></datafield>",
       0},
      {"control field", "005", "2026 x", "<controlfield tag=\"005\">2026 x</controlfield>", 0},
      {"escapes", "300", sf("  $a<&>\""),
       "<datafield tag=\"300\" ind1=\" \" ind2=\" \"><subfield "
       "code=\"a\">&lt;&amp;&gt;&quot;</subfield></datafield>",
       0},
      {"a character XML forbids", "300", sf("  $aA") + QChar(0x0B), "", -1},
      {"one character before the first mark", "200", sf("1$aTitle"),
       "<datafield tag=\"200\" ind1=\"1\" ind2=\" \"><subfield "
       "code=\"a\">Title</subfield></datafield>",
       0},
      {"no indicators before the first mark", "300", sf("$aNote$bmore"),
       "<datafield tag=\"300\" ind1=\" \" ind2=\" \"><subfield code=\"a\">Note</subfield><subfield "
       "code=\"b\">more</subfield></datafield>",
       0},
      {"an empty data field", "300", "",
       "<datafield tag=\"300\" ind1=\" \" ind2=\" \"><subfield code=\"\"></subfield></datafield>",
       0},
      {"indicators that are no printable characters", "300",
       QString(QChar(0x200B)) + QChar(0xE000) + sf("$ax"),
       "<datafield tag=\"300\" ind1=\" \" ind2=\" \"><subfield "
       "code=\"a\">x</subfield></datafield>",
       0},
      {"a code outside the basic plane", "300",
       sf("  $") + QString::fromUtf8("\xf0\x9f\x93\x9a") + "x",
       "<datafield tag=\"300\" ind1=\" \" ind2=\" \"><subfield code=\"" +
           QString::fromUtf8("\xf0\x9f\x93\x9a") + "\">x</subfield></datafield>",
       0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QString out;
    MarcXmlWriter w(&out);
    w.writeStartElement(u"r");
    g_objXmlRecord = &w;
    EXPECT_EQ(intAddMarcXmlField(c.tag, c.text), c.ret);
    g_objXmlRecord = nullptr;
    w.writeEndElement();
    EXPECT_EQ(out.toStdString(),
              (c.xml.isEmpty() ? QString("<r/>") : "<r>" + c.xml + "</r>").toStdString());
  }
  EXPECT_EQ(intAddMarcXmlField("300", "  "), -1);  // no record element under way

  // A bad field is left out; the rest of the record is written.
  typMarcRecord r = record({{"200", "1 $aOK"}, {"300", QString("  $a") + QChar(0x01)}});
  const QString xml = strBuildMarcXml(r);
  EXPECT_TRUE(xml.contains("tag=\"200\""));
  EXPECT_FALSE(xml.contains("tag=\"300\""));
  EXPECT_EQ(strMarcXmlLocalFields(record({{"200", "1 $aT"}})).toStdString(),
            (kOpen.chopped(1) + "/>").toStdString());
}

// The uploads' receivers were written against QXmlStreamWriter's text: ours
// must match it character for character.
TEST(MarcXml, WriterMatchesQtStreamWriter) {
  struct Element {
    QString name, attr, value, text;
  };
  const QString tricky[] = {
      "",
      "plain",
      "<&>\"'",
      "a]]>b",
      "&amp; already escaped",
      "tab\tcr\rlf\nend",
      QString::fromUtf8("中文 <书名> & \"引号\""),
      QString::fromUtf8("\xc2\xa0no-break\xe2\x80\xa8line sep"),
      QString::fromUtf8("astral \xf0\x9f\x93\x9a book"),
      "  leading and trailing  ",
      ">",
  };
  const auto write = [](auto &w, const QString &v, bool nest, bool empty) {
    w.writeStartElement(QStringLiteral("record"));
    w.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:x"));
    w.writeAttribute(QStringLiteral("code"), v);
    w.writeTextElement(QStringLiteral("leader"), v);
    w.writeStartElement(QStringLiteral("datafield"));
    w.writeAttribute(QStringLiteral("ind1"), v);
    if (nest) {
      w.writeStartElement(QStringLiteral("subfield"));
      if (!empty) w.writeCharacters(v);
      w.writeEndElement();
    }
    w.writeCharacters(v);
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("empty"));
    w.writeEndElement();
    w.writeEndElement();
  };
  for (const QString &v : tricky) {
    for (const bool nest : {false, true}) {
      for (const bool empty : {false, true}) {
        SCOPED_TRACE(v.toStdString());
        QString qt, ours;
        QXmlStreamWriter a(&qt);
        MarcXmlWriter b(&ours);
        write(a, v, nest, empty);
        write(b, v, nest, empty);
        EXPECT_EQ(ours.toStdString(), qt.toStdString());
      }
    }
  }
  // An end with nothing open writes nothing.
  QString out;
  MarcXmlWriter w(&out);
  w.writeEndElement();
  EXPECT_TRUE(out.isEmpty());
}

// The builder hands a record it cannot write to the central reporter, once,
// and leaves the last-error record clear; the parser and a good build show
// nothing.
TEST(MarcIsoReport, ARefusedBuildIsReportedOnce) {
  auto &prompter = orvelt::test::ScriptedPrompter::instance();
  typMarcRecord broken = record({{"001", "1"}, {"200", "  $aT"}});
  broken.arrDir[1].lngLength += 2;
  typMarcRecord stale = record({{"001", "1"}});
  stale.strLeader.replace(12, 5, "00025");
  typMarcRecord parsed;
  const struct Case {
    const char *name;
    std::function<bool()> run;
    int boxes;
  } cases[] = {
      {"directory out of step", [&] { return strBuildIso2709(broken).isEmpty(); }, 1},
      {"stale base address", [&] { return strBuildIso2709(stale).isEmpty(); }, 1},
      {"good record",
       [] {
         return !strBuildIso2709(record({{"001", "1"}})).isEmpty();
       },
       0},
      {"parser refusal", [&] { return intParseIso2709("00030nam  2200018   450 ", parsed) < 0; },
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    prompter.clear();
    EXPECT_TRUE(c.run());
    ASSERT_EQ(prompter.asked.size(), c.boxes);
    if (c.boxes) {
      EXPECT_FALSE(strMarcLastError().isEmpty());
    }
    EXPECT_EQ(g_intErrKind, 0);
    EXPECT_TRUE(g_strErrText.isEmpty());
  }
}

// Whatever a record that the parser accepted holds, its MARCXML is
// well-formed: odd indicators, subfield marks where indicators belong,
// astral characters, markup characters in tags and values.
TEST(MarcXml, EveryAcceptedRecordGivesWellFormedXml) {
  const QString astral = QString::fromUtf8("\xf0\x9f\x93\x9a");
  const Fields odd[] = {
      {{"200", "1$aTitle"}, {"300", "$aNo indicators"}, {"301", ""}, {"302", "$"}},
      {{"001", "<&\">"}, {"009", "$a$b"}, {"1<&", "  $a&lt;"}, {"\"'>", "12"}},
      {{"200", astral + "$a" + astral}, {"300", "  $" + astral + "x"}, {"400", "$" + astral}},
      {{"200", QString(QChar(0xE000)) + QChar(0x200B) + "$ax"}, {"100", "  $a  ^  "}},
      {{"005", "\t\r\n"}, {"300", "\t\n$a\r"}},
  };
  for (bool utf16 : {false, true}) {
    for (const Fields &f : odd) {
      typMarcRecord r;
      const QString text = isoText(f, utf16);
      ASSERT_EQ(intParseIso2709(utf16 ? "U" + text : text, r), 0)
          << strMarcLastError().toStdString();
      for (const QString &xml : {strBuildMarcXml(r), strMarcXmlLocalFields(r)}) {
        SCOPED_TRACE(xml.toStdString());
        QXmlStreamReader reader(xml);
        int fields = 0;
        while (!reader.atEnd())
          if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() != u"subfield" &&
              reader.name() != u"record")
            ++fields;
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        if (xml.contains(u"leader")) {
          EXPECT_EQ(fields, int(f.size()) + 1);
        }
      }
    }
  }
}

// The builders read the fields as a cursor scan does and leave the cursor
// where that scan leaves it.
TEST(MarcXml, BuildersLeaveTheCursorWhereTheirScanEnds) {
  const typMarcRecord r =
      record({{"001", "1"}, {"049", "  $aA"}, {"200", "1 $aT"}, {"905", "  $aS"}});
  const struct Case {
    const char *name;
    std::function<QString()> build;
    int cursor;
  } cases[] = {
      {"whole record", [&] { return strBuildMarcXml(r); }, 3},  // the 905 is not read
      {"local fields", [&] { return strMarcXmlLocalFields(r); }, 2},
      {"no local fields",
       [&] {
         return strMarcXmlLocalFields(record({{"200", "1 $aT"}}));
       },
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_intFieldCursor = 7;
    g_intSubFieldPos = 9;
    c.build();
    EXPECT_EQ(g_intFieldCursor, c.cursor);
    EXPECT_EQ(g_intSubFieldPos, 1);
  }
}
