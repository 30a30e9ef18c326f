#pragma once
// Small records for the MARC tests, written with "$" for the subfield
// delimiter and "#" for the field terminator where a test spells out data.

#include <gtest/gtest.h>

#include "marc/marcedit.h"
#include "marc/marcrecord.h"
#include "platform/gbk.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace marctest {

using Fields = std::vector<std::pair<QString, QString>>;  // tag, field data

inline QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  s.replace(u'#', QChar(MarcFieldEnd));
  return s;
}

inline const QString kLeader = QStringLiteral("00000nam0 2200000   450 ");

// A record built field by field with the editors (unicode -1: UTF-16 units).
inline typMarcRecord record(const Fields &fields, int unicode = 0, const QString &type = "C") {
  typMarcRecord r;
  r.intUnicode = unicode;
  r.strMarcType = type;
  r.strLeader = kLeader;
  // The empty record in its consistent form: leader, directory end, 0x1D.
  const int per = unicode == -1 ? 2 : 1;
  r.strLeader.replace(0, 5, QStringLiteral("%1").arg(26 * per, 5, 10, QChar(u'0')));
  r.strLeader.replace(12, 5, QStringLiteral("%1").arg(25 * per, 5, 10, QChar(u'0')));
  r.strData = QChar(MarcRecordEnd);
  for (const auto &[tag, data] : fields) intAppendField(r, NewFieldEntry(tag, QString(), sf(data)));
  return r;
}

// ISO 2709 text worked out independently of the builder.
inline QString isoText(const Fields &fields, bool utf16Units, const QString &leader = kLeader) {
  const int per = utf16Units ? 2 : 1;
  auto units = [&](const QString &s) { return utf16Units ? 2 * s.size() : gbk::width(s); };
  QString dir, data;
  qint64 start = 0;
  for (const auto &[tag, d] : fields) {
    const QString f = sf(d) + QChar(MarcFieldEnd);
    const qint64 len = units(f);
    dir += tag + QStringLiteral("%1%2").arg(len, 4, 10, QChar(u'0')).arg(start, 5, 10, QChar(u'0'));
    data += f;
    start += len;
  }
  const qint64 base = per * (25 + 12 * qint64(fields.size()));
  const qint64 total = base + start + per;
  return QStringLiteral("%1").arg(total, 5, 10, QChar(u'0')) + leader.mid(5, 7) +
         QStringLiteral("%1").arg(base, 5, 10, QChar(u'0')) + leader.mid(17) + dir +
         QChar(MarcFieldEnd) + data + QChar(MarcRecordEnd);
}

inline int leaderNum(const typMarcRecord &r, int pos) {
  return r.strLeader.mid(pos, 5).toInt();
}

// The directory and the leader agree with the data.
inline ::testing::AssertionResult consistent(const typMarcRecord &r) {
  QString why;
  if (!blnMarcDirMatchesData(r, &why)) return ::testing::AssertionFailure() << why.toStdString();
  const int per = r.intUnicode == -1 ? 2 : 1;
  const qint64 base = per * (25 + 12 * qint64(r.intFieldCount));
  if (leaderNum(r, 12) != base)
    return ::testing::AssertionFailure() << "base " << leaderNum(r, 12) << " != " << base;
  const qint64 total = base + lngMarcUnits(r, r.strData);
  if (leaderNum(r, 0) != total)
    return ::testing::AssertionFailure() << "length " << leaderNum(r, 0) << " != " << total;
  return ::testing::AssertionSuccess();
}

// Same leader, directory and data.
inline void expectSameFields(const typMarcRecord &a, const typMarcRecord &b) {
  EXPECT_EQ(a.strLeader, b.strLeader);
  EXPECT_EQ(a.strData, b.strData);
  ASSERT_EQ(a.intFieldCount, b.intFieldCount);
  for (int i = 0; i < a.intFieldCount; ++i) {
    EXPECT_EQ(a.arrDir[i].strTag, b.arrDir[i].strTag) << i;
    EXPECT_EQ(a.arrDir[i].lngStart, b.arrDir[i].lngStart) << i;
    EXPECT_EQ(a.arrDir[i].lngLength, b.arrDir[i].lngLength) << i;
  }
}

inline std::vector<QString> tags(const typMarcRecord &r) {
  std::vector<QString> t;
  for (int i = 0; i < r.intFieldCount; ++i) t.push_back(r.arrDir[i].strTag);
  return t;
}

}  // namespace marctest

// Failure output with the control characters spelled as in the tests.
static inline void PrintTo(const QString &s, std::ostream *os) {
  QString v = s;
  v.replace(QChar(MarcSubfieldDelim), u'$');
  v.replace(QChar(MarcFieldEnd), u'#');
  v.replace(QChar(MarcRecordEnd), u'%');
  *os << '"' << v.toStdString() << '"';
}
