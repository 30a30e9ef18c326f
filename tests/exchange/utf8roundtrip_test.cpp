// Round trip through another system's tool: yaz-marcdump writes the UTF-8
// input from MARCXML the test writes (so the input counts UTF-8 bytes as
// other systems count them), the conversion writes the UTF-16 file, the
// record window's stream reader reads every record back (its parser checks
// every directory entry), and each record's fields equal what yaz-marcdump
// reads from the input.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "exchangefixture.h"
#include "marc/marccodec.h"
#include "marc/marcstreamfile.h"

using namespace exchangetest;
namespace ex = orvelt::exchange;

namespace {

// A field as both sides give it: tag, indicators ("" for a control field)
// and the subfields each as code and text, or the control field's text.
struct Field {
  QString tag, ind;
  QStringList parts;
  bool operator==(const Field &) const = default;
};
using Record = QVector<Field>;

std::ostream &operator<<(std::ostream &os, const Field &f) {
  return os << f.tag.toStdString() << "[" << f.ind.toStdString() << "]"
            << f.parts.join('|').toStdString();
}

QString yazMarcdump() {
  return QStandardPaths::findExecutable(QStringLiteral("yaz-marcdump"));
}

// Runs yaz-marcdump; its output, or a failure that says why.
testing::AssertionResult yaz(const QStringList &args, QByteArray *out) {
  const QString program = yazMarcdump();
  if (program.isEmpty())
    return testing::AssertionFailure()
           << "yaz-marcdump is not installed (Debian package yaz, see scripts/install-deps)";
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    return testing::AssertionFailure() << "yaz-marcdump " << args.join(' ').toStdString()
                                       << " failed: " << p.readAllStandardError().toStdString();
  *out = p.readAllStandardOutput();
  return testing::AssertionSuccess();
}

// The records the test writes as MARCXML: Chinese and accented text, a 009,
// a one-character data field's neighbours, many fields, a long field.
QByteArray marcxml() {
  QByteArray xml;
  QXmlStreamWriter x(&xml);
  x.writeStartDocument();
  x.writeStartElement("collection");
  x.writeDefaultNamespace("http://www.loc.gov/MARC21/slim");
  for (int r = 0; r < 60; ++r) {
    x.writeStartElement("record");
    x.writeTextElement("leader", r % 2 ? "00000cam a2200000   4500" : "00000nam a2200000   450 ");
    x.writeStartElement("controlfield");
    x.writeAttribute("tag", "001");
    x.writeCharacters(QStringLiteral("%1").arg(r, 10, 10, QChar(u'0')));
    x.writeEndElement();
    x.writeStartElement("controlfield");
    x.writeAttribute("tag", "009");
    x.writeCharacters(u8("ab控制"));
    x.writeEndElement();
    auto data = [&](const char *tag, const char *i1, const char *i2,
                    std::initializer_list<std::pair<const char *, QString>> subs) {
      x.writeStartElement("datafield");
      x.writeAttribute("tag", tag);
      x.writeAttribute("ind1", i1);
      x.writeAttribute("ind2", i2);
      for (const auto &[code, text] : subs) {
        x.writeStartElement("subfield");
        x.writeAttribute("code", code);
        x.writeCharacters(text);
        x.writeEndElement();
      }
      x.writeEndElement();
    };
    data("200", "1", " ", {{"a", u8("中文题名第%1种").arg(r)}, {"f", u8("张三 著")}});
    data("245", "0", "0", {{"a", u8("Études françaises")}, {"b", u8("Ελληνικά 𠀀 ok")}});
    for (int k = 0; k < r % 7; ++k) data("606", " ", "0", {{"a", u8("主题%1").arg(k)}});
    data("520", " ", " ", {{"a", QString(200 + 30 * r, u'文')}});
    x.writeEndElement();
  }
  x.writeEndElement();
  x.writeEndDocument();
  return xml;
}

// What yaz-marcdump reads from an ISO 2709 file, as records.
QVector<Record> yazRecords(const QString &file) {
  QByteArray out;
  EXPECT_TRUE(yaz({"-i", "marc", "-o", "marcxml", file}, &out));
  QVector<Record> records;
  QXmlStreamReader x(out);
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement()) continue;
    if (x.name() == u"record") {
      records.append(Record());
    } else if (x.name() == u"controlfield") {
      const QString tag = x.attributes().value("tag").toString();
      records.last().append(Field{tag, QString(), {x.readElementText()}});
    } else if (x.name() == u"datafield") {
      records.last().append(
          Field{x.attributes().value("tag").toString(),
                x.attributes().value("ind1").toString() + x.attributes().value("ind2").toString(),
                {}});
    } else if (x.name() == u"subfield") {
      const QString code = x.attributes().value("code").toString();
      records.last().last().parts << code + x.readElementText();
    }
  }
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  return records;
}

// The records of the converted file as the record window reads them.
QVector<Record> streamRecords(const QString &file) {
  orvelt::marc::MarcStreamFile f(file, true, "C01", QString());
  EXPECT_TRUE(f.open()) << f.errorString().toStdString();
  QVector<Record> records;
  for (;;) {
    typMarcRecord r;
    const auto step = f.next(r);
    if (step == orvelt::marc::MarcStreamFile::Step::End) break;
    EXPECT_EQ(step, orvelt::marc::MarcStreamFile::Step::Record)
        << f.badText().left(60).toStdString() << f.errorString().toStdString();
    if (step != orvelt::marc::MarcStreamFile::Step::Record) break;
    EXPECT_EQ(r.intUnicode, -1);
    Record rec;
    for (const orvelt::marc::MarcRow &row : orvelt::marc::marcRowsFromRecord(r)) {
      // yaz counts 009 a control field, as MARC 21 does.
      if (row.strTag.compare(u"009") <= 0) {
        rec.append(Field{row.strTag, QString(), {row.strInd + row.strData}});
        continue;
      }
      Field fd{row.strTag, row.strInd, {}};
      for (const QString &p : row.strData.split(QChar(MarcSubfieldDelim), Qt::SkipEmptyParts))
        fd.parts << p;
      rec.append(fd);
    }
    records.append(rec);
  }
  return records;
}

}  // namespace

TEST(Utf8RoundTrip, WhatYazReadsFromTheInputComesBackFromTheOutput) {
  QTemporaryDir dir;
  const QString xmlFile = dir.filePath("in.xml");
  {
    QFile f(xmlFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(marcxml());
  }
  QByteArray iso;
  ASSERT_TRUE(yaz({"-i", "marcxml", "-o", "marc", xmlFile}, &iso));
  ASSERT_FALSE(iso.isEmpty());
  const QString in = dir.filePath("in.mrc");
  {
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(iso);
  }
  const QVector<Record> want = yazRecords(in);
  ASSERT_EQ(want.size(), 60);
  // As yaz writes it (one line), and one record a line with CR LF.
  QByteArray lines = iso;
  lines.replace("\x1d", "\x1d\r\n");
  for (const bool oneLine : {true, false}) {
    SCOPED_TRACE(oneLine ? "one line" : "CR LF lines");
    const QByteArray &input = oneLine ? iso : lines;
    const QString out = dir.filePath("out.txt");
    QFile::remove(out);
    const Converted r = convertInto(out, input);
    ASSERT_EQ(r.outcome, ex::Utf8MarcConversion::Outcome::Done);
    EXPECT_TRUE(r.summary.clean());
    const QVector<Record> got = streamRecords(out);
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i], want[i]);
    }
  }
}
