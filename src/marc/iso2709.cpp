#include "marc/iso2709.h"

#include "common/db.h"
#include "common/errorreport.h"
#include "platform/gbk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// Tags repeat from record to record: one shared string per tag spares an
// allocation per directory entry, and an entry that holds that string
// already (the buffers are used again) is left as it is.
template <class Char>
void setTag(QString &tag, const Char *t) {
  struct Slot {
    quint64 key = ~quint64(0);
    QString tag;
  };
  static thread_local Slot cache[1024];
  const quint64 key =
      quint64(char16_t(t[0])) << 32 | quint64(char16_t(t[1])) << 16 | char16_t(t[2]);
  Slot &s = cache[(key * 0x9E3779B97F4A7C15ull) >> 54];
  if (s.key != key) {
    s.key = key;
    s.tag = QString(3, Qt::Uninitialized);
    for (int i = 0; i < 3; ++i) s.tag[i] = QChar(char16_t(t[i]));
  }
  if (tag.constData() != s.tag.constData()) tag = s.tag;
}

// What a parse builds before it hands it to the record in one go; the
// buffers go back and forth between the record and here, so parsing
// record after record into one record allocates little.
struct Parsed {
  QVector<typMarcDirEntry> dir;
  QString data, ordered;
  std::vector<qint32> charStart, charLength;
  std::vector<int> order;
};

Parsed &scratch() {
  static thread_local Parsed p;
  return p;
}

bool readDirectory(QStringView t, int n, QVector<typMarcDirEntry> *dir, QString *why) {
  dir->resize(n + 1);  // one spare, as callers expect
  typMarcDirEntry *out = dir->data();
  const char16_t *c = t.utf16() + 24;
  for (int i = 0; i < n; ++i, c += 12) {
    typMarcDirEntry &d = out[i];
    qint32 len = 0, start = 0;
    bool digits = true;
    for (int k = 3; k < 7; ++k) {
      digits &= c[k] >= u'0' && c[k] <= u'9';
      len = len * 10 + (c[k] - u'0');
    }
    for (int k = 7; k < 12; ++k) {
      digits &= c[k] >= u'0' && c[k] <= u'9';
      start = start * 10 + (c[k] - u'0');
    }
    if (!digits) {
      *why = QStringLiteral("directory entry %1 (\"%2\") is not numeric")
                 .arg(i)
                 .arg(t.mid(24 + 12 * i, 12));
      return false;
    }
    setTag(d.strTag, c);
    if (len < 1) {
      *why = QStringLiteral("field %1 (%2) has length 0").arg(i).arg(d.strTag);
      return false;
    }
    d.lngLength = len;
    d.lngStart = start;
  }
  return true;
}

// The entries sorted by start when they are not in data order; false when
// they are.
bool sortedOrder(const QVector<typMarcDirEntry> &dir, int n, std::vector<int> *order) {
  qint64 acc = 0;
  bool inOrder = true;
  for (int i = 0; i < n && inOrder; ++i) {
    inOrder = dir[i].lngStart == acc;
    acc += dir[i].lngLength;
  }
  if (inOrder) return false;
  order->resize(n);
  for (int i = 0; i < n; ++i) (*order)[i] = i;
  std::stable_sort(order->begin(), order->end(),
                   [&](int a, int b) { return dir[a].lngStart < dir[b].lngStart; });
  return true;
}

QString fieldName(const QVector<typMarcDirEntry> &dir, int i) {
  return QStringLiteral("field %1 (%2)").arg(i).arg(dir[i].strTag);
}

// Entries out of data order that leave the data or share units with
// another entry; total is the data's units without the 0x1D.
bool checkBoundsAndOverlaps(const QVector<typMarcDirEntry> &dir, const std::vector<int> &order,
                            qint64 total, QString *why) {
  qint64 end = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    const typMarcDirEntry &e = dir[order[k]];
    if (qint64(e.lngStart) + e.lngLength > total) {
      *why =
          fieldName(dir, order[k]) + QStringLiteral(" runs past the data (%1 units from %2, of %3)")
                                         .arg(e.lngLength)
                                         .arg(e.lngStart)
                                         .arg(total);
      return false;
    }
    if (e.lngStart < end) {
      *why = QStringLiteral("%1 and %2 overlap")
                 .arg(fieldName(dir, order[k - 1]), fieldName(dir, order[k]));
      return false;
    }
    end = qint64(e.lngStart) + e.lngLength;
  }
  return true;
}

// Each entry's characters in the data (the fields, without the 0x1D that
// ends them). The entries may come in any order, as ISO 2709 allows, but
// must cover the data exactly: no entry outside it, no two sharing a unit,
// none splitting a character, each ending with 0x1E, nothing left over.
// *reorder tells whether they were out of data order.
bool layOut(const QVector<typMarcDirEntry> &dir, int n, QStringView data, Counting counting,
            std::vector<qint32> &charStart, std::vector<qint32> &charLength,
            std::vector<int> &order, bool *reorder, QString *why) {
  auto fail = [&](const QString &reason) {
    *why = reason;
    return false;
  };
  const char16_t *d = data.utf16();
  const qsizetype last = data.size();  // where the 0x1D stands

  *reorder = sortedOrder(dir, n, &order);
  if (*reorder && !checkBoundsAndOverlaps(dir, order, unitsOf(data.left(last), counting), why))
    return false;

  charStart.resize(n);
  charLength.resize(n);
  qsizetype k = 0;
  qint64 acc = 0;
  for (int pos = 0; pos < n; ++pos) {
    const int i = *reorder ? order[pos] : pos;
    const typMarcDirEntry &e = dir[i];
    if (e.lngStart != acc)  // only out of data order: overlaps are refused above
      return fail(QStringLiteral("units %1 to %2 of the data belong to no field (%3 starts at %4)")
                      .arg(acc)
                      .arg(e.lngStart - 1)
                      .arg(fieldName(dir, i))
                      .arg(e.lngStart));
    const qint64 end = acc + e.lngLength;
    const qsizetype from = k;
    if (counting == Counting::Utf16) {
      // Two units per character: no need to walk.
      if (e.lngLength % 2) return fail(fieldName(dir, i) + QStringLiteral(" has an odd length"));
      k += e.lngLength / 2;
      acc = end;
      if (k > last) return fail(fieldName(dir, i) + QStringLiteral(" runs past the data"));
    } else if (counting == Counting::Gbk) {
      while (acc < end && k < last) acc += gbk::charWidth(d[k++]);
    } else {
      while (acc < end && k < last) acc += utf8Width(d[k++]);
    }
    if (acc != end)
      return fail(fieldName(dir, i) + QStringLiteral(" runs past the data or splits a character"));
    if (d[k - 1] != MarcFieldEnd)
      return fail(fieldName(dir, i) + QStringLiteral(" does not end with 0x1E"));
    charStart[i] = qint32(from);
    charLength[i] = qint32(k - from);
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
  QStringView data = t.mid(b);
  if (!data.isEmpty() && data.back() == MarcRecordEnd) data.chop(1);
  std::vector<qint32> starts, lengths;
  std::vector<int> order;
  bool reorder = false;
  if (utf16 && layOut(dir, n, data, Counting::Gbk, starts, lengths, order, &reorder, &why))
    return QStringLiteral(
        "the directory counts the bytes of a GBK file, not UTF-16 bytes: open the file as GBK");
  if (layOut(dir, n, data, Counting::Utf8, starts, lengths, order, &reorder, &why))
    return QStringLiteral(
        "the directory counts UTF-8 bytes, so the record looks like UTF-8: convert the file "
        "with \"UTF8编码MARC文件转换为UTF16编码\" and open the result as Unicode");
  return {};
}

int refuseUnits(QStringView t, bool utf16, const QString &reason) {
  const QString hint = unitsHint(t, utf16);
  return refuse(hint.isEmpty() ? reason : hint + QStringLiteral(" (") + reason + u')');
}

// Puts the fields in directory order (so that the record is in the usual
// form and builds back that way): p.data becomes p.ordered's text.
void putInDirectoryOrder(Parsed &p, int n) {
  p.ordered.resize(p.data.size());
  char16_t *out = reinterpret_cast<char16_t *>(p.ordered.data());
  const char16_t *in = reinterpret_cast<const char16_t *>(p.data.utf16());
  qint32 unit = 0, at = 0;
  for (int i = 0; i < n; ++i) {
    std::memcpy(out + at, in + p.charStart[i], size_t(p.charLength[i]) * 2);
    p.charStart[i] = at;
    at += p.charLength[i];
    p.dir[i].lngStart = unit;
    unit += p.dir[i].lngLength;
  }
  out[at] = MarcRecordEnd;
  std::swap(p.data, p.ordered);
}

// Hands the parse to the record: leader, directory, data and the character
// spans of its entries, swapping buffers rather than copying them.
void commit(typMarcRecord &record, int unicode, QStringView leader, int n, Parsed &p) {
  record.intUnicode = unicode;
  if (record.strLeader.size() == 24 && record.strLeader.isDetached())
    std::memcpy(static_cast<void *>(record.strLeader.data()), leader.utf16(), 24 * 2);
  else
    record.strLeader = leader.toString();
  record.intFieldCount = n;
  std::swap(record.arrDir, p.dir);
  std::swap(record.strData, p.data);

  typMarcRecord::CharSpanCache &c = record.m_spans;
  c.revision = ++record.m_revision;
  c.unicode = unicode;
  c.unitStart.resize(n);
  c.unitLength.resize(n);
  const typMarcDirEntry *d = record.arrDir.constData();
  for (int i = 0; i < n; ++i) {
    c.unitStart[i] = d[i].lngStart;
    c.unitLength[i] = d[i].lngLength;
  }
  std::swap(c.charStart, p.charStart);
  std::swap(c.charLength, p.charLength);
  c.data = record.strData.constData();
  c.size = record.strData.size();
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
  char16_t leader[24];
  for (qsizetype i = 0; i < 24; ++i) leader[i] = i < t.size() ? t[i].unicode() : u' ';
  const QStringView leaderView(leader, 24);

  const qint64 b = leaderNumber(leaderView.mid(12, 5));
  if (b < 0)
    return refuse(
        QStringLiteral("the base address (leader positions 13-17) \"%1\" is not a number of five "
                       "digits")
            .arg(leaderView.mid(12, 5)));
  if (b > 32767)
    return refuse(QStringLiteral("base address \"%1\" is out of range").arg(leaderView.mid(12, 5)));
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

  Parsed &p = scratch();
  QString why;
  if (!readDirectory(t, n, &p.dir, &why)) return refuse(why);

  // Laid out where it stands, copied only when it holds together: a long
  // refused text costs no copy.
  QStringView fields = t.mid(base);
  if (!fields.isEmpty() && fields.back() == MarcRecordEnd) fields.chop(1);
  bool reorder = false;
  if (!layOut(p.dir, n, fields, unicode ? Counting::Utf16 : Counting::Gbk, p.charStart,
              p.charLength, p.order, &reorder, &why))
    return refuseUnits(t, unicode, why);
  p.data.resize(fields.size() + 1);
  std::memcpy(static_cast<void *>(p.data.data()), fields.utf16(), size_t(fields.size()) * 2);
  p.data.back() = QChar(MarcRecordEnd);
  if (reorder) putInDirectoryOrder(p, n);
  commit(record, unicode, leaderView, n, p);
  return 0;
}

int intParseIso2709Gbk(const char *bytes, qsizetype size, typMarcRecord &record, QString *text) {
  // Characters and bytes agree up to the base address when all of it is
  // ASCII, and every field starts after a 0x1E, which no GBK character
  // holds: each field's bytes decode on their own, and its byte offsets are
  // its width offsets as long as every character decodes from as many
  // bytes as it is wide. Anything else goes through the text.
  const auto viaText = [&] {
    QString decoded = gbk::decode(bytes, size);
    const int ret = intParseIso2709(decoded, record);
    if (text) *text = std::move(decoded);
    return ret;
  };
  const auto *u = reinterpret_cast<const uint8_t *>(bytes);
  if (size < 25 || u[0] == 'U') return viaText();
  qint64 b = 0;
  for (int i = 12; i < 17; ++i) {
    if (u[i] < '0' || u[i] > '9') return viaText();
    b = b * 10 + (u[i] - '0');
  }
  if (b < 25 || (b - 25) % 12 || size < b || u[b - 1] != MarcFieldEnd) return viaText();
  for (qsizetype i = 0; i < b; i += 8) {
    uint64_t w = 0;
    std::memcpy(&w, u + i, size_t(std::min<qint64>(8, b - i)));
    if (w & 0x8080808080808080ull) return viaText();
  }
  const int n = int((b - 25) / 12);

  Parsed &p = scratch();
  p.dir.resize(n + 1);
  typMarcDirEntry *dir = p.dir.data();
  const qsizetype dataEnd = u[size - 1] == MarcRecordEnd ? size - 1 : size;
  const qint64 total = dataEnd - b;
  qint64 acc = 0;
  bool inOrder = true;
  for (int i = 0; i < n; ++i) {
    const uint8_t *e = u + 24 + 12 * i;
    qint32 len = 0, start = 0;
    for (int k = 3; k < 7; ++k) {
      if (e[k] < '0' || e[k] > '9') return viaText();
      len = len * 10 + (e[k] - '0');
    }
    for (int k = 7; k < 12; ++k) {
      if (e[k] < '0' || e[k] > '9') return viaText();
      start = start * 10 + (e[k] - '0');
    }
    if (len < 1 || qint64(start) + len > total || u[b + start + len - 1] != MarcFieldEnd)
      return viaText();
    setTag(dir[i].strTag, e);
    dir[i].lngLength = len;
    dir[i].lngStart = start;
    inOrder &= start == acc;
    acc += len;
  }
  if (acc != total) return viaText();
  if (!inOrder) {
    // The fields must still cover the data exactly, each once.
    sortedOrder(p.dir, n, &p.order);
    qint64 end = 0;
    for (int i : p.order) {
      if (dir[i].lngStart != end) return viaText();
      end += dir[i].lngLength;
    }
  }

  // Each field decoded in directory order, which puts the fields in the
  // usual form at once.
  p.data.resize(total + 1);
  char16_t *out = reinterpret_cast<char16_t *>(p.data.data());
  p.charStart.resize(n);
  p.charLength.resize(n);
  qint32 at = 0, unit = 0;
  for (int i = 0; i < n; ++i) {
    const qsizetype k = gbk::decodeCounted(bytes + b + dir[i].lngStart, dir[i].lngLength, out + at);
    if (k < 0) return viaText();
    p.charStart[i] = at;
    p.charLength[i] = qint32(k);
    at += qint32(k);
    dir[i].lngStart = unit;
    unit += dir[i].lngLength;
  }
  out[at] = MarcRecordEnd;
  p.data.truncate(at + 1);

  char16_t leader[24];
  for (int i = 0; i < 24; ++i) leader[i] = u[i];
  commit(record, 0, QStringView(leader, 24), n, p);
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
  typIso2709Fit fit;
  if (!blnFitsIso2709(record, &fit)) {
    if (fit.intField >= 0) {
      const typMarcDirEntry &e = record.arrDir[fit.intField];
      return refuseBuild(QStringLiteral("field %1 (%2) is %3 long; ISO 2709 allows %4")
                             .arg(fit.intField)
                             .arg(e.strTag)
                             .arg(e.lngLength)
                             .arg(MarcFieldMaxUnits));
    }
    return refuseBuild(QStringLiteral("the record is %1 long; ISO 2709 allows %2")
                           .arg(fit.lngLength)
                           .arg(MarcRecordMaxUnits));
  }
  QString out;
  out.reserve(24 + 12 * n + 1 + record.strData.size());
  out += leader;
  for (int i = 0; i < n; ++i) {
    const typMarcDirEntry &e = record.arrDir[i];
    out += strFixedText(e.strTag, 3);
    appendNumber(out, e.lngLength, 4);
    appendNumber(out, e.lngStart, 5);
  }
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
