/*
 * Turns records built in memory into MARCXML and checks the text, the faults reported with it and
 * the state left behind. Both builders, for the whole record and for the local fields, fill a list
 * of faults afresh on each call; that list feeds the upload refusal and the fault text. Results
 * are compared with golden files, parsed with QXmlStreamReader and read by yaz-marcdump. The field
 * function writes through the global g_objXmlRecord, which must point to a writer with an open
 * element. Other tests compare that writer with Qt's, count the error boxes of the ISO 2709
 * builder and follow the shared field cursor.
 */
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
// Compared as plain text, so the order of the attributes and the blanks between them count. It
// ends in ">" so that a test can cut that off and put "/>" for a record without fields.
const QString kOpen =
    "<record xmlns=\"http://www.loc.gov/MARC21/slim\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:schemaLocation=\"http://www.loc.gov/MARC21/slim "
    "http://www.loc.gov/standards/marcxml/schema/MARC21slim.xsd\">";

// One record for both builders: it has local fields as well as bibliographic ones, and the "&",
// "<" and ">" in its 200 must come out escaped.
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
  // Only the parts around the numbers change: the record length at 0 to 4 and the base address at
  // 12 to 16 stay as built. 5 + 7 + 5 + 7 characters make the 24 of a leader again.
  r.strLeader = r.strLeader.left(5) + "cam a22" + r.strLeader.mid(12, 5) + " a 4500";
  return r;
}

// A record's MARCXML when every field is written as it stands.
QString wholeXml(const typMarcRecord &r) {
  MarcXmlFaults faults;
  const QString xml = strBuildMarcXml(r, faults);
  EXPECT_TRUE(faults.isEmpty()) << strMarcXmlFaultText(faults).toStdString();
  return xml;
}

// A record without local fields is no fault: the result is then an empty record element.
QString localXml(const typMarcRecord &r) {
  MarcXmlFaults faults;
  const QString xml = strMarcXmlLocalFields(r, faults);
  EXPECT_TRUE(faults.isEmpty()) << strMarcXmlFaultText(faults).toStdString();
  return xml;
}

// Trimmed, so a line end at the close of the golden file does not count as a difference.
QString golden(const QString &name) {
  QFile f(orvelt::test::fixture("marc/" + name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return QString::fromUtf8(f.readAll()).trimmed();
}

// Fields that hold characters XML 1.0 cannot carry, as records from other
// systems bring them.
const QChar kEsc(0x1B);

// A CJK record with MARC-8 escapes: eight 880s that switch to the East Asian
// set and back.
typMarcRecord marc8CjkRecord() {
  // Only the parts with real subfield marks go through sf, which would take the "$" of an escape
  // for a mark too. Each 880 holds two escape characters, yet the tests expect one fault for each
  // field, eight in all.
  typMarcRecord r = record({{"001", "ocm880"}, {"245", "10$6880-01$aTitle."}}, 0, "U");
  for (int i = 1; i <= 8; ++i)  // "ESC $ 1" holds a "$" of its own
    intAppendField(
        r, NewFieldEntry("880", QString(),
                         sf(QStringLiteral("10$6245-0%1/$1$a").arg(i)) + kEsc + "$1!0N!Q" + kEsc +
                             "(B :" + sf("$bpart ") + QString::number(i)));
  return r;
}

struct BadRecord {
  const char *name;
  typMarcRecord record;
  QStringList tags;  // the fields named, in order
  QString marked;    // a text the marked element holds
};

// Covers control fields, subfield text, a subfield code and a broken surrogate pair. A control
// character is marked with its picture from U+2400 on, so 0x1B becomes U+241B and 0x07 becomes
// U+2407, while a lone surrogate becomes U+FFFD. 0x1F separates subfields in a data field, but in
// 001 or 008 it is plain data and so a fault.
std::vector<BadRecord> badRecords() {
  return {
      {"ESC in a 500",
       record({{"001", "1"}, {"245", "10$aTitle"}, {"500", "  $aNote " + QString(kEsc) + "(B end"}},
              0, "U"),
       {"500"},
       QString::fromUtf8("Note ␛(B end")},
      {"0x1F in a 001",
       record({{"001", "12" + QString(QChar(0x1F)) + "34"}, {"200", "1 $aT"}}),
       {"001"},
       QString::fromUtf8("12␟34")},
      {"0x1F in an 008",
       record({{"008", "261215s2026\x1f"}, {"245", "10$aT"}}, 0, "U"),
       {"008"},
       QString::fromUtf8("261215s2026␟")},
      {"a C0 control in a subfield",
       record({{"200", "1 $aT"}, {"215", "  $a10 p.\x07"}}),
       {"215"},
       QString::fromUtf8("10 p.␇")},
      {"a control as a subfield code",
       record({{"200", "1 $\x01T"}}),
       {"200"},
       QString::fromUtf8("code=\"␁\"")},
      {"an 880 with MARC-8 escapes",
       marc8CjkRecord(),
       {"880", "880", "880", "880", "880", "880", "880", "880"},
       QString::fromUtf8("␛$1!0N!Q␛(B :")},
      {"a lone surrogate",
       record({{"200", "1 $aT" + QString(QChar(0xD800)) + "x"}}),
       {"200"},
       QString::fromUtf8("T\xef\xbf\xbdx")},
  };
}

// Leader and subfields are left out of the count, so it can be compared with intFieldCount. The
// reader also reports its end after an error, so the loop stops on broken text and wellFormed is
// settled only afterwards.
int fieldElements(const QString &xml, bool *wellFormed) {
  QXmlStreamReader reader(xml);
  int fields = 0;
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::StartElement &&
        (reader.name() == u"controlfield" || reader.name() == u"datafield"))
      ++fields;
  *wellFormed = !reader.hasError();
  return fields;
}

// A character XML 1.0 does not allow, anywhere in the text.
bool forbiddenIn(const QString &xml) {
  for (qsizetype i = 0; i < xml.size(); ++i) {
    const char16_t c = xml[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < xml.size() && xml[i + 1].isLowSurrogate()) {
      // Together with the loop's own step this passes over both halves of a valid pair. A half
      // without its partner falls through to the check below and is found.
      ++i;
      continue;
    }
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || QChar::isSurrogate(c) ||
        c >= 0xFFFE)
      return true;
  }
  return false;
}

}  // namespace

TEST(MarcXml, FixtureRecordsMatchTheirGoldenFiles) {
  const std::pair<QString, QString> cases[] = {
      {wholeXml(cnmarcBook()), "cnmarc-book.xml"},
      {localXml(cnmarcBook()), "cnmarc-book-local.xml"},
      {wholeXml(usmarcBook()), "usmarc-book.xml"},
  };
  for (const auto &[xml, file] : cases) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_EQ(xml.toStdString(), golden(file).toStdString());
    // The text carries no XML declaration, which could not stand inside a collection element that
    // joins several records.
    EXPECT_FALSE(xml.startsWith("<?xml"));
    QXmlStreamReader reader(xml);
    int elements = 0;
    while (!reader.atEnd()) {
      if (reader.readNext() == QXmlStreamReader::StartElement) {
        ++elements;
        // The namespace is declared on the root alone, and each element below must inherit it.
        EXPECT_EQ(reader.namespaceUri(), kSlim);
      }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // Guards against a result that is only an empty root, for which the checks in the loop would
    // say little.
    EXPECT_GT(elements, 1);
  }
}

// Each field that holds a character XML cannot carry is named by the
// builder. Left out, it makes the upload refuse the record with the field's
// tag; marked, it is written whole with the visible mark in place of the
// character. Either text is well-formed and holds no such character.
TEST(MarcXml, FieldsXmlCannotCarryAreNamed) {
  for (const BadRecord &c : badRecords()) {
    SCOPED_TRACE(c.name);
    // The number of fields before anything is left out, against which both texts are measured. The
    // record with the 880s has 10, so 2 remain when its eight are left out and 10 when they are
    // marked.
    const int all = c.record.intFieldCount;
    MarcXmlFaults faults;
    const QString leftOut = strBuildMarcXml(c.record, faults);
    QStringList tags;
    for (const MarcXmlFault &f : faults) {
      tags << f.tag;
      EXPECT_FALSE(f.written);
      // entry is an index into arrDir, which tells repeated tags such as the 880s apart.
      EXPECT_EQ(c.record.arrDir[f.entry].strTag, f.tag);
      EXPECT_TRUE(f.reason.startsWith(QString::fromUtf8("含有XML不允许的字符0x")))
          << f.reason.toStdString();
    }
    EXPECT_EQ(tags, c.tags);
    bool ok = false;
    EXPECT_EQ(fieldElements(leftOut, &ok), all - int(c.tags.size()));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(forbiddenIn(leftOut));

    const QString refusal = strMarcXmlUploadRefusal(faults);
    EXPECT_TRUE(refusal.startsWith(QString::fromUtf8("E记录不能上传：字段") + c.tags[0]))
        << refusal.toStdString();
    EXPECT_EQ(refusal.count(QString::fromUtf8("字段")), 1);  // one entry per tag and reason

    MarcXmlFaults marks;
    const QString marked = strBuildMarcXml(c.record, marks, MarcXmlForbidden::Mark);
    // Both modes must find the same faults in the same order, as the loop below compares them pair
    // by pair.
    ASSERT_EQ(marks.size(), faults.size());
    for (qsizetype i = 0; i < marks.size(); ++i) {
      EXPECT_TRUE(marks[i].written);
      EXPECT_EQ(marks[i].tag, faults[i].tag);
      EXPECT_TRUE(marks[i].reason.endsWith(QString::fromUtf8("已换成可见标记")));
    }
    // Marking loses no field, unlike the default mode above.
    EXPECT_EQ(fieldElements(marked, &ok), all);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(forbiddenIn(marked));
    EXPECT_TRUE(marked.contains(c.marked)) << marked.toStdString();
    const QString listed = strMarcXmlFaultText(marks);
    EXPECT_TRUE(listed.contains(QString::fromUtf8("字段") + c.tags[0])) << listed.toStdString();
  }

  // The eight 880s are one entry of the message, with their number.
  MarcXmlFaults faults;
  strBuildMarcXml(marc8CjkRecord(), faults);
  EXPECT_EQ(strMarcXmlUploadRefusal(faults).toStdString(),
            "E记录不能上传：字段880（8处）含有XML不允许的字符0x1B。");

  // The local fields are named the same way; a good record has nothing to say.
  strMarcXmlLocalFields(record({{"049", "  $aA1"}, {"910", "  $a0001" + QString(kEsc)}}), faults);
  ASSERT_EQ(faults.size(), 1);
  EXPECT_EQ(faults[0].tag, "910");
  strBuildMarcXml(cnmarcBook(), faults);
  EXPECT_TRUE(faults.isEmpty());
  EXPECT_TRUE(strMarcXmlUploadRefusal(faults).isEmpty());

  // A leader that holds one, and a directory entry that does not match the
  // data: named too, neither written as if it were empty.
  typMarcRecord r = record({{"001", "1"}, {"200", "1 $aT"}});
  // A leader has no tag number, so its fault carries "leader" and the message uses a word of its
  // own for it.
  r.strLeader[7] = QChar(0x1B);
  strBuildMarcXml(r, faults);
  ASSERT_EQ(faults.size(), 1);
  EXPECT_EQ(faults[0].tag, "leader");
  EXPECT_TRUE(strMarcXmlUploadRefusal(faults).contains(QString::fromUtf8("头标")));
  r = record({{"001", "1"}, {"200", "1 $aT"}});
  // The 200 now claims 40 characters more than it has and reaches past the end of the data. There
  // is no reliable text to put marks in, so the field is left out even in Mark mode, and written
  // stays false.
  r.arrDir[1].lngLength += 40;
  const QString xml = strBuildMarcXml(r, faults, MarcXmlForbidden::Mark);
  ASSERT_EQ(faults.size(), 1);
  EXPECT_EQ(faults[0].tag, "200");
  EXPECT_FALSE(faults[0].written);
  EXPECT_FALSE(xml.contains("tag=\"200\""));
}

// A MARCXML file as an export writes it, with the marked records in it, is
// read by another toolkit.
TEST(MarcXml, AMarcXmlReaderAcceptsTheRecord) {
  const QString yaz = QStandardPaths::findExecutable("yaz-marcdump");
  // A machine without the tool fails the test instead of passing over it.
  ASSERT_FALSE(yaz.isEmpty()) << "yaz-marcdump (package yaz) is needed to read the MARCXML back";
  QTemporaryDir dir;
  const QString path = dir.filePath("rec.xml");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QString collection = "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">" +
                       wholeXml(usmarcBook()) + wholeXml(cnmarcBook());
  MarcXmlFaults faults;
  for (const BadRecord &c : badRecords()) {
    collection += strBuildMarcXml(c.record, faults, MarcXmlForbidden::Mark);
    // Shows that each of these records really brings marked characters into the file.
    EXPECT_FALSE(faults.isEmpty());
  }
  f.write((collection + "</collection>").toUtf8());
  // Closing flushes the buffer; the other process could otherwise read a file cut short.
  f.close();
  QProcess p;
  p.start(yaz, {"-i", "marcxml", "-o", "line", path});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(out.contains("245 10 $a Title :")) << out.toStdString();
  EXPECT_TRUE(out.contains("数据 & 结构")) << out.toStdString();
  EXPECT_TRUE(out.contains("910    $a 0001 $b LOC")) << out.toStdString();
  EXPECT_TRUE(out.contains(QString::fromUtf8("$a Note ␛(B end"))) << out.toStdString();
  // One match for each 880, so none of the eight was dropped or merged by the reader.
  EXPECT_EQ(out.count(QString::fromUtf8("␛$1!0N!Q␛(B")), 8) << out.toStdString();
}

// Blanks become "^" in the leader and in the text of a 1xx field, but not in indicators, in 2xx or
// in 005. A data field's first two characters are its indicators and the third stands where the
// subfield mark belongs or serves as code: 009 "abcd" gives a, b, code c and text d. With "1$a"
// the second indicator is filled with a blank, with "$a" both are. Text without any subfield still
// gets one, with an empty code.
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
    // The field function adds to an element already open; r only serves as that parent.
    w.writeStartElement(u"r");
    g_objXmlRecord = &w;
    EXPECT_EQ(intAddMarcXmlField(c.tag, c.text), c.ret);
    // The global points to a local writer, so it is cleared before w goes out of scope. The call
    // after the loop also relies on it being null.
    g_objXmlRecord = nullptr;
    w.writeEndElement();
    // A refused field must leave no half-written markup: the parent then closes as "<r/>", as if
    // nothing had been tried.
    EXPECT_EQ(out.toStdString(),
              (c.xml.isEmpty() ? QString("<r/>") : "<r>" + c.xml + "</r>").toStdString());
  }
  EXPECT_EQ(intAddMarcXmlField("300", "  "), -1);  // no record element under way

  // A bad field is left out, and named; the rest of the record is written.
  typMarcRecord r = record({{"200", "1 $aOK"}, {"300", QString("  $a") + QChar(0x01)}});
  MarcXmlFaults faults;
  const QString xml = strBuildMarcXml(r, faults);
  EXPECT_TRUE(xml.contains("tag=\"200\""));
  EXPECT_FALSE(xml.contains("tag=\"300\""));
  ASSERT_EQ(faults.size(), 1);
  EXPECT_EQ(faults[0].tag, "300");
  // 200 is not among the local fields, so only the root is left, closed at once.
  EXPECT_EQ(localXml(record({{"200", "1 $aT"}})).toStdString(),
            (kOpen.chopped(1) + "/>").toStdString());
}

// The uploads' receivers were written against QXmlStreamWriter's text: ours
// must match it character for character.
TEST(MarcXml, WriterMatchesQtStreamWriter) {
  struct Element {
    QString name, attr, value, text;
  };
  // Mixes characters that need escaping with some that might be escaped by mistake, and adds line
  // ends, a no-break space and a character outside the basic plane. Each value is used both as an
  // attribute and as text, since the two may be escaped differently.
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
  // Generic in the writer, so both get exactly the same calls in the same order.
  const auto write = [](auto &w, const QString &v, bool nest, bool empty) {
    w.writeStartElement(QStringLiteral("record"));
    w.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:x"));
    w.writeAttribute(QStringLiteral("code"), v);
    w.writeTextElement(QStringLiteral("leader"), v);
    w.writeStartElement(QStringLiteral("datafield"));
    w.writeAttribute(QStringLiteral("ind1"), v);
    if (nest) {
      w.writeStartElement(QStringLiteral("subfield"));
      // Without this call the subfield closes with nothing in it. The empty string among the
      // values tries the other way, a call that writes no characters.
      if (!empty) w.writeCharacters(v);
      w.writeEndElement();
    }
    // When nested, this text follows a child element, so the writer must know that the start tag
    // is already closed.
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
  // The entry for 200 now counts two characters more than the data holds.
  broken.arrDir[1].lngLength += 2;
  typMarcRecord stale = record({{"001", "1"}});
  // With one field the data begin at 24 for the leader + 12 for the directory entry + 1 for its
  // terminator = 37, so 25 points into the directory.
  stale.strLeader.replace(12, 5, "00025");
  typMarcRecord parsed;
  const struct Case {
    const char *name;
    // Gives true when the call ended as the case expects, so a refusal counts as success here.
    // boxes is the number of messages shown meanwhile.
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
    // The prompter is shared by the whole test program, so questions from earlier cases would be
    // counted too.
    prompter.clear();
    EXPECT_TRUE(c.run());
    ASSERT_EQ(prompter.asked.size(), c.boxes);
    if (c.boxes) {
      // The reason can still be read from strMarcLastError after the box was shown.
      EXPECT_FALSE(strMarcLastError().isEmpty());
    }
    // Were these left set, a caller that checks them could report the same error a second time.
    EXPECT_EQ(g_intErrKind, 0);
    EXPECT_TRUE(g_strErrText.isEmpty());
  }
}

// Whatever a record that the parser accepted holds, its MARCXML is
// well-formed: odd indicators, subfield marks where indicators belong,
// astral characters, markup characters in tags and values.
TEST(MarcXml, EveryAcceptedRecordGivesWellFormedXml) {
  const QString astral = QString::fromUtf8("\xf0\x9f\x93\x9a");
  // Odd, yet nothing here is forbidden in XML 1.0, so wholeXml and localXml also expect no faults.
  // Tab, CR and LF are allowed controls, and U+E000 and U+200B are allowed characters though they
  // make no printable indicators.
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
      // The parser is told that lengths are counted for UTF-16 by a "U" in front of the text; GBK
      // text goes in without a prefix.
      ASSERT_EQ(intParseIso2709(utf16 ? "U" + text : text, r), 0)
          << strMarcLastError().toStdString();
      for (const QString &xml : {wholeXml(r), localXml(r)}) {
        SCOPED_TRACE(xml.toStdString());
        QXmlStreamReader reader(xml);
        int fields = 0;
        while (!reader.atEnd())
          if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() != u"subfield" &&
              reader.name() != u"record")
            ++fields;
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        // Only the whole record has a leader, which the loop counts along with the fields, hence
        // the + 1. The local text is checked for being well-formed only.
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
    // The index after the last field found. The whole record reads up to 200 at index 2 and ends
    // at 3; the local scan finds 049 at index 1 and ends at 2. A scan that finds nothing stays at
    // 0.
    int cursor;
  } cases[] = {
      {"whole record", [&] { return wholeXml(r); }, 3},  // the 905 is not read
      {"local fields", [&] { return localXml(r); }, 2},
      {"no local fields",
       [&] {
         return localXml(record({{"200", "1 $aT"}}));
       },
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Values that no case expects, so a builder that neither resets nor moves the cursor is
    // noticed.
    g_intFieldCursor = 7;
    g_intSubFieldPos = 9;
    c.build();
    EXPECT_EQ(g_intFieldCursor, c.cursor);
    EXPECT_EQ(g_intSubFieldPos, 1);
  }
}
