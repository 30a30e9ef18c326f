#pragma once
// UTF-8 MARC input as other systems write it, and the UTF-16 stream file the
// conversion should write for it.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "common/u8.h"
#include "exchange/core/utf8conversion.h"
#include "marc/marcfixture.h"
#include "marc/marctextfile.h"

namespace exchangetest {

using marctest::Fields;
using marctest::sf;

inline const QString kLeader = QStringLiteral("00000nam0 2200000   450 ");

// One record counted in UTF-8 bytes, "$" the delimiter, no line end.
inline QByteArray utf8Record(const Fields &fields, const QString &leader = kLeader) {
  QByteArray dir, data;
  qint64 start = 0;
  for (const auto &[tag, text] : fields) {
    const QByteArray f = sf(text).toUtf8() + '\x1e';
    dir += tag.toUtf8() + QByteArray::number(f.size()).rightJustified(4, '0') +
           QByteArray::number(start).rightJustified(5, '0');
    data += f;
    start += f.size();
  }
  dir += '\x1e';
  const qint64 base = 24 + dir.size();
  const qint64 total = base + data.size() + 1;
  return QByteArray::number(total).rightJustified(5, '0') + leader.mid(5, 7).toUtf8() +
         QByteArray::number(base).rightJustified(5, '0') + leader.mid(17).toUtf8() + dir + data +
         '\x1d';
}

// The line the conversion writes for those fields, as UTF-16LE with CR LF.
inline QByteArray utf16Line(const Fields &fields, const QString &leader = kLeader) {
  return orvelt::marc::marcTextLine(marctest::isoText(fields, true, leader), true);
}

inline const QByteArray kBom = QByteArray("\xFF\xFE", 2);

inline QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A conversion of bytes into a file of a temporary folder.
struct Converted {
  orvelt::exchange::Utf8MarcConversion::Outcome outcome{};
  orvelt::exchange::Utf8Summary summary;
  QByteArray output;  // the file's bytes afterwards
  QString error;
};

inline Converted convertInto(const QString &file, const QByteArray &input) {
  Converted r;
  orvelt::marc::MarcTextFile out(file, true);
  EXPECT_TRUE(out.open()) << out.errorString().toStdString();
  orvelt::exchange::Utf8MarcConversion c(input, out);
  r.outcome = c.run();
  r.summary = c.summary();
  r.error = c.errorString();
  if (r.outcome == orvelt::exchange::Utf8MarcConversion::Outcome::Done) {
    EXPECT_TRUE(out.close()) << out.errorString().toStdString();
  }
  r.output = readAll(file);
  return r;
}

}  // namespace exchangetest
