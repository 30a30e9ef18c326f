#include "marc/iso2709.h"

#include "common/db.h"
#include "common/errorreport.h"
#include "platform/gbk.h"

#include <algorithm>
#include <vector>

namespace {

// A leader number in its five positions: digits, with blanks allowed before
// them (some writers pad so) and after them. -1 when it is anything else.
qint64 leaderNumber(QStringView s) {
  qsizetype i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  const qsizetype first = i;
  qint64 v = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) v = v * 10 + (s[i].unicode() - u'0');
  if (i == first) return -1;
  for (; i < s.size(); ++i)
    if (s[i] != u' ') return -1;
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

// How a text's units are counted: GBK widths, UTF-16 bytes ("U" texts), or
// UTF-8 bytes (only to tell a record of that form when it is refused).
enum class Counting { Gbk, Utf16, Utf8 };

int utf8Width(char16_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (QChar::isHighSurrogate(c)) return 4;  // with its low half, which adds nothing
  if (QChar::isLowSurrogate(c)) return 0;
  return 3;
}

qint64 unitsOf(QStringView s, Counting counting) {
  switch (counting) {
    case Counting::Utf16:
      return 2 * qint64(s.size());
    case Counting::Gbk:
      return gbk::width(s);
    case Counting::Utf8:
      break;
  }
  qint64 w = 0;
  for (QChar c : s) w += utf8Width(c.unicode());
  return w;
}

bool readDirectory(QStringView t, int n, QVector<typMarcDirEntry> *dir, QString *why) {
  dir->resize(n + 1);  // one spare, as callers expect
  for (int i = 0; i < n; ++i) {
    const QStringView e = t.mid(24 + 12 * i, 12);
    typMarcDirEntry &d = (*dir)[i];
    d.strTag = e.left(3).toString();
    const qint64 len = digitsOnly(e.mid(3, 4)), start = digitsOnly(e.mid(7, 5));
    if (len < 0 || start < 0) {
      *why = QStringLiteral("directory entry %1 (\"%2\") is not numeric").arg(i).arg(e);
      return false;
    }
    if (len < 1) {
      *why = QStringLiteral("field %1 (%2) has length 0").arg(i).arg(d.strTag);
      return false;
    }
    d.lngLength = qint32(len);
    d.lngStart = qint32(start);
  }
  return true;
}

// Each entry's characters in the data (ended by the 0x1D). The entries may
// come in any order, as ISO 2709 allows, but must cover the data exactly:
// no entry outside it, no two sharing a unit, none splitting a character,
// each ending with 0x1E, nothing left over.
struct Layout {
  std::vector<qint32> charStart, charLength;
  bool inDataOrder = true;
};

bool layOut(const QVector<typMarcDirEntry> &dir, int n, QStringView data, Counting counting,
            Layout *out, QString *why) {
  auto fail = [&](const QString &reason) {
    *why = reason;
    return false;
  };
  auto name = [&](int i) { return QStringLiteral("field %1 (%2)").arg(i).arg(dir[i].strTag); };
  const char16_t *d = data.utf16();
  const qsizetype last = data.size() - 1;  // the 0x1D

  std::vector<int> order;
  qint64 acc = 0;
  for (int i = 0; i < n && out->inDataOrder; ++i) {
    if (dir[i].lngStart != acc) out->inDataOrder = false;
    acc += dir[i].lngLength;
  }
  if (!out->inDataOrder) {
    order.resize(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return dir[a].lngStart < dir[b].lngStart; });
    const qint64 total = unitsOf(data.left(last), counting);
    qint64 end = 0;
    for (int k = 0; k < n; ++k) {
      const typMarcDirEntry &e = dir[order[k]];
      if (qint64(e.lngStart) + e.lngLength > total)
        return fail(name(order[k]) + QStringLiteral(" runs past the data (%1 units from %2, of %3)")
                                         .arg(e.lngLength)
                                         .arg(e.lngStart)
                                         .arg(total));
      if (e.lngStart < end)
        return fail(QStringLiteral("%1 and %2 overlap").arg(name(order[k - 1]), name(order[k])));
      end = qint64(e.lngStart) + e.lngLength;
    }
  }

  out->charStart.resize(n);
  out->charLength.resize(n);
  qsizetype k = 0;
  acc = 0;
  for (int pos = 0; pos < n; ++pos) {
    const int i = out->inDataOrder ? pos : order[pos];
    const typMarcDirEntry &e = dir[i];
    if (e.lngStart != acc)  // only out of data order: overlaps are refused above
      return fail(QStringLiteral("units %1 to %2 of the data belong to no field (%3 starts at %4)")
                      .arg(acc)
                      .arg(e.lngStart - 1)
                      .arg(name(i))
                      .arg(e.lngStart));
    const qint64 end = acc + e.lngLength;
    const qsizetype from = k;
    if (counting == Counting::Utf16) {
      // Two units per character: no need to walk.
      if (e.lngLength % 2) return fail(name(i) + QStringLiteral(" has an odd length"));
      k += e.lngLength / 2;
      acc = end;
      if (k > last) return fail(name(i) + QStringLiteral(" runs past the data"));
    } else if (counting == Counting::Gbk) {
      while (acc < end && k < last) acc += gbk::charWidth(d[k++]);
    } else {
      while (acc < end && k < last) acc += utf8Width(d[k++]);
    }
    if (acc != end)
      return fail(name(i) + QStringLiteral(" runs past the data or splits a character"));
    if (d[k - 1] != MarcFieldEnd) return fail(name(i) + QStringLiteral(" does not end with 0x1E"));
    out->charStart[i] = qint32(from);
    out->charLength[i] = qint32(k - from);
  }
  if (k != last) return fail(QStringLiteral("data follows the last field"));
  return true;
}

// Why a refused text might have been meant in other units: a record whose
// directory fits the UTF-8 bytes of its text, or (for a "U" text) the bytes
// of an eight-bit file. Empty when neither fits.
QString unitsHint(QStringView t, bool utf16) {
  const qint64 b = leaderNumber(t.mid(12, 5));
  if (b < 25 || (b - 25) % 12 || t.size() < b || t[b - 1] != MarcFieldEnd) return {};
  const int n = int((b - 25) / 12);
  QVector<typMarcDirEntry> dir;
  QString why;
  if (!readDirectory(t, n, &dir, &why)) return {};
  QString data = t.mid(b).toString();
  if (data.isEmpty() || data.back() != MarcRecordEnd) data += QChar(MarcRecordEnd);
  Layout layout;
  if (utf16 && layOut(dir, n, data, Counting::Gbk, &layout, &why))
    return QStringLiteral(
        "the directory counts the bytes of a GBK file, not UTF-16 bytes: open the file as GBK");
  layout = {};
  if (layOut(dir, n, data, Counting::Utf8, &layout, &why))
    return QStringLiteral(
        "the directory counts UTF-8 bytes, so the record looks like UTF-8: convert the file "
        "with \"UTF8编码MARC文件转换为UTF16编码\" and open the result as Unicode");
  return {};
}

int refuseUnits(QStringView t, bool utf16, const QString &reason) {
  const QString hint = unitsHint(t, utf16);
  return refuse(hint.isEmpty() ? reason : hint + QStringLiteral(" (") + reason + u')');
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
  if (b < 0)
    return refuse(
        QStringLiteral("the base address (leader positions 13-17) \"%1\" is not a number of five "
                       "digits")
            .arg(leader.mid(12, 5)));
  if (b > 32767)
    return refuse(QStringLiteral("base address \"%1\" is out of range").arg(leader.mid(12, 5)));
  if (unicode && b % 2)
    return refuseUnits(
        t, true, QStringLiteral("base address %1 is not a whole number of UTF-16 units").arg(b));
  const qint64 base = unicode ? b / 2 : b;
  if (base < 25 || (base - 25) % 12)
    return refuseUnits(t, unicode,
                       QStringLiteral("base address %1 does not fit a directory").arg(b));
  const int n = int((base - 25) / 12);
  if (t.size() < base)
    return refuseUnits(t, unicode, QStringLiteral("the text ends inside the directory"));
  if (t[base - 1] != MarcFieldEnd)
    return refuseUnits(t, unicode, QStringLiteral("the directory does not end with 0x1E"));

  QVector<typMarcDirEntry> dir;
  QString why;
  if (!readDirectory(t, n, &dir, &why)) return refuse(why);

  QString data = t.mid(base).toString();
  if (data.isEmpty() || data.back() != MarcRecordEnd) data += QChar(MarcRecordEnd);
  Layout layout;
  if (!layOut(dir, n, data, unicode ? Counting::Utf16 : Counting::Gbk, &layout, &why))
    return refuseUnits(t, unicode, why);

  if (!layout.inDataOrder) {
    // The fields are kept in directory order, so that the record is in the
    // usual form and builds back that way.
    QString ordered;
    ordered.reserve(data.size());
    qint32 unit = 0;
    for (int i = 0; i < n; ++i) {
      ordered.append(QStringView(data).mid(layout.charStart[i], layout.charLength[i]));
      dir[i].lngStart = unit;
      unit += dir[i].lngLength;
    }
    ordered += QChar(MarcRecordEnd);
    data = std::move(ordered);
    qint32 c = 0;
    for (int i = 0; i < n; ++i) {
      layout.charStart[i] = c;
      c += layout.charLength[i];
    }
  }

  typMarcRecord::CharSpanCache spans;
  spans.count = n;
  spans.unicode = unicode;
  spans.unitStart.resize(n);
  spans.unitLength.resize(n);
  for (int i = 0; i < n; ++i) {
    spans.unitStart[i] = dir[i].lngStart;
    spans.unitLength[i] = dir[i].lngLength;
  }
  spans.charStart = std::move(layout.charStart);
  spans.charLength = std::move(layout.charLength);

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
