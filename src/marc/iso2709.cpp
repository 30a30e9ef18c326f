#include "marc/iso2709.h"

#include "common/db.h"
#include "common/errorreport.h"
#include "platform/gbk.h"

namespace {

// Leading blanks skipped, then digits; -1 when there are more than fit in
// the leader's five positions.
qint64 leaderNumber(QStringView s) {
  qsizetype i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  qint64 v = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    v = v * 10 + (s[i].unicode() - u'0');
    if (v > 9999999) return -1;
  }
  return v;
}

// All characters digits, else -1.
qint64 digitsOnly(QStringView s) {
  qint64 v = 0;
  for (QChar c : s) {
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c.unicode() - u'0');
  }
  return v;
}

// Zero-padded decimal digits, without QString::arg's cost on every entry.
void appendNumber(QString &out, qint64 v, int width) {
  char16_t buf[8];
  for (int i = width - 1; i >= 0; --i, v /= 10) buf[i] = char16_t(u'0' + v % 10);
  out.append(reinterpret_cast<const QChar *>(buf), width);
}

int refuse(const QString &reason) {
  subMarcSetError(QStringLiteral("intParseIso2709"), reason);
  return -1;
}

// A record the builder cannot write is a fault of the caller's editing, not
// of the input: it goes to the central reporter (the parser stays silent,
// its callers report refused input themselves).
constexpr int kErrBadRecord = 5;  // the run-time's "invalid procedure call or argument"

QString refuseBuild(const QString &reason) {
  const QString routine = QStringLiteral("strBuildIso2709");
  subMarcSetError(routine, reason);
  g_intErrKind = kErrBadRecord;
  g_lngErrNo = kErrBadRecord;
  g_strErrText = strMarcLastError();
  g_strErrRoutine = routine;
  LIB_ReportError();
  return {};
}

}  // namespace

int intParseIso2709(const QString &text, typMarcRecord &record) {
  QStringView t(text);
  const int unicode = t.startsWith(u'U') ? -1 : 0;
  if (unicode) t = t.mid(1);
  QString leader = t.left(24).toString();
  if (leader.size() < 24) leader += QString(24 - leader.size(), u' ');

  const qint64 b = leaderNumber(QStringView(leader).mid(12, 5));
  if (b < 0 || b > 32767)
    return refuse(QStringLiteral("base address \"%1\" is out of range").arg(leader.mid(12, 5)));
  if (unicode && b % 2)
    return refuse(QStringLiteral("base address %1 is not a whole number of UTF-16 units").arg(b));
  const qint64 base = unicode ? b / 2 : b;
  if (base < 25 || (base - 25) % 12)
    return refuse(QStringLiteral("base address %1 does not fit a directory").arg(b));
  const int n = int((base - 25) / 12);
  if (t.size() < base) return refuse(QStringLiteral("the text ends inside the directory"));
  if (t[base - 1] != MarcFieldEnd)
    return refuse(QStringLiteral("the directory does not end with 0x1E"));

  QVector<typMarcDirEntry> dir(n + 1);  // one spare, as callers expect
  for (int i = 0; i < n; ++i) {
    const QStringView e = t.mid(24 + 12 * i, 12);
    typMarcDirEntry &d = dir[i];
    d.strTag = e.left(3).toString();
    const qint64 len = digitsOnly(e.mid(3, 4)), start = digitsOnly(e.mid(7, 5));
    if (len < 0 || start < 0)
      return refuse(QStringLiteral("directory entry %1 (\"%2\") is not numeric").arg(i).arg(e));
    d.lngLength = qint32(len);
    d.lngStart = qint32(start);
  }

  QString data = t.mid(base).toString();
  if (data.isEmpty() || data.back() != MarcRecordEnd) data += QChar(MarcRecordEnd);

  // Every entry must tile the data in order and end with 0x1E.
  typMarcRecord::CharSpanCache spans;
  spans.count = n;
  spans.unicode = unicode;
  spans.unitStart.resize(n);
  spans.unitLength.resize(n);
  spans.charStart.resize(n);
  spans.charLength.resize(n);
  const char16_t *d = reinterpret_cast<const char16_t *>(data.constData());
  const qsizetype last = data.size() - 1;  // the 0x1D
  qsizetype k = 0;
  qint64 acc = 0;
  for (int i = 0; i < n; ++i) {
    const typMarcDirEntry &e = dir[i];
    if (e.lngStart != acc)
      return refuse(QStringLiteral("field %1 (%2) starts at %3, not at %4")
                        .arg(i)
                        .arg(e.strTag)
                        .arg(e.lngStart)
                        .arg(acc));
    if (e.lngLength < 1)
      return refuse(QStringLiteral("field %1 (%2) has length 0").arg(i).arg(e.strTag));
    const qint64 end = acc + e.lngLength;
    const qsizetype from = k;
    if (unicode) {
      // Two units per character: no need to walk.
      if (e.lngLength % 2)
        return refuse(QStringLiteral("field %1 (%2) has an odd length").arg(i).arg(e.strTag));
      k += e.lngLength / 2;
      acc = end;
      if (k > last)
        return refuse(QStringLiteral("field %1 (%2) runs past the data").arg(i).arg(e.strTag));
    } else {
      while (acc < end && k < last) acc += gbk::charWidth(d[k++]);
      if (acc != end)
        return refuse(QStringLiteral("field %1 (%2) runs past the data or splits a character")
                          .arg(i)
                          .arg(e.strTag));
    }
    if (d[k - 1] != MarcFieldEnd)
      return refuse(QStringLiteral("field %1 (%2) does not end with 0x1E").arg(i).arg(e.strTag));
    spans.unitStart[i] = e.lngStart;
    spans.unitLength[i] = e.lngLength;
    spans.charStart[i] = qint32(from);
    spans.charLength[i] = qint32(k - from);
  }
  if (k != last) return refuse(QStringLiteral("data follows the last field"));

  record.intUnicode = unicode;
  record.strLeader = std::move(leader);
  record.intFieldCount = n;
  record.arrDir = std::move(dir);
  record.strData = std::move(data);
  spans.data = record.strData.constData();
  spans.size = record.strData.size();
  record.m_spans = std::move(spans);
  return 0;
}

QString strBuildIso2709(const typMarcRecord &record) {
  QString why;
  if (!blnMarcDirMatchesData(record, &why)) return refuseBuild(why);
  const int n = record.intFieldCount;
  const int perChar = record.intUnicode == -1 ? 2 : 1;
  const qint64 base = qint64(perChar) * (25 + 12 * qint64(n));
  const QString leader = strFixedText(record.strLeader, 24);
  if (leaderNumber(QStringView(leader).mid(12, 5)) != base)
    return refuseBuild(QStringLiteral("the leader's base address \"%1\" is not %2")
                           .arg(leader.mid(12, 5))
                           .arg(base));
  QString out;
  out.reserve(24 + 12 * n + 1 + record.strData.size());
  out += leader;
  qint64 total = base + perChar;  // the 0x1D
  for (int i = 0; i < n; ++i) {
    const typMarcDirEntry &e = record.arrDir[i];
    if (e.lngLength > 9999)
      return refuseBuild(QStringLiteral("field %1 (%2) is %3 long; ISO 2709 allows 9999")
                             .arg(i)
                             .arg(e.strTag)
                             .arg(e.lngLength));
    total += e.lngLength;
    out += strFixedText(e.strTag, 3);
    appendNumber(out, e.lngLength, 4);
    appendNumber(out, e.lngStart, 5);
  }
  if (total > 99999)
    return refuseBuild(QStringLiteral("the record is %1 long; ISO 2709 allows 99999").arg(total));
  out += QChar(MarcFieldEnd);
  out += record.strData;
  return out;
}

QString strStripControlChars(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (c.unicode() > 0x1F) out += c;
  qsizetype b = 0, e = out.size();
  while (b < e && out[b] == u' ') ++b;
  while (e > b && out[e - 1] == u' ') --e;
  return out.mid(b, e - b);
}
