/*
 * Finds fields and subfields in a record held in memory. The directory counts in storage units,
 * GBK bytes or two for each UTF-16 unit, so fieldSpan maps its entries to character positions
 * through a cache kept in the record. The readers that step through fields share a cursor, the
 * process-wide one or one lent by MarcCursorScope, and go on where the last call stopped; a new
 * search therefore needs subResetFieldCursor first. A refusal leaves its reason for
 * strMarcLastError.
 */
#include "marc/marcrecord.h"

#include "platform/gbk.h"

#include <algorithm>

typMarcCursor g_typMarcCursor{0, 0};
// These two name the members of the process-wide cursor. Inside a MarcCursorScope the readers move
// the lent cursor instead, and these do not show it.
int &g_intFieldCursor = g_typMarcCursor.intField;
int &g_intSubFieldPos = g_typMarcCursor.intSubField;

namespace {

// A successful call does not clear it, so the text means something only right after a refusal.
QString g_strMarcError;

// The cursor lent by the innermost scope on this thread; null: the
// process-wide one.
thread_local typMarcCursor *t_cursor = nullptr;

// The readers' cursor; activeMarcCursor for the other files.
inline typMarcCursor &cursorNow() {
  return t_cursor ? *t_cursor : g_typMarcCursor;
}

const QString kDelim = QString(QChar(MarcSubfieldDelim));

// The first two characters of a data field are its indicators; data shorter than that gives an
// empty string.
QString withoutIndicators(const QString &data) {
  return data.mid(2);
}

}  // namespace

QString strMarcLastError() {
  return g_strMarcError;
}

void subMarcSetError(const QString &routine, const QString &reason) {
  // Kept for the callers that report a refusal themselves; the builder also
  // hands its failures to the central reporter.
  g_strMarcError = routine + QStringLiteral(": ") + reason;
}

// Counts characters, not bytes: for n = 4, AB gets two blanks and ABCDEF becomes ABCD.
QString strFixedText(const QString &value, int n) {
  if (value.size() >= n) return value.left(n);
  return value + QString(n - value.size(), u' ');
}

// Case matters, since U gives 1 and u gives 3. Any other type, an empty one included, counts as
// format 0.
int intMarcFormat(const typMarcRecord &record) {
  const QString &t = record.strMarcType;
  if (t == u"U") return 1;
  if (t == u"c") return 2;
  if (t == u"u") return 3;
  return 0;
}

bool blnIsControlTag(const QString &tag) {
  // Compared as text: 001 to 009 pass and 010 does not, while an empty tag passes as well.
  return QStringView(tag).compare(u"009") <= 0;
}

// The cursor active before is kept and put back by the destructor, so scopes can nest. They must
// end in reverse order on the thread that made them, and the cursor must outlive its scope.
MarcCursorScope::MarcCursorScope(typMarcCursor &cursor) : m_outer(t_cursor) {
  t_cursor = &cursor;
}

MarcCursorScope::~MarcCursorScope() {
  t_cursor = m_outer;
}

typMarcCursor &activeMarcCursor() {
  return cursorNow();
}

// The field cursor counts from 0 and the subfield position from 1.
void subResetFieldCursor() {
  typMarcCursor &c = cursorNow();
  c.intField = 0;
  c.intSubField = 1;
}

// To be called with each change of the directory or data. An edit in place can leave the address
// and size of the data as they were, and the raised revision is then what makes the cached spans
// unfit.
void subMarcRecordEdited(typMarcRecord &record) {
  ++record.m_revision;
  record.m_spans = {};
}

int intMarcUnitWidth(const typMarcRecord &record, char16_t c) {
  return record.intUnicode == -1 ? 2 : gbk::charWidth(c);
}

// The letter a followed by one Chinese character is 3 units in GBK and 4 in UTF-16.
qint64 lngMarcUnits(const typMarcRecord &record, QStringView text) {
  if (record.intUnicode == -1) return 2 * qint64(text.size());
  return gbk::width(text);
}

namespace {

using Cache = typMarcRecord::CharSpanCache;

// Whether the cache was made for this state of the record and entry i as it
// stands (an entry's span depends on the data and that entry alone).
bool cacheFits(const typMarcRecord &r, const Cache &c, int i) {
  // The start and length of the entry are compared too, so an entry changed without
  // subMarcRecordEdited still leads to a rebuild.
  return c.revision == r.m_revision && c.data == r.strData.constData() &&
         c.size == r.strData.size() && c.unicode == r.intUnicode &&
         size_t(i) < c.unitStart.size() && c.unitStart[size_t(i)] == r.arrDir[i].lngStart &&
         c.unitLength[size_t(i)] == r.arrDir[i].lngLength;
}

// Maps every entry's unit span onto characters in one pass over the data.
[[gnu::noinline]] void rebuildSpans(const typMarcRecord &r) {
  Cache c;
  c.revision = r.m_revision;
  c.data = r.strData.constData();
  c.size = r.strData.size();
  c.unicode = r.intUnicode;
  const int n = std::max(0, std::min<int>(r.intFieldCount, r.arrDir.size()));
  c.unitStart.resize(n);
  c.unitLength.resize(n);
  // -1 marks an entry that does not match the data. It remains for entries passed over below and
  // for those whose ends are not found.
  c.charStart.assign(n, -1);
  c.charLength.assign(n, -1);

  // Boundaries to find: (unit offset, entry, is-end), walked in unit order.
  struct Point {
    qint64 unit;
    int entry;
    bool end;
  };
  std::vector<Point> points;
  points.reserve(2 * n);
  bool ordered = true;
  qint64 last = -1;
  for (int i = 0; i < n; ++i) {
    const typMarcDirEntry &e = r.arrDir[i];
    c.unitStart[i] = e.lngStart;
    c.unitLength[i] = e.lngLength;
    if (e.lngStart < 0 || e.lngLength < 1) continue;
    const qint64 s = e.lngStart, t = qint64(e.lngStart) + e.lngLength;
    points.push_back({s, i, false});
    points.push_back({t, i, true});
    // Fields that follow one another, such as start 0 length 5 and start 5 length 7, give the
    // points 0, 5, 5, 12 already in order and need no sort. An entry that starts before the
    // previous one ends does.
    if (s < last) ordered = false;
    last = t;
  }
  if (!ordered)
    std::stable_sort(points.begin(), points.end(),
                     [](const Point &a, const Point &b) { return a.unit < b.unit; });

  std::vector<qint64> startChar(n, -1);
  const char16_t *d = reinterpret_cast<const char16_t *>(r.strData.constData());
  const qsizetype size = r.strData.size();
  qsizetype k = 0;
  qint64 acc = 0;
  const bool utf16 = r.intUnicode == -1;
  for (const Point &p : points) {
    // The counting chosen once for the record, not per character.
    if (utf16)
      while (acc < p.unit && k < size) acc += 2, ++k;
    else
      while (acc < p.unit && k < size) acc += gbk::charWidth(d[k++]);
    // A point at unit 1 over a two-byte character takes acc from 0 to 2 and is passed over, so its
    // entry stays at -1. The walk can go on from there, because later points are not smaller.
    if (acc != p.unit) continue;  // past the end, or inside a character
    if (!p.end) {
      startChar[p.entry] = k;
    } else if (startChar[p.entry] >= 0 && k > startChar[p.entry] && d[k - 1] == MarcFieldEnd) {
      // Reached only when the start was found and the last character of the span is a field
      // terminator, so a length that misses the terminator counts as a mismatch. The stored length
      // includes the terminator.
      c.charStart[p.entry] = qint32(startChar[p.entry]);
      c.charLength[p.entry] = qint32(k - startChar[p.entry]);
    }
  }
  // The cache is written through a const record, so even reading changes it: one record must not
  // be read by two threads at once.
  r.m_spans = std::move(c);
}

// The refusals of blnMarcFieldSpan, kept out of its path.
[[gnu::noinline, gnu::cold]] bool noSuchEntry(int i) {
  subMarcSetError(QStringLiteral("blnMarcFieldSpan"),
                  QStringLiteral("directory entry %1 does not exist").arg(i));
  return false;
}

[[gnu::noinline, gnu::cold]] bool entryOffData(const typMarcDirEntry &e, int i) {
  subMarcSetError(QStringLiteral("blnMarcFieldSpan"),
                  QStringLiteral("directory entry %1 (%2, start %3, length %4) does not match "
                                 "the record data")
                      .arg(i)
                      .arg(e.strTag)
                      .arg(e.lngStart)
                      .arg(e.lngLength));
  return false;
}

// blnMarcFieldSpan, for the readers of this file.
inline bool fieldSpan(const typMarcRecord &record, int i, qsizetype *charStart,
                      qsizetype *charLength) {
  if (i < 0 || i >= record.intFieldCount || i >= record.arrDir.size()) return noSuchEntry(i);
  const Cache &c = record.m_spans;
  // One rebuild covers all entries, so a walk over the fields of an unchanged record costs a
  // single pass over its data. The check above keeps i within the rebuilt arrays.
  if (!cacheFits(record, c, i)) rebuildSpans(record);
  const qsizetype s = c.charStart[size_t(i)], len = c.charLength[size_t(i)];
  if (s < 0) return entryOffData(record.arrDir[i], i);
  *charStart = s;
  *charLength = len;
  return true;
}

}  // namespace

bool blnMarcFieldSpan(const typMarcRecord &record, int i, qsizetype *charStart,
                      qsizetype *charLength) {
  return fieldSpan(record, i, charStart, charLength);
}

bool blnMarcDirMatchesData(const typMarcRecord &record, QString *reason) {
  auto fail = [&](const QString &why) {
    if (reason) *reason = why;
    return false;
  };
  const int n = record.intFieldCount;
  if (n < 0 || n > record.arrDir.size())
    return fail(QStringLiteral("the field count %1 exceeds the directory").arg(n));
  if (record.strData.isEmpty() || record.strData.back() != MarcRecordEnd)
    return fail(QStringLiteral("the data does not end with the record terminator"));
  // The running end of the fields, in units and in characters. Fields of 5, 7 and 10 units must
  // start at 0, 5 and 12; a gap, an overlap or another order is refused.
  qint64 expectUnit = 0;
  qsizetype expectChar = 0;
  for (int i = 0; i < n; ++i) {
    qsizetype s = 0, len = 0;
    if (record.arrDir[i].lngStart != expectUnit)
      return fail(QStringLiteral("field %1 does not start where field %2 ends").arg(i).arg(i - 1));
    if (!blnMarcFieldSpan(record, i, &s, &len)) return fail(strMarcLastError());
    if (s != expectChar)
      return fail(QStringLiteral("field %1 does not follow field %2").arg(i).arg(i - 1));
    expectUnit += record.arrDir[i].lngLength;
    expectChar = s + len;
  }
  // Just the record terminator may follow the fields: 22 characters of fields need data of 23, and
  // a record without fields holds the terminator alone.
  if (expectChar != record.strData.size() - 1)
    return fail(QStringLiteral("data follows the last field"));
  return true;
}

qint64 lngIso2709Length(const typMarcRecord &record) {
  const qint64 perChar = record.intUnicode == -1 ? 2 : 1;
  const int n = std::max(0, record.intFieldCount);
  qint64 fields = 0;
  for (int i = 0; i < n && i < record.arrDir.size(); ++i) fields += record.arrDir[i].lngLength;
  // 26 is the leader of 24 and the terminators of directory and record. Three fields of 22 units
  // in all give 26 + 36 + 22 = 84 in GBK; the field lengths are in units already, so they are not
  // doubled for UTF-16.
  return perChar * (26 + 12 * qint64(n)) + fields;
}

bool blnFitsIso2709(const typMarcRecord &record, typIso2709Fit *why) {
  typIso2709Fit fit;
  const int n = std::min<int>(record.intFieldCount, record.arrDir.size());
  // Stops at the first field that is too long. intField must start out negative, which also stands
  // for no such field.
  for (int i = 0; i < n && fit.intField < 0; ++i)
    if (record.arrDir[i].lngLength > MarcFieldMaxUnits) fit.intField = i;
  fit.lngLength = lngIso2709Length(record);
  // Filled in whether or not the record fits, so a caller can use the length in both cases.
  if (why) *why = fit;
  return fit.intField < 0 && fit.lngLength <= MarcRecordMaxUnits;
}

namespace {

bool sameTag(const QString &a, QStringView b) {
  return a.size() == b.size() && std::equal(a.constData(), a.constData() + a.size(), b.data());
}

// Field i's data without its terminator, or "" with the reason kept. The
// view is into the record's data.
QStringView readFieldData(const typMarcRecord &record, int i, const QString &routine) {
  qsizetype s = 0, len = 0;
  if (!fieldSpan(record, i, &s, &len)) {
    subMarcSetError(routine, strMarcLastError());
    return {};
  }
  // A span found holds at least its terminator, so len - 1 is not negative.
  return QStringView(record.strData).mid(s, len - 1);
}

QStringView nextField(const typMarcRecord &record, QStringView tag, bool step,
                      const QString &routine) {
  typMarcCursor &cur = cursorNow();
  if (cur.intField < 0) {
    subMarcSetError(routine, QStringLiteral("field cursor %1 is negative").arg(cur.intField));
    return {};
  }
  const int n = record.intFieldCount;
  const int known = std::min<int>(n, int(record.arrDir.size()));
  const typMarcDirEntry *dir = record.arrDir.constData();
  // The cursor moves past every entry of another tag.
  int a = cur.intField;
  while (a < known && !sameTag(dir[a].strTag, tag)) ++a;
  // Without a match the cursor is left behind the last known entry, and further calls find nothing
  // until it is reset.
  cur.intField = std::max(cur.intField, a);
  if (a < known) {
    const QStringView data = readFieldData(record, a, routine);
    // Also done when the field could not be read, so the next call does not stop at the same entry
    // again.
    if (step) ++cur.intField;
    return data;
  }
  if (a < n) {
    subMarcSetError(routine, QStringLiteral("directory entry %1 does not exist").arg(a));
    return {};
  }
  return {};
}

QStringView subFieldOf(QStringView text, QStringView code) {
  typMarcCursor &cur = cursorNow();
  // A position of 0, as the process-wide cursor starts with, counts as 1.
  const int p = std::max(1, cur.intSubField);
  if (p - 1 >= text.size()) return {};
  const QStringView rest = text.mid(p - 1);
  const char16_t *d = rest.utf16();
  const qsizetype n = rest.size(), cs = code.size();
  const char16_t *c = code.utf16();
  qsizetype k0 = -1;
  // The delimiter followed by the code.
  for (qsizetype at = 0; at < n; ++at) {
    if (d[at] != MarcSubfieldDelim) continue;
    if (at + 1 + cs <= n && std::equal(c, c + cs, d + at + 1)) {
      k0 = at;
      break;
    }
  }
  // A code that is not found leaves the position unchanged.
  if (k0 < 0) return {};
  const int k = int(k0) + 1;
  // With $ for the delimiter, the text $aX$bYZ and position 1, code a is found at k0 = 0, which
  // gives 3. The value X adds 1, and position 4 is the delimiter of $b, where the next search
  // starts.
  cur.intSubField = p + k + 1;
  const QStringView value = rest.mid(k0 + 1 + cs);
  const qsizetype m0 = value.indexOf(QChar(MarcSubfieldDelim));
  if (m0 >= 0) {
    cur.intSubField += int(m0);
    return value.left(m0);
  }
  // The last value holds no delimiter, so a further search in the same text finds nothing wherever
  // in that value the position falls.
  cur.intSubField += 2;
  return value;
}

}  // namespace

QString strGetNextField(const typMarcRecord &record, const QString &tag) {
  return nextField(record, tag, true, QStringLiteral("strGetNextField")).toString();
}

// Leaves the cursor on the field found, so a repeated call gives the same field; the caller has to
// move the cursor on.
QString strFindNextField(const typMarcRecord &record, const QString &tag) {
  return nextField(record, tag, false, QStringLiteral("strFindNextField")).toString();
}

// The position in the cursor counts within the text, so repeated calls must pass the same one.
QString strGetSubFieldOfField(const QString &text, const QString &code) {
  return subFieldOf(text, code).toString();
}

QString strGetNextSubField(const typMarcRecord &record, const QString &spec) {
  const QStringView s = QStringView(spec).trimmed();
  if (s.size() != 4) return {};
  const QStringView tag = s.left(3), code = s.mid(3, 1);
  const bool control = tag.compare(u"009") <= 0;
  static const QString routine = QStringLiteral("strFindNextField");
  typMarcCursor &cur = cursorNow();
  for (;;) {
    const QStringView data = nextField(record, tag, false, routine);
    // A control field has no subfields: its whole data is returned, the code in spec is not used,
    // and the cursor moves on to the next entry.
    if (control) {
      cur.intSubField = 1;
      ++cur.intField;
      return data.toString();
    }
    const QStringView rest = data.mid(2);
    // Ends the search when no field of the tag is left, or when one has nothing after its
    // indicators. The cursor goes back to the start, so one more call would begin again at the
    // first field.
    if (rest.isEmpty()) {
      subResetFieldCursor();
      return {};
    }
    const QStringView value = subFieldOf(rest, code);
    // The cursor stays on this field, so the next call looks for a repeat of the code behind the
    // value. A missing and an empty subfield both send the search to the next field of the tag.
    if (!value.isEmpty()) return value.toString();
    ++cur.intField;
    cur.intSubField = 1;
  }
}

QString strGetEmbedSubField(const typMarcRecord &record, const QString &spec) {
  if (spec.size() != 8) return {};
  // The spec 4611200a means link field 461, the marker of delimiter and 1200, embedded tag 200 and
  // subfield a.
  const QString linkTag = spec.left(3), marker = kDelim + spec.mid(3, 4);
  const QString embTag = spec.mid(4, 3), code = spec.mid(7, 1);
  const QString nextEmbedded = kDelim + QStringLiteral("1");
  typMarcCursor &cur = cursorNow();
  for (;;) {
    const QString data = withoutIndicators(strFindNextField(record, linkTag));
    if (data.isEmpty()) {
      subResetFieldCursor();
      return {};
    }
    const qsizetype from = std::max(0, cur.intSubField - 1);
    const qsizetype d0 = from < data.size() ? data.indexOf(marker, from) : -1;
    if (d0 >= 0) {
      // One character past the delimiter of the marker, so the next call does not find the same
      // marker again but can find another in this field.
      cur.intSubField = int(d0) + 2;  // 1-based d + 1
      const qsizetype contentStart = d0 + 5;
      // The embedded field reaches to the next delimiter followed by 1, or to the end of the link
      // field. Its own subfields lie in between.
      qsizetype end = data.indexOf(nextEmbedded, d0 + 1);
      if (end < 0) end = data.size();
      const QString content = data.mid(contentStart, std::max<qsizetype>(0, end - contentStart));
      // An embedded 001 has neither indicators nor subfields, so its content is returned whole.
      if (embTag == u"001") return content;
      QString value = strGetSubFieldValue(withoutIndicators(content), code);
      if (!value.isEmpty()) return value;
    }
    ++cur.intField;
    cur.intSubField = 1;
  }
}

// Works without the cursor and gives the first occurrence on each call. A missing and an empty
// subfield both come back empty.
QString strGetSubFieldValue(const QString &text, const QString &code) {
  const QString needle = kDelim + code;
  const qsizetype k = text.indexOf(needle);
  if (k < 0) return {};
  const qsizetype from = k + needle.size();
  const qsizetype e = text.indexOf(QChar(MarcSubfieldDelim), from);
  return e < 0 ? text.mid(from) : text.mid(from, e - from);
}

namespace {
// Takes off blanks only, where QString::trimmed would remove tabs and other white space too.
QString trimBlanks(const QString &s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  return s.mid(b, e - b);
}
}  // namespace

QString strFieldPlainText(const QString &data) {
  if (data.isEmpty()) return {};
  QString out;
  // With $ for the delimiter, two indicators followed by $aTitle$bPart become Title Part: each
  // delimiter and its code turn into one blank, and the leading one is trimmed off.
  const QString rest = data.mid(2);
  out.reserve(rest.size());
  for (qsizetype i = 0; i < rest.size(); ++i) {
    if (rest[i] == MarcSubfieldDelim) {
      out += u' ';
      ++i;  // the code goes with its delimiter
    } else {
      out += rest[i];
    }
  }
  return trimBlanks(out);
}

QString strFieldTextNoCodes(const QString &data) {
  QString out;
  out.reserve(data.size());
  for (qsizetype i = 0; i < data.size(); ++i) {
    if (data[i] == MarcSubfieldDelim)
      ++i;
    else
      out += data[i];
  }
  // The indicators are cut off after the codes are gone. No blank is put between subfields, so
  // $aTitle$bPart gives TitlePart.
  return out.mid(2);
}

// Starts from wherever the cursor stands, so a caller that wants all values has to reset it first.
// The first empty result ends the list.
QString strJoinSubFields(const typMarcRecord &record, const QString &spec) {
  QStringList values;
  for (;;) {
    QString v = strGetNextSubField(record, spec);
    if (v.isEmpty()) break;
    values << v;
  }
  return values.join(QStringLiteral(", "));
}

namespace {
QString firstOrAll(const typMarcRecord &record, const QString &list, bool all) {
  if (list.trimmed().isEmpty()) return {};
  typMarcCursor own;
  // The search runs on a cursor of its own, so a caller in the middle of its own walk over the
  // fields keeps its place.
  const MarcCursorScope scope(own);
  const QStringList items = list.split(u',');
  for (const QString &item : items) {
    // Each item starts again at the first field, wherever the item before it stopped.
    subResetFieldCursor();
    QString value;
    bool isNumber = false;
    // Three characters ask for the text of a whole field. Eight with a link tag of 401 to 499 ask
    // for an embedded subfield, in format 0 only; other items go to strGetNextSubField, which
    // takes tag and code.
    const int linkTag = item.left(3).toInt(&isNumber);
    if (item.size() == 3) {
      value = strFieldPlainText(strGetNextField(record, item));
    } else if (item.size() == 8 && isNumber && linkTag > 400 && linkTag < 500 &&
               intMarcFormat(record) == 0) {
      value = strGetEmbedSubField(record, item);
    } else {
      // The switch between first and all matters in this branch alone; the two above give one
      // value either way.
      value = all ? strJoinSubFields(record, item) : strGetNextSubField(record, item);
    }
    // The order of the list is the order of preference: items after the first one with a value are
    // not read.
    if (!value.isEmpty()) return value;
  }
  return {};
}
}  // namespace

QString strGetFirstValue(const typMarcRecord &record, const QString &list) {
  return firstOrAll(record, list, false);
}

// Two fields with the values A and B for an item give A, B here and A in strGetFirstValue. Values
// of different items are not joined.
QString strGetAllValues(const typMarcRecord &record, const QString &list) {
  return firstOrAll(record, list, true);
}
