/*
 * Derives fields from others in the editor grid: it reads values from the grid or the record,
 * builds field text with the grid's display delimiter, and then either inserts a new field or
 * edits the first one with that tag. Source values are read out before the grid changes, or come
 * from the record, so a derived field is not taken as a source in the same run. Grid reads and
 * record reads each move a cursor of their own, which has to be reset before a walk. The text
 * helpers at the end touch neither grid nor record and only split or join strings.
 */
#include "recordwindow/editor/autofields.h"

#include "common/db.h"
#include "common/strutil.h"
#include "marc/cataparam.h"
#include "marc/marckeys.h"

namespace orvelt::editor {

namespace {

// The first row from the first field row on with the tag, -1 when none.
int firstFieldRow(const EditorGrid &grid, const QString &tag) {
  // Rows before the first field row are left out, so a leader row is never taken for a field.
  for (int r = FirstFieldRow; r < grid.rows(); ++r)
    if (grid.varGetGridTag(r) == tag) return r;
  return -1;
}

void insertField(EditorGrid &grid, const QString &tag, const QString &ind, const QString &data) {
  typMarcFieldEntry e;
  e.strTag = tag;
  e.strInd = ind;
  e.strData = data;
  int after = 0;
  grid.intInsertGridField(e, after);
}

// text with its first subfield key (delimiter and code) from the position
// on replaced by sub (delimiter, code, value), the text from the next
// delimiter after it kept; sub appended when the key is absent.
QString replaceSubfield(const QString &text, const QString &sub, QChar delim) {
  // With $ as delimiter, "$aOld$bX" and "$aNew" give "$aNew$bX". The search for the next delimiter
  // starts two characters on, past the key's own.
  const QString key = sub.left(2);
  const qsizetype k = text.indexOf(key);
  if (k < 0) return text + sub;
  const qsizetype next = text.indexOf(delim, k + 2);
  return text.left(k) + sub + (next >= 0 ? text.mid(next) : QString());
}

// text without its first subfield of code (delimiter, code and value).
QString withoutFirstSubfield(const QString &text, QChar code, QChar delim) {
  const qsizetype k = text.indexOf(QString(delim) + code);
  if (k < 0) return text;
  const qsizetype next = text.indexOf(delim, k + 2);
  return text.left(k) + (next >= 0 ? text.mid(next) : QString());
}

}  // namespace

// An underscore or an empty entry in the field table stands for a blank indicator, and a tag
// missing from the table gets two blanks, so the result is two characters long in each case.
QString strDefaultIndicators(int format, const QString &tag) {
  const int i = intFindFieldInfo(format, tag);
  if (i < 0) return QStringLiteral("  ");
  const typFieldInfo &info = g_arrFieldInfo[size_t(format)][i];
  auto first = [](const QString &s) { return s.isEmpty() || s[0] == u'_' ? QChar(u' ') : s[0]; };
  return QString(first(info.strInd1)) + first(info.strInd2);
}

void subAddSubFieldField(EditorGrid &grid, int format, const QString &spec, const QString &value) {
  const QString tag = spec.left(3);
  insertField(grid, tag, strDefaultIndicators(format, tag),
              QString(grid.displayDelimiter()) + spec.right(1) + value);
}

// Changes only the first field with the tag. When there is none, a field holding just this
// subfield is added, unless noAdd is set.
void subSetGridSubField(EditorGrid &grid, int format, const QString &spec, const QString &value,
                        int noAdd) {
  const int row = firstFieldRow(grid, spec.left(3));
  if (row < 0) {
    if (noAdd == 0) subAddSubFieldField(grid, format, spec, value);
    return;
  }
  const QChar delim = grid.displayDelimiter();
  grid.subSetGridData(row, replaceSubfield(grid.strGetGridData(row),
                                           QString(delim) + spec.right(1) + value, delim));
}

// Puts one subfield into an embedded field of a linking field. The data must be laid out as
// delimiter, "1" and a three-character tag (positions 0 to 4), two indicators (5 and 6), then the
// subfield from 7 on; the fixed offsets below depend on it.
void subMergeLinkField(EditorGrid &grid, const QString &tag, const QString &ind,
                       const QString &data, int noAdd) {
  const int row = firstFieldRow(grid, tag);
  if (row < 0) {
    if (noAdd == 0) insertField(grid, tag, ind, data);
    return;
  }
  const QChar delim = grid.displayDelimiter();
  QString d = grid.strGetGridData(row);
  const qsizetype k = d.indexOf(data.left(5));
  if (k >= 0) {
    const qsizetype start = k + 5;
    // The embedded field ends at the next delimiter followed by 1, or at the end of the text. The
    // replacement works on that stretch only, so the same subfield code in another embedded field
    // is not touched.
    qsizetype end = d.indexOf(QString(delim) + u'1', start);
    if (end < 0) end = d.size();
    const QString content = replaceSubfield(d.mid(start, end - start), data.mid(7), delim);
    d = d.left(start) + content + d.mid(end);
  } else {
    // The embedded field is missing: the complete data goes in front, what was there stays behind
    // it.
    d = data + d;
  }
  grid.subSetGridData(row, d);
}

QStringList rotatedHeadings(const QString &heading) {
  if (!heading.contains(u'-')) return {};
  const QStringList segments = heading.split(u'-');
  QStringList out;
  // "A-B-C" gives "B-A-C" and "C-A-B". The count starts at 1 because segment 0 already leads in
  // the original heading.
  for (qsizetype i = 1; i < segments.size(); ++i) {
    QStringList others = segments;
    others.removeAt(i);
    out << segments[i] + u'-' + others.join(u'-');
  }
  return out;
}

// Takes the first 606a only and leaves that field as it is. The return value is the number of
// added fields, 0 for a heading without a hyphen.
int subRotateSubjectHeading(EditorGrid &grid) {
  grid.subResetGridCursor();
  const QStringList headings = rotatedHeadings(grid.strGetGridSubField(QStringLiteral("606a")));
  const QString a = QString(grid.displayDelimiter()) + u'a';
  for (const QString &h : headings)
    insertField(grid, QStringLiteral("606"), QStringLiteral("  "), a + h);
  return int(headings.size());
}

int subSeriesToLinkField(EditorGrid &grid, int format, const QString &target, const QString &flag,
                         int pyMode) {
  grid.subResetGridCursor();
  const QChar delim = grid.displayDelimiter();
  const QChar pinyin = pyMode != 0 ? u'9' : u'A';
  // Every 225 is read before anything changes, so that a target sorting
  // before 225 cannot bring a series round a second time.
  QStringList series;
  for (int r = FirstFieldRow; r < grid.rows(); ++r) {
    if (grid.varGetGridTag(r) != QLatin1String("225")) continue;
    // Subfield 9 or A, depending on pyMode, is not carried over into the linking field.
    const QString data = withoutFirstSubfield(grid.strGetGridData(r), pinyin, delim);
    if (data.isEmpty()) break;
    series << data;
  }
  // The old linking fields go only when new ones replace them.
  if (series.isEmpty()) return 0;
  if (flag == QLatin1String(">")) grid.MARC_EDIT_DeleteFields(target);
  const QString ind = strDefaultIndicators(format, target);
  // "12001 " is the embedded field's start: subfield 1, tag 200, indicators "1 ". The 225 data
  // follows with its own delimiters.
  for (const QString &s : series)
    insertField(grid, target, ind, QString(delim) + QStringLiteral("12001 ") + s);
  return int(series.size());
}

// Applies one rule to each source value in turn and returns how many values were found, not how
// many fields were written. The record is not changed here, so fields added to the grid cannot
// come back as source values.
int intApplyAutoFieldRule(EditorGrid &grid, int format, const typMarcRecord &record,
                          const typAutoFieldRule &rule, const QString &separators) {
  const QChar delim = grid.displayDelimiter();
  const bool cn = record.strMarcType == QLatin1String("C");
  const bool embeddedSource = cn && rule.strSource.startsWith(u'4');
  // A rule may name several targets separated by commas. Blank entries are removed, since they
  // would lead to fields without a tag.
  QStringList targets = rule.strTarget.trimmed().split(u',');
  for (QString &t : targets) t = t.trimmed();
  targets.removeAll(QString());
  const QString cut = separators.left(1);
  int values = 0;
  subResetFieldCursor();
  for (;;) {
    QString v = embeddedSource ? strGetEmbedSubField(record, rule.strSource)
                               : strGetNextSubField(record, rule.strSource);
    if (v.isEmpty()) break;
    ++values;
    for (const QString &t : targets) {
      const QString tag = t.left(3);
      const QString code = t.right(1);
      QString ind, data;
      if (tag == u"701" || tag == u"702" || tag == u"711" || tag == u"712") {
        ind = QStringLiteral(" 0");
        data = delim + code + v;
      } else if (tag == u"690" || tag == u"692") {
        if (!cut.isEmpty()) {
          // With "/" as separator, "I247/5" is written as "I247". A value without the separator
          // stays whole.
          const qsizetype k = v.indexOf(cut);
          if (k >= 0) v = v.left(k);
        }
        ind = QStringLiteral("  ");
        data = delim + code + v;
      } else {
        ind = strDefaultIndicators(format, tag);
        // The target's first three characters are the linking field, those at index 4 to 6 the
        // embedded tag and the last one the code. This builds the layout that subMergeLinkField
        // expects.
        if (cn && t.startsWith(u'4'))
          data = QString(delim) + u'1' + t.mid(4, 3) + QStringLiteral("1 ") + delim + code + v;
        else
          data = delim + code + v;
      }
      // The grid's own reads below do not move the record's field cursor.
      if (rule.strKind == QLatin1String("+"))
        insertField(grid, tag, ind, data);
      else if (t.startsWith(u'4'))
        subMergeLinkField(grid, tag, ind, data, 0);
      else
        subSetGridSubField(grid, format, t, v, 0);
    }
  }
  return values;
}

// Takes a statement apart from its end: first the role word, then the marks for "and others", and
// only then the names. The order matters, because the role word stands behind those marks and
// would hide them.
typRespStatement respStatement(const QString &statement, QChar delim) {
  typRespStatement out;
  QString s = statement.trimmed();
  // The first word in table order that fits wins, and just one is removed; a longer word has to
  // stand before a shorter one that it ends with.
  for (const QString &w : g_arrRespWord) {
    if (w.isEmpty() || !s.endsWith(w)) continue;
    out.strRole = QString(delim) + u'4' + w;
    s.chop(w.size());
    break;
  }
  if (s.endsWith(u"等")) s.chop(1);
  if (s.endsWith(u"(等)") || s.endsWith(u"[等]") || s.endsWith(u"...")) s.chop(3);
  if (s.endsWith(u"…")) s.chop(1);
  s = s.trimmed();
  // Names are separated by full-width or ASCII commas, so each part is split a second time.
  for (const QString &part : s.split(u'，')) {
    for (QString n : part.split(u',')) {
      n = n.trimmed();
      // A leading bracketed note is dropped, round brackets first and then square ones. Without a
      // closing bracket the name stays as it is.
      if (n.startsWith(u'(')) {
        const qsizetype k = n.indexOf(u')');
        if (k >= 0) n = n.mid(k + 1);
      }
      if (n.startsWith(u'[')) {
        const qsizetype k = n.indexOf(u']');
        if (k >= 0) n = n.mid(k + 1);
      }
      n = n.trimmed();
      if (n.isEmpty()) continue;
      typRespName name;
      if (blnIsDoubleByteChar(n.at(0))) {
        name.strInd = QStringLiteral(" 0");
        // "约翰·史密斯" is searched as "史密斯", the part behind the last dot.
        const qsizetype dot = n.lastIndexOf(u'·');
        name.strSearchForm = dot >= 0 ? n.mid(dot + 1) : n;
        name.strSubField = QString(delim) + u'a' + name.strSearchForm;
      } else {
        name.strInd = QStringLiteral(" 1");
        const qsizetype blank = n.lastIndexOf(u' ');
        // "John A. Smith" becomes "Smith, John A.", split at the last blank, and the subfield
        // value is then "g(Smith, John A.)" behind the delimiter. A single word is kept unchanged.
        name.strSearchForm =
            blank >= 0 ? n.mid(blank + 1) + QStringLiteral(", ") + n.left(blank).trimmed() : n;
        name.strSubField = QString(delim) + QStringLiteral("g(") + name.strSearchForm + u')';
      }
      name.strKey = strIndexKey(name.strSearchForm);
      out.arrNames << name;
    }
  }
  return out;
}

QString BM_strDelSubFieldInField(const QString &strField, const QString &strSubField, QChar delim) {
  QString f = strField;
  const QString key = QString(delim) + strSubField;
  // With an empty code the key would be the bare delimiter and the loop would strip every
  // subfield.
  if (strSubField.isEmpty()) return f;
  for (;;) {
    const qsizetype k = f.indexOf(key);
    if (k < 0) break;
    const qsizetype next = f.indexOf(delim, k + key.size());
    f = f.left(k) + (next >= 0 ? f.mid(next) : QString());
  }
  return f;
}

QString strMeshData(const QString &result, QChar delim) {
  // "A|B|C" becomes subfield a with A, then one x each for B and C.
  const QStringList items = result.split(u'|');
  QString data = QString(delim) + u'a' + items.value(0);
  for (qsizetype i = 1; i < items.size(); ++i) data += QString(delim) + u'x' + items[i];
  return data;
}

}  // namespace orvelt::editor
