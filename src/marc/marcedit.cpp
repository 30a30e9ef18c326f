/*
 * Changes single fields and subfields of a record in place while directory starts, lengths and
 * leader numbers follow the data. Subfield edits compute a field's new text and hand it to one
 * replacing routine; deleting, sorting and moving fields make a list of indexes from which one
 * routine rebuilds data and directory. The directory is checked against the data before fields are
 * cut out, since the cutting relies on it. Leader numbers are adjusted last, and only where the
 * length or the field count changes.
 */
#include "marc/marcedit.h"

#include <algorithm>
#include <numeric>

namespace {

// Returns -1 so that a caller can set the error and leave in one statement.
int refuse(const char *routine, const QString &reason) {
  subMarcSetError(QString::fromLatin1(routine), reason);
  return -1;
}

int dirEntryUnits(const typMarcRecord &r) {
  return r.intUnicode == -1 ? 24 : 12;
}

// Accepts blanks in front of the digits and stops at the first other character: "  123" gives 123,
// and a blank or empty leader gives 0.
qint64 leaderLength(const typMarcRecord &r) {
  const QStringView s = QStringView(r.strLeader).left(5);
  qsizetype i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  qint64 v = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) v = v * 10 + (s[i].unicode() - u'0');
  return v;
}

// The leader is brought to 24 characters first, so that pos exists even in an empty one. Five is a
// minimum width: v must have at most five digits, or the leader would grow and shift everything
// behind pos.
void setLeaderNumber(typMarcRecord &r, int pos, qint64 v) {
  r.strLeader = strFixedText(r.strLeader, 24);
  r.strLeader.replace(pos, 5, QStringLiteral("%1").arg(v, 5, 10, QChar(u'0')));
}

void updateLength(typMarcRecord &r, qint64 d) {
  setLeaderNumber(r, 0, leaderLength(r) + d);
}

// Uses intFieldCount as it stands, so call it after the count has changed. Three fields give 25 +
// 36 = 61, or 122 in UTF-16.
void updateBase(typMarcRecord &r) {
  setLeaderNumber(r, 12, (r.intUnicode == -1 ? 2 : 1) * (25 + 12 * qint64(r.intFieldCount)));
}

// The indicators go in exactly as given, neither padded nor cut; an entry for a field without
// indicators must leave strInd empty.
QString fieldText(const typMarcFieldEntry &e) {
  return e.strInd + e.strData + QChar(MarcFieldEnd);
}

// Every edit starts from a record that holds together.
bool checkRecord(const typMarcRecord &r, const char *routine) {
  QString why;
  if (!blnMarcDirMatchesData(r, &why)) {
    refuse(routine, why);
    return false;
  }
  return true;
}

// A field's place in strData in characters, for cutting the string. Directory starts and lengths
// are in the record's units instead, and the two differ as soon as GBK text holds a two-byte
// character, so never use one for the other.
struct Span {
  qsizetype start, length;
};

Span spanOf(const typMarcRecord &r, int i) {
  Span s{0, 0};
  blnMarcFieldSpan(r, i, &s.start, &s.length);
  return s;
}

// Field i becomes text (0x1E included) with the given tag.
int replaceText(typMarcRecord &r, int i, const QString &tag, const QString &text,
                const char *routine) {
  if (i < 0 || i >= r.intFieldCount)
    return refuse(routine, QStringLiteral("directory entry %1 does not exist").arg(i));
  if (!checkRecord(r, routine)) return -1;
  const qint64 w = lngMarcUnits(r, text);
  // Signed growth in units: a field going from 10 to 14 units gives 4, a shorter text gives a
  // negative value. The same d serves the size check, the later starts and the leader.
  const qint64 d = w - r.arrDir[i].lngLength;
  if (lngIso2709Length(r) + d > MarcRecordMaxUnits)
    return refuse(routine, QStringLiteral("the record would reach %1 units").arg(MarcRecordLimit));
  const Span s = spanOf(r, i);
  QString data = r.strData.left(s.start) + text + r.strData.mid(s.start + s.length);
  subMarcRecordEdited(r);
  r.strData = std::move(data);
  r.arrDir[i].strTag = strFixedText(tag, 3);
  r.arrDir[i].lngLength = qint32(w);
  // Fields behind this one move by the growth, which relies on the data holding the fields in
  // directory order. The base address stays, as the number of fields does not change.
  for (int j = i + 1; j < r.intFieldCount; ++j) r.arrDir[j].lngStart += qint32(d);
  updateLength(r, d);
  return 0;
}

// The fields in the order of the index list, data rebuilt to match; the
// directory holds them and the one spare entry.
void reorder(typMarcRecord &r, const std::vector<int> &order) {
  QString data;
  data.reserve(r.strData.size());
  QVector<typMarcDirEntry> dir(qsizetype(order.size()) + 1);
  qint32 start = 0;
  for (int k = 0; k < int(order.size()); ++k) {
    // Spans are read from the old data and directory, which must stay untouched until the loop
    // ends. An index left out of the list drops its field. With lengths 10, 5 and 8, the order 2,
    // 0 gives starts 0 and 8.
    const Span s = spanOf(r, order[k]);
    data += QStringView(r.strData).mid(s.start, s.length);
    dir[k] = r.arrDir[order[k]];
    dir[k].lngStart = start;
    start += dir[k].lngLength;
  }
  data += QChar(MarcRecordEnd);
  subMarcRecordEdited(r);
  r.arrDir = std::move(dir);
  r.strData = std::move(data);
  r.intFieldCount = int(order.size());
}

}  // namespace

typMarcFieldEntry NewFieldEntry(const QString &tag, const QString &ind, const QString &data) {
  return typMarcFieldEntry{strFixedText(tag, 3), ind, data};
}

int intAppendField(typMarcRecord &r, const typMarcFieldEntry &entry) {
  const char *routine = "intAppendField";
  if (r.intFieldCount == 0 && (r.strData.isEmpty() || r.strData == QChar(MarcRecordEnd))) {
    // A record without fields takes its first one from a consistent start.
    subMarcRecordEdited(r);
    r.strData = QChar(MarcRecordEnd);
    // The smallest record is 24 for the leader, one directory terminator and one record
    // terminator, 26 in all or 52 in UTF-16. Adding a GBK field of 10 units then gives 26 + 10 +
    // 12 = 48.
    setLeaderNumber(r, 0, (r.intUnicode == -1 ? 2 : 1) * 26);
    updateBase(r);
  }
  if (!checkRecord(r, routine)) return -1;
  const QString t = fieldText(entry);
  const qint64 w = lngMarcUnits(r, t);
  if (lngIso2709Length(r) + w + dirEntryUnits(r) > MarcRecordMaxUnits)
    return refuse(routine, QStringLiteral("the record would reach %1 units").arg(MarcRecordLimit));
  subMarcRecordEdited(r);
  // The last character is the record terminator, so the new field goes in front of it.
  r.strData.insert(r.strData.size() - 1, t);
  typMarcDirEntry e;
  e.strTag = strFixedText(entry.strTag, 3);
  // The new field starts where the last one ends, so this must be read before the directory grows.
  e.lngStart = r.intFieldCount == 0 ? 0
                                    : r.arrDir[r.intFieldCount - 1].lngStart +
                                          r.arrDir[r.intFieldCount - 1].lngLength;
  e.lngLength = qint32(w);
  r.arrDir.resize(r.intFieldCount + 2);  // the new entry and the spare
  r.arrDir[r.intFieldCount] = e;
  ++r.intFieldCount;
  updateLength(r, w + dirEntryUnits(r));
  updateBase(r);
  return 0;
}

int intReplaceField(typMarcRecord &r, int index, const typMarcFieldEntry &entry) {
  return replaceText(r, index, entry.strTag, fieldText(entry), "intReplaceField");
}

namespace {
// Sets the first subfield with the code, or adds one at the end of the field. t must end with
// 0x1E, which is taken off and put back. Writing $ for 0x1F, value "New" for code a turns
// "10$aOld$bX" into "10$aNew$bX", and for code c gives "10$aOld$bX$cNew".
QString withSubField(const QString &t, QChar code, const QString &value) {
  const QString needle = QString(QChar(MarcSubfieldDelim)) + code;
  const qsizetype p = t.indexOf(needle);
  if (p < 0) return t.left(t.size() - 1) + needle + value + QChar(MarcFieldEnd);
  const qsizetype next = t.indexOf(QChar(MarcSubfieldDelim), p + 2);
  return t.left(p + 2) + value + (next < 0 ? QString(QChar(MarcFieldEnd)) : t.mid(next));
}

QString fieldTextAt(const typMarcRecord &r, int i) {
  const Span s = spanOf(r, i);
  return r.strData.mid(s.start, s.length);
}
}  // namespace

// Only the last character of spec counts, so "a" and "245a" do the same here; index alone picks
// the field.
int intSetSubFieldAt(typMarcRecord &r, const QString &spec, const QString &value, int index) {
  const char *routine = "intSetSubFieldAt";
  if (spec.isEmpty()) return refuse(routine, QStringLiteral("no subfield code"));
  if (index < 0 || index >= r.intFieldCount)
    return refuse(routine, QStringLiteral("directory entry %1 does not exist").arg(index));
  if (!checkRecord(r, routine)) return -1;
  const QString t = withSubField(fieldTextAt(r, index), spec.back(), value);
  return replaceText(r, index, r.arrDir[index].strTag, t, routine);
}

int intSetSubFieldOccurrence(typMarcRecord &r, const QString &spec, const QString &value,
                             int index, int occurrence) {
  const char *routine = "intSetSubFieldOccurrence";
  if (spec.isEmpty()) return refuse(routine, QStringLiteral("no subfield code"));
  if (index < 0 || index >= r.intFieldCount)
    return refuse(routine, QStringLiteral("directory entry %1 does not exist").arg(index));
  if (!checkRecord(r, routine)) return -1;
  QString t = fieldTextAt(r, index);
  const QString needle = QString(QChar(MarcSubfieldDelim)) + spec.back();
  qsizetype p = -1;
  for (int k = 0; k < occurrence; ++k) {
    // With p starting at -1 the first search begins at 0, and each later one just behind the
    // previous hit. In "10$aX$aY", with $ for 0x1F, occurrence 2 finds 2 and then 5. An occurrence
    // below 1 skips the loop and is refused below, and a missing subfield is never added.
    p = t.indexOf(needle, p + 1);
    if (p < 0) break;
  }
  if (occurrence < 1 || p < 0)
    return refuse(routine, QStringLiteral("subfield %1 occurs fewer than %2 times")
                               .arg(spec.back())
                               .arg(occurrence));
  qsizetype next = t.indexOf(QChar(MarcSubfieldDelim), p + 2);
  // The field terminator stays.
  if (next < 0) next = t.endsWith(QChar(MarcFieldEnd)) ? t.size() - 1 : t.size();
  t = t.left(p + 2) + value + t.mid(next);
  return replaceText(r, index, r.arrDir[index].strTag, t, routine);
}

int intSetSubField(typMarcRecord &r, const QString &spec, const QString &value) {
  if (spec.size() < 4)
    return refuse("intSetSubField", QStringLiteral("\"%1\" is not a tag and code").arg(spec));
  const QString tag = spec.left(3);
  const QChar code = spec.back();
  // The first field with the tag is the one changed. The directory's size is tested as well
  // because the record has not been checked at this point.
  for (int i = 0; i < r.intFieldCount && i < r.arrDir.size(); ++i) {
    if (r.arrDir[i].strTag == tag) return intSetSubFieldAt(r, spec, value, i);
  }
  // Without a field of this tag, a new one goes to the end of the record, with two blank
  // indicators and this single subfield.
  intAppendField(r, NewFieldEntry(tag, QStringLiteral("  "),
                                  QString(QChar(MarcSubfieldDelim)) + code + value));
  return 0;
}

int intDeleteField(typMarcRecord &r, const QString &tag) {
  const char *routine = "intDeleteField";
  if (!checkRecord(r, routine)) return -1;
  std::vector<int> keep;
  qint64 removed = 0;
  int gone = 0;
  for (int i = 0; i < r.intFieldCount; ++i) {
    if (r.arrDir[i].strTag == tag) {
      // Lengths are summed now because the rebuilt directory no longer holds the deleted entries.
      removed += r.arrDir[i].lngLength;
      ++gone;
    } else {
      keep.push_back(i);
    }
  }
  if (!gone) return 0;
  reorder(r, keep);
  // Each deleted field takes its directory entry with it: two GBK fields of 10 and 20 units
  // shorten the record by 30 + 24 = 54. The base address follows from the field count that reorder
  // has already lowered.
  updateLength(r, -(removed + qint64(gone) * dirEntryUnits(r)));
  updateBase(r);
  return 0;
}

int intDeleteSubField(typMarcRecord &r, const QString &spec) {
  const char *routine = "intDeleteSubField";
  if (spec.size() < 4)
    return refuse(routine, QStringLiteral("\"%1\" is not a tag and code").arg(spec));
  if (!checkRecord(r, routine)) return -1;
  const QString tag = spec.left(3);
  const QString needle = QString(QChar(MarcSubfieldDelim)) + spec.back();
  const int n = r.intFieldCount;
  for (int i = 0; i < n; ++i) {
    if (r.arrDir[i].strTag != tag) continue;
    QString t = fieldTextAt(r, i);
    // Only the first subfield with the code goes from each field of the tag. A field whose last
    // subfield is removed stays, with its indicators and terminator.
    const qsizetype p = t.indexOf(needle);
    if (p < 0) continue;  // writing it back unchanged would change nothing
    const qsizetype next = t.indexOf(QChar(MarcSubfieldDelim), p + 1);
    t = t.left(p) + (next < 0 ? QString(QChar(MarcFieldEnd)) : t.mid(next));
    if (replaceText(r, i, tag, t, routine) < 0) return -1;
  }
  return 0;
}

int intSortFields(typMarcRecord &r) {
  if (!checkRecord(r, "intSortFields")) return -1;
  std::vector<int> order(r.intFieldCount);
  std::iota(order.begin(), order.end(), 0);
  // Stable, so repeated tags keep their order: 700, 245, 700 becomes 245, then the first 700, then
  // the second. Neither the length nor the number of fields changes, so the leader needs no
  // update.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return r.arrDir[a].strTag < r.arrDir[b].strTag; });
  reorder(r, order);
  return 0;
}

int intMove001First(typMarcRecord &r) {
  // A record that already starts with 001 is done before any check of its directory.
  if (r.intFieldCount > 0 && !r.arrDir.isEmpty() && r.arrDir[0].strTag == u"001") return 0;
  if (!checkRecord(r, "intMove001First")) return -1;
  int at = -1;
  for (int i = 0; i < r.intFieldCount; ++i) {
    if (r.arrDir[i].strTag == u"001") {
      at = i;
      break;
    }
  }
  if (at < 0) return 0;
  // The braces make a list holding the one index; parentheses would make that many zeros. Tags
  // 005, 001, 245 give the order 1, 0, 2, so the other fields keep their sequence, any further 001
  // included.
  std::vector<int> order{at};
  for (int i = 0; i < r.intFieldCount; ++i)
    if (i != at) order.push_back(i);
  reorder(r, order);
  return 0;
}
