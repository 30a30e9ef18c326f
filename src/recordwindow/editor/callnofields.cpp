/*
 * Turns a record's call numbers into rows of the editor grid. One function gathers the
 * installation's parameters into a struct; the other works from that struct and the list alone and
 * edits through a local Writer, which notes whether a row really came or went. Order matters: old
 * call-number fields go first, then each number gives its own field and a classification field,
 * then come the subject headings, which need the class numbers collected on the way, and last the
 * holdings stamps and the 801. Each kind of field is looked for before it is inserted.
 */
#include "recordwindow/editor/callnofields.h"

#include "common/codetables.h"
#include "common/environment.h"
#include "common/settingsregistry.h"
#include "common/strutil.h"

namespace orvelt::editor {

CallNoFieldSettings callNoFieldSettings() {
  CallNoFieldSettings s;
  // The parameter's two items are read apart: 14 gives the first only.
  s.strParam14 = varGetSysPara(14).toString();
  const QString unionCode = varGetSysPara(142).toString();
  // The comma goes in only with a code, so a later split has the institution at index 0 and the
  // union code at index 1, or no index 1.
  if (!unionCode.isEmpty()) s.strParam14 += u',' + unionCode;
  s.strParam15 = varGetSysPara(15).toString();
  s.strParam18 = varGetSysPara(18).toString();
  s.strParam19 = varGetSysPara(19).toString();
  s.strParam20 = varGetSysPara(20).toString();
  s.strOtherLibCode = orvelt::settings().text(QStringLiteral("BM_OtherLibCode"));
  s.strIllMode = orvelt::settings().text(QStringLiteral("ILLMode"));
  s.schemeMarcField = [](const QString &clsId) { return strClsSchemeMarcField(clsId); };
  // strServerDate and chooseSubjects are still empty here; left so, the 801 gets an empty $c and
  // no headings are asked for.
  return s;
}

namespace {

// Keeps a reference to the grid, so it must not outlive it. Its flag is only ever raised, and
// covers the whole run.
class Writer {
 public:
  Writer(EditorGrid &grid) : m_grid(grid), m_d(grid.displayDelimiter()) {}

  QString sf(char code) const { return QString(m_d) + QLatin1Char(code); }
  QString delimiter() const { return QString(m_d); }

  bool hasTag(const QString &tag) const { return m_grid.intFindGridRow(tag) < m_grid.rows(); }
  // The whole data must match; indicators are not compared.
  bool hasField(const QString &tag, const QString &data) const {
    for (int r = 1; r < m_grid.rows(); ++r)
      if (m_grid.varGetGridTag(r) == tag && m_grid.strGetGridData(r) == data) return true;
    return false;
  }
  // A row of the tag whose first $a is the value.
  bool hasFirstA(const QString &tag, const QString &value) const {
    for (int r = 1; r < m_grid.rows(); ++r) {
      if (m_grid.varGetGridTag(r) != tag) continue;
      const QString data = m_grid.strGetGridData(r);
      const qsizetype at = data.indexOf(sf('a'));
      if (at < 0) continue;
      // The 2 skips the delimiter and the code. In "$aTP3$v4" from is 2 and end 5, giving "TP3";
      // without a later delimiter the rest is taken.
      const qsizetype from = at + 2, end = data.indexOf(m_d, from);
      if (data.mid(from, end < 0 ? -1 : end - from) == value) return true;
    }
    return false;
  }
  // Both ends count. Tags compare as text, which gives number order while they have three digits.
  bool hasTagBetween(const QString &low, const QString &high) const {
    for (int r = FirstFieldRow; r < m_grid.rows(); ++r) {
      const QString tag = m_grid.varGetGridTag(r);
      if (tag >= low && tag <= high) return true;
    }
    return false;
  }
  void insert(const QString &tag, const QString &ind, const QString &data) {
    int after = 0;
    if (m_grid.intInsertGridField({tag, ind, data}, after) > 0) changed = true;
  }
  void removeTag(const QString &tag) {
    // Deletion is detected by the row count, so removing a tag that is not there raises no flag.
    const int before = m_grid.rows();
    m_grid.MARC_EDIT_DeleteFields(tag);
    if (m_grid.rows() != before) changed = true;
  }

  bool changed = false;

 private:
  EditorGrid &m_grid;
  QChar m_d;
};

// A union-catalogue code of the length wanted: the parameter's, else the
// setting's, else none.
QString codeOfLength(const QString &code, const QString &other, int length) {
  // The length must fit exactly: with a 10-character parameter code, a request for 6 passes over
  // it and tries the setting.
  if (code.size() == length) return code;
  if (other.size() == length) return other;
  return {};
}

}  // namespace

// The list is a copy because the loop shortens call numbers in place; the 910 field later takes
// the shortened form too.
int intWriteCallNosToGrid(EditorGrid &grid, const QString &marcType, const QString &marcNo,
                          QVector<typRecordCallNo> list, const CallNoFieldSettings &s,
                          bool *changed) {
  // Cleared before the early returns, so the caller never reads a stale value after -1.
  if (changed) *changed = false;
  if (list.isEmpty()) return -1;
  const bool cn = marcType == QLatin1String("C") || marcType == QLatin1String("N");
  const bool us = marcType == QLatin1String("U");
  if (!cn && !us) return -1;
  Writer w(grid);
  const QString spec = cn ? s.strParam18 : s.strParam19;
  const QString tag = spec.left(3);
  const QStringList param14 = s.strParam14.split(QLatin1Char(','));
  const QString institution = param14.value(0);
  QString sep = s.strParam20.left(1);
  if (sep.isEmpty() || sep == QLatin1String("_")) sep = QStringLiteral(" ");

  // Has to run before the loop, or it would delete the fields just written.
  if (s.strParam15.trimmed() == QLatin1String("1")) w.removeTag(tag);

  QString previousClass, subjectSource;
  for (typRecordCallNo &entry : list) {
    QString &callNo = entry.strCallNo;
    // Volumes of one work share one call number in the record.
    if (list.size() > 1) {
      // With "/" as separator "TP3/12/V2" has separators at 3 and 6 and a "V" at 7, so it becomes
      // "TP3/12". Volumes then give equal data, and hasField lets only one in. A lone call number
      // keeps its volume part.
      const qsizetype first = callNo.indexOf(sep);
      const qsizetype second = first < 0 ? -1 : callNo.indexOf(sep, first + 1);
      if (second >= 0 && second + 1 < callNo.size() &&
          (callNo.at(second + 1) == u'V' || callNo.at(second + 1) == u'v'))
        callNo = callNo.left(second);
    }
    const QString data =
        (cn ? w.sf('a') + institution : QString()) + w.delimiter() + spec.right(1) + callNo;
    if (!w.hasField(tag, data)) w.insert(tag, QStringLiteral("  "), data);

    const QString fieldSpec =
        s.schemeMarcField ? s.schemeMarcField(entry.strClsId).trimmed() : QString();
    // The scheme's spec is a comma list, CNMARC first and USMARC second. An empty item means no
    // classification field for this entry.
    const QString clsSpec = fieldSpec.split(QLatin1Char(',')).value(cn ? 0 : 1);
    if (clsSpec.isEmpty()) continue;
    const qsizetype at = callNo.indexOf(sep);
    const QString classNo = at < 0 ? callNo : callNo.left(at);
    const QString bookNo = at < 0 ? QString() : callNo.mid(at + 1);
    // Catches repeats among neighbours; hasFirstA below catches the others.
    if (classNo != previousClass) {
      const QString clsTag = clsSpec.left(3);
      QString clsData = w.sf('a') + classNo;
      // The spec's text after the tag goes in whole for 686, otherwise only its first character:
      // spec "6904" and class "TP3" give "$aTP3$v4". An 050 takes the book number instead.
      if (cn && clsTag == QLatin1String("686"))
        clsData += w.sf('2') + clsSpec.mid(3);
      else if (cn)
        clsData += w.sf('v') + clsSpec.mid(3, 1);
      else if (clsTag != QLatin1String("050"))
        clsData += w.sf('2') + clsSpec.mid(3, 1);
      else if (!bookNo.isEmpty())
        clsData += w.sf('b') + bookNo;
      if (!w.hasFirstA(clsTag, classNo)) w.insert(clsTag, QStringLiteral("  "), clsData);
      // Collected even when the 690 was already in the grid, so headings can still be proposed for
      // it.
      if (clsTag == QLatin1String("690")) subjectSource += classNo + u'|';
    }
    previousClass = classNo;
  }

  if (cn && !w.hasTagBetween(QStringLiteral("600"), QStringLiteral("615")) && s.chooseSubjects) {
    QString chosen = s.chooseSubjects(subjectSource);
    while (!chosen.isEmpty()) {
      // The answer "|A|B" starts with a separator, so its first token is empty and is skipped.
      const QString heading = strPopToken(chosen, QStringLiteral("|"));
      if (!heading.isEmpty())
        w.insert(QStringLiteral("606"), QStringLiteral("  "), w.sf('a') + heading);
    }
  }

  const QString union14 = param14.value(1);
  if (!union14.isEmpty()) {
    // Without a union code in the parameter no stamp is written, even if the setting holds one.
    // With one, the two lengths are tried separately, so a record can get both the 910 and the
    // 920.
    const QString lib10 = codeOfLength(union14, s.strOtherLibCode, 10);
    if (!lib10.isEmpty()) {
      if (!w.hasTag(QStringLiteral("910")))
        w.insert(QStringLiteral("910"), QStringLiteral("  "),
                 w.sf('a') + lib10 + w.sf('b') + list.first().strCallNo + w.sf('n') + marcNo +
                     w.sf('z') + s.strIllMode);
      if (!w.hasTag(QStringLiteral("049")))
        w.insert(QStringLiteral("049"), QStringLiteral("  "), w.sf('c') + marcNo);
    }
    const QString lib6 = codeOfLength(union14, s.strOtherLibCode, 6);
    if (!lib6.isEmpty() && !w.hasTag(QStringLiteral("920")))
      w.insert(QStringLiteral("920"), QStringLiteral("  "),
               w.sf('a') + lib6 + w.sf('z') + s.strIllMode);
  }

  if (cn && !w.hasTag(QStringLiteral("801"))) {
    QString date = s.strServerDate;
    date.remove(u'-');
    w.insert(QStringLiteral("801"), QStringLiteral(" 0"),
             w.sf('a') + QStringLiteral("CN") + w.sf('b') + institution + w.sf('c') + date);
  }
  if (changed) *changed = w.changed;
  // Also the answer when every field was already there; only *changed tells the difference.
  return 0;
}

}  // namespace orvelt::editor
