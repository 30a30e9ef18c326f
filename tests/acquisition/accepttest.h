#pragma once
// Vendor files for the acceptance tests: records built through the codec in
// GBK widths (and their UTF-16 twins), written several to a line; a host
// that scripts Stop and the answers to SBM003; the code tables loaded.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVector>

#include "acqfixture.h"
#include "acquisition/core/acceptrun.h"
#include "common/codetables.h"
#include "common/environment.h"
#include "common/locations.h"
#include "common/rights.h"
#include "marc/marccodec.h"
#include "platform/gbk.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os) {
  *os << '[' << l.join(QStringLiteral("\n  ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace accepttest {

using namespace acqtest;

// A field: tag, then "ind" + data with "$" for the subfield delimiter.
struct F {
  QString tag, text;
};

inline QString iso(const QString &type, const QVector<F> &fields, bool utf16 = false) {
  QVector<orvelt::marc::MarcRow> rows;
  for (const F &f : fields) {
    QString t = f.text;
    t.replace(u'$', QChar(0x1F));
    rows << orvelt::marc::marcRowFromField(f.tag, t);
  }
  orvelt::marc::MarcCodecOptions o;
  o.units = utf16 ? orvelt::marc::MarcUnits::Utf16 : orvelt::marc::MarcUnits::Gbk;
  o.marcType = type;
  orvelt::marc::MarcBuilt b;
  EXPECT_TRUE(orvelt::marc::blnBuildMarcRows(
      type == u"U" ? QStringLiteral("     nam a22        4500") : QStringLiteral("     nam  22        450 "),
      rows, o, b));
  return b.isoText();
}

// A CNMARC record with a title and its holdings field.
inline QVector<F> cn(const QString &title, const QStringList &holdings = {},
                     const QString &price = QStringLiteral("CNY20.00")) {
  QVector<F> f{{"010", "  $a7-111-11111-1$d" + price}, {"101", "0 $achi"},
               {"200", "1 $a" + title + "$f" + u8("某人")}};
  for (const QString &h : holdings) f << F{"906", "  " + h};
  return f;
}

// Lines of record texts (each record text ends with its 0x1D already).
inline void writeFile(const QString &path, const QStringList &lines, bool utf16) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  const QString all = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  if (utf16) {
    f.write("\xFF\xFE", 2);
    f.write(reinterpret_cast<const char *>(all.utf16()), all.size() * 2);
  } else {
    f.write(gbk::encode(all));
  }
}

class Host : public orvelt::acquisition::AcceptRunHost {
 public:
  void events() override { ++lines; }
  bool stopped() override { return stopAfterLines >= 0 && lines > stopAfterLines; }
  void progress(const QString &t) override { texts << t; }
  bool goOnAfterBadRecord() override {
    ++asked;
    return answers.isEmpty() ? true : answers.takeFirst();
  }
  int lines = 0, asked = 0, stopAfterLines = -1;
  QList<bool> answers;
  QStringList texts;
};

class AcceptDb : public AcqDb {
 protected:
  void SetUp() override {
    AcqDb::SetUp();
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    req.options.subFields = {u8("a"), u8("b"), u8("c"), u8("d"), u8("e"), u8("f"), u8("g"),
                             u8("h"), QString()};
    req.options.defaultLocation = QStringLiteral("01001");
    req.options.batch = QStringLiteral("B0012");
    req.docType = QStringLiteral("11");
    req.fileName = home.file(QStringLiteral("vendor.mrc"));
  }
  // Writes the lines and runs them.
  orvelt::acquisition::AcceptRunResult runLines(const QStringList &lines) {
    writeFile(req.fileName, lines, req.unicode);
    return orvelt::acquisition::intRunAcceptance(req, host);
  }
  QStringList logLines(const QString &path) {
    const QByteArray b = readAll(path);
    QString t = req.unicode ? QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 2),
                                                 (b.size() - 2) / 2)
                            : gbk::decode(b);
    QStringList out = t.split(QStringLiteral("\r\n"));
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
  }
  orvelt::acquisition::AcceptRunRequest req;
  Host host;
};

inline QString sql(const char *s) {
  return QString::fromUtf8(s);
}

}  // namespace accepttest
