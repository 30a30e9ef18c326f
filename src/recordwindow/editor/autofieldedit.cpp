// Fields the editor derives instead of the cataloguer typing them: F3 by the
// row's tag, the rule window's configured rules, the publisher from the
// ISBN, rotated subject headings, series linking fields, responsibility
// names checked against the authority index, and MeSH headings (F11).

#include <QPointer>

#include "authority/core/authsearch.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/ui/currentwindow.h"
#include "marc/isbn.h"
#include "marc/searchpath.h"
#include "recordwindow/editor/autofields.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

using namespace orvelt::editor;
namespace rw = orvelt::recordwindow;

namespace {

int intPyMode() {
  const QString key = QStringLiteral("PyMode");
  return orvelt::settings().contains(key) ? orvelt::settings().integer(key)
                                          : orvelt::settingDefault(key).toInt();
}

// An unknown format gets a static empty list, so callers can keep the reference and their loops
// simply run zero times.
const QVector<typAutoFieldRule> &rulesOf(int format) {
  static const QVector<typAutoFieldRule> none;
  return format >= 0 && format < int(g_arrAutoField.size()) ? g_arrAutoField[size_t(format)] : none;
}

// The format the rule window's list was made for (-1: not made yet). The
// window is one for the whole program and keeps its list between uses.
int g_intAutoFieldListFormat = -1;

// The rows the rule window lists: from row 0 up to the first without a target.
int intListedRules(int format) {
  // A rule behind the first empty target is not listed, even if it has a target itself.
  const QVector<typAutoFieldRule> &rules = rulesOf(format);
  int n = 0;
  while (n < rules.size() && !rules[n].strTarget.isEmpty()) ++n;
  return n;
}

}  // namespace

// The tag selects either a dedicated routine or, for any other tag, the rules whose source starts
// with it. Only the two ISBN routines receive the row hint; the others start from a reset grid
// cursor.
void frmMarcBrowse::subAutoFieldByTag(const QString &strTag, int intRowHint) {
  EditorGrid &g = editGrid();
  g.subResetGridCursor();
  const QVector<typAutoFieldRule> &rules = rulesOf(m_iMarcFormat);
  if (strTag == u"010") {
    subPublisherFromIsbn(intRowHint);
  } else if (strTag == u"020") {
    subPublisherFromIsbnUS(intRowHint);
  } else if (strTag == u"200") {
    subResponsibilityToNames();
  } else if (strTag == u"225") {
    // One 225 field may feed several linking fields, so the loop goes on after a match and runs
    // each rule with its own target and kind.
    for (int r = 0; r < rules.size(); ++r)
      if (rules[r].strSource.startsWith(QLatin1String("225")))
        subSeriesToLinkField(rules[r].strTarget, rules[r].strKind);
  } else if (strTag == u"606") {
    subRotateSubjectHeading();
  } else if (!strTag.isEmpty()) {
    for (int r = 0; r < rules.size(); ++r)
      if (rules[r].strSource.left(3) == strTag) subApplyAutoFieldRule(r);
  }
}

void frmMarcBrowse::MARC_EDIT_ShowAutoField() {
  if (m_iEditMode != 1) return;
  // Text still being typed in a cell is committed first, because the derived fields are built from
  // the grid.
  subCommitEditText();
  const int format = m_iMarcFormat;
  if (format < 0 || format >= int(g_arrAutoField.size())) return;
  QVector<typAutoFieldRule> &rules = g_arrAutoField[size_t(format)];
  const int listed = intListedRules(format);
  // Another format reloads the window: its list is made anew, nothing chosen.
  if (g_intAutoFieldListFormat != format) {
    g_intAutoFieldListFormat = format;
    for (int r = 0; r < listed; ++r) rules[r].intChosen = 0;
  }
  QStringList items;
  QVector<bool> chosen;
  for (int r = 0; r < listed; ++r) {
    items << rules[r].strSource + u' ' + rules[r].strKind + u' ' + rules[r].strTarget;
    chosen << (rules[r].intChosen != 0);
  }
  // The record window can be closed while the chooser is open. The guarded pointer is then null,
  // and no member may be touched after that.
  QPointer<frmMarcBrowse> self(this);
  const std::optional<QVector<bool>> answer =
      rw::recordWindowHooks().derivedWindows.chooseAutoFields(*this, format, items, chosen);
  if (!self) return;
  QVector<typAutoFieldRule> &now = g_arrAutoField[size_t(format)];
  // -1 marks a chosen rule and 0 one that is not. A cancelled window gives no answer, which sets
  // the listed rules to 0, so the loop below finds none of them to run. Rows missing from a short
  // answer count as not chosen.
  for (int r = 0; r < listed && r < now.size(); ++r)
    now[r].intChosen = answer && r < answer->size() && answer->at(r) ? -1 : 0;
  if (format > 1) return;  // authority records get no derived fields
  EditorGrid &g = editGrid();
  for (int r = 0; r < now.size(); ++r) {
    // A rule may open a window of its own, so this window has to be checked again before each
    // further rule.
    if (!self) return;
    const QVector<typAutoFieldRule> &cur = g_arrAutoField[size_t(format)];
    if (r >= cur.size() || cur[r].intChosen == 0) continue;
    // Copied, because its strings are passed on by reference while a rule's window may be open and
    // the shared table could change.
    const typAutoFieldRule rule = cur[r];
    g.subResetGridCursor();
    // In format 0 four sources have dedicated routines, in the other format only 020a; the
    // remaining sources go through the general rule by row number.
    if (format == 0) {
      if (rule.strSource == u"010a")
        subPublisherFromIsbn(0);
      else if (rule.strSource == u"020a")
        subPublisherFromIsbnUS(0);
      else if (rule.strSource == u"606a")
        subRotateSubjectHeading();
      else if (rule.strSource == u"225a")
        subSeriesToLinkField(rule.strTarget, rule.strKind);
      else
        subApplyAutoFieldRule(r);
    } else {
      if (rule.strSource == u"020a")
        subPublisherFromIsbnUS(0);
      else
        subApplyAutoFieldRule(r);
    }
  }
}

namespace {

// The publisher code of a hyphenated ISBN: group and publisher, without a
// leading 978 or 979; the whole text with fewer than two hyphens.
QString strPublisherCode(QString isbn) {
  if (isbn.startsWith(QLatin1String("978-")) || isbn.startsWith(QLatin1String("979-")))
    isbn = isbn.mid(4);
  // "978-7-302-12345-6" has become "7-302-12345-6" here: the hyphens are found at 1 and 5, and
  // left(5) gives "7-302".
  const qsizetype first = isbn.indexOf(u'-');
  const qsizetype second = first >= 0 ? isbn.indexOf(u'-', first + 1) : -1;
  return second >= 0 ? isbn.left(second) : isbn;
}

}  // namespace

// Finds the publisher of an ISBN in the press table and fills row with name, address, country code
// and area code, in that order. The callers pick by these positions. On false row is untouched, so
// callers must stop without writing fields.
bool frmMarcBrowse::blnLookUpPublisher(const QString &isbn, QStringList *row) {
  DbStatement st = DbStatement::sql(
      u"SELECT press_name, press_address, country_code, area_code FROM press WHERE press_code = ");
  st.text(strPublisherCode(isbn)).append(u" ORDER BY press_name, press_address");
  typSelectResult r;
  g_intDbRet = LIB_DB_Select(st, r);
  if (g_intDbRet < 0) return false;
  // An unknown publisher is reported to the user here; a failed query only leaves its code in
  // g_intDbRet.
  if (r.lngRecordCount <= 0) {
    intShowMsg(QStringLiteral("IBM004"));
    return false;
  }
  // The choice counts from 1, as the chooser returns it. A single row is taken without asking.
  int chosen = 1;
  if (r.lngRecordCount > 1) {
    QVector<QStringList> rows;
    for (int i = 0; i < r.lngRecordCount; ++i)
      rows << QStringList{r.text(0, i), r.text(1, i), r.text(2, i), r.text(3, i)};
    QPointer<frmMarcBrowse> self(this);
    chosen = rw::recordWindowHooks().derivedWindows.choosePublisher(*this, rows);
    // Cancel chooses no publisher: nothing is written.
    if (!self || chosen < 1 || chosen > r.lngRecordCount) return false;
  }
  const int i = chosen - 1;
  *row = {r.text(0, i), r.text(1, i), r.text(2, i), r.text(3, i)};
  return true;
}

void frmMarcBrowse::subPublisherFromIsbn(int intRowHint) {
  EditorGrid &g = editGrid();
  g.subResetGridCursor();
  if (intRowHint != 0) g.setGridCursorRow(intRowHint);
  QString isbn;
  for (int row = LeaderRow; row < g.rows(); ++row) {
    if (g.varGetGridTag(row) != QLatin1String("010")) continue;
    const QString d = g.strGetGridData(row);
    const QChar delim = g.displayDelimiter();
    const qsizetype a = d.indexOf(QString(delim) + u'a');
    // A first 010 without subfield a ends the whole look-up; later 010 fields are not tried.
    if (a < 0) return;
    const auto [start, length] = EditorGrid::selectSubFieldRange(d, int(a) + 1, delim);
    isbn = d.mid(start, length);
    if (isbn.trimmed().isEmpty()) return;
    // A number typed without hyphens is hyphenated in the field too, since the publisher code can
    // only be cut out at hyphens. The text before and after the value is kept.
    if (!isbn.contains(u'-')) {
      isbn = strHyphenateIsbnCN(isbn);
      const QString text = d.left(start) + isbn + d.mid(start + length);
      g.subSetGridData(row, text);
      vsfBM->setCurrentCell(row, ColData);
      // The cell is opened with the caret behind the new number and the number is then selected,
      // so the cataloguer sees what was changed. This happens before the look-up and stays even if
      // no publisher is found.
      if (subOpenCellEditor(row, ColData, start + int(isbn.size())))
        vsfBM->cellEdit()->setSelection(start, int(isbn.size()));
    }
    break;
  }
  QStringList press;
  if (!blnLookUpPublisher(isbn, &press)) return;
  // Address goes to 210a, name to 210c, country and area code to 102a and 102b. An existing
  // subfield is overwritten, not doubled.
  subSetGridSubField(g, m_iMarcFormat, QStringLiteral("210a"), press[1]);
  subSetGridSubField(g, m_iMarcFormat, QStringLiteral("210c"), press[0]);
  subSetGridSubField(g, m_iMarcFormat, QStringLiteral("102a"), press[2]);
  subSetGridSubField(g, m_iMarcFormat, QStringLiteral("102b"), press[3]);
  g.subAutoSizeDataCol();
}

// The counterpart for 020a: it fills only 264a and 264b, and the hyphenated number serves the
// look-up alone, the 020 field keeping its text as typed.
void frmMarcBrowse::subPublisherFromIsbnUS(int intRowHint) {
  EditorGrid &g = editGrid();
  g.subResetGridCursor();
  if (intRowHint != 0) g.setGridCursorRow(intRowHint);
  // The grid read starts at the grid cursor, which is why the cursor is reset and then moved to
  // the hinted row above.
  QString isbn = g.strGetGridSubField(QStringLiteral("020a"));
  if (isbn.trimmed().isEmpty()) return;
  if (!isbn.contains(u'-')) isbn = strHyphenateIsbn(isbn);
  QStringList press;
  if (!blnLookUpPublisher(isbn, &press)) return;
  subSetGridSubField(g, m_iMarcFormat, QStringLiteral("264a"), press[1]);
  subSetGridSubField(g, m_iMarcFormat, QStringLiteral("264b"), press[0]);
  g.subAutoSizeDataCol();
}

void frmMarcBrowse::subRotateSubjectHeading() {
  if (orvelt::editor::subRotateSubjectHeading(editGrid()) > 0) editGrid().subAutoSizeDataCol();
}

void frmMarcBrowse::subSeriesToLinkField(const QString &strTarget, const QString &strFlag) {
  EditorGrid &g = editGrid();
  if (orvelt::editor::subSeriesToLinkField(g, m_iMarcFormat, strTarget.trimmed().left(3), strFlag,
                                           intPyMode()) > 0)
    g.subAutoSizeDataCol();
}

void frmMarcBrowse::subApplyAutoFieldRule(int intRow) {
  EditorGrid &g = editGrid();
  g.subResetGridCursor();
  const QVector<typAutoFieldRule> &rules = rulesOf(m_iMarcFormat);
  if (intRow < 0 || intRow >= rules.size()) return;
  // A copy, so that the rule stays the same while the grid and the record are worked on.
  const typAutoFieldRule rule = rules[intRow];
  // The rule reads the record as the grid holds it, stamps included.
  if (intGridToRecord(m_typCurMarc, 0) < 0) return;
  // Only the first character of this parameter is used, as the place to cut values meant for 690
  // and 692.
  const QString separators = varGetSysPara(20).toString();
  if (intApplyAutoFieldRule(g, m_iMarcFormat, m_typCurMarc, rule, separators) > 0)
    g.subAutoSizeDataCol();
}

void frmMarcBrowse::subResponsibilityToNames() {
  EditorGrid &g = editGrid();
  // Collects the values of one subfield before any look-up starts. The look-ups insert fields and
  // open windows, which must not happen in the middle of a walk that depends on the grid cursor.
  // An empty value ends the walk.
  const auto statements = [&g](const QString &spec) {
    QStringList out;
    g.subResetGridCursor();
    for (;;) {
      const QString v = g.strGetGridSubField(spec);
      if (v.isEmpty()) break;
      out << v;
    }
    return out;
  };
  QPointer<frmMarcBrowse> self(this);
  // Statements in 200f give 701 fields, those in 200g give 702 fields. The window is checked
  // before each one, because the previous look-up may have seen it closed.
  for (const QString &s : statements(QStringLiteral("200f"))) {
    if (!self) return;
    subAuthorHeadingLookup(s, QStringLiteral("701"));
  }
  if (!self) return;
  for (const QString &s : statements(QStringLiteral("200g"))) {
    if (!self) return;
    subAuthorHeadingLookup(s, QStringLiteral("702"));
  }
}

// Splits one statement into names and handles each by itself: a name without authority hits
// becomes a field at once, a name with hits goes to the heading window. The role found at the end
// of the statement is used for all its names.
void frmMarcBrowse::subAuthorHeadingLookup(const QString &strStatement, const QString &strTag) {
  EditorGrid &g = editGrid();
  const typRespStatement st = respStatement(strStatement, g.displayDelimiter());
  QPointer<frmMarcBrowse> self(this);
  for (const typRespName &name : st.arrNames) {
    if (!self) return;
    // A name that yields no index key cannot be searched and is passed over without a field.
    if (name.strKey.isEmpty()) continue;
    QVector<orvelt::authority::typAuHit> hits;
    const int rc = orvelt::authority::intSearchAuthExact(name.strSearchForm, hits);
    // A look-up that failed is said; the name still goes in as built.
    if (rc < 0) LIB_ReportError();
    if (rc < 0 || hits.isEmpty()) {
      typMarcFieldEntry e;
      e.strTag = strTag;
      e.strInd = name.strInd;
      e.strData = name.strSubField + st.strRole;
      int after = 0;
      g.intInsertGridField(e, after);
      continue;
    }
    g_frmCurMarc = this;
    // Nothing is inserted here for a name with hits. The heading window gets the search form
    // together with the ready subfield, role and indicators.
    rw::recordWindowHooks().derivedWindows.authorHeading(*this, m_iMarcFormat, strTag,
                                                         name.strSearchForm, name.strSubField,
                                                         st.strRole, name.strInd);
  }
  if (self) g.subAutoSizeDataCol();
}

void frmMarcBrowse::subMeshHeading(const QString &strTag, int intRowHint) {
  (void)intRowHint;
  EditorGrid &g = editGrid();
  const QString type = m_typCurMarc.strMarcType;
  // The current heading is changed only when the tag is the subject tag of this record type, 606
  // for C and 650 for U; otherwise a new field is added.
  const bool change = (type == u"C" && strTag == u"606") || (type == u"U" && strTag == u"650");
  const int mode = type == u"C" ? 0 : 1;
  // Remembered before the window opens, so that the answer goes to the row it was asked for even
  // if the current row has moved.
  const int row = vsfBM->row();
  QString caption = QString::fromUtf8("新增MeSH主题词");
  QString subject;
  if (change) {
    g.subCommitEditText();
    caption = QString::fromUtf8("修改MeSH主题词");
    // Position 2 lies behind the first delimiter and code, so the first subfield's text is
    // selected and offered as the subject. If the editor does not open, the subject stays empty.
    if (subOpenCellEditor(row, ColData, 2)) {
      g.subSelectSubFieldText();
      if (orvelt::ui::OGridCellEdit *e = vsfBM->cellEdit()) subject = e->selectedText();
    }
  }
  QPointer<frmMarcBrowse> self(this);
  const QString result =
      rw::recordWindowHooks().derivedWindows.meshHeading(*this, mode, caption, subject);
  if (!self || result.isEmpty()) return;
  const QChar delim = g.displayDelimiter();
  const QString data = strMeshData(result, delim);
  if (!change) {
    typMarcFieldEntry e;
    e.strTag = type == u"C" ? QStringLiteral("606") : QStringLiteral("650");
    e.strInd = QStringLiteral("  ");
    e.strData = data;
    int after = 0;
    g.intInsertGridField(e, after);
  } else {
    // Rows may have been removed while the window was open, so the remembered row is checked
    // against the grid as it is now.
    if (row < FirstFieldRow || row >= g.rows()) return;
    QString rest = g.strGetGridData(row);
    // An editor still open on this row may hold text that the grid does not have yet, so its text
    // takes precedence.
    if (orvelt::ui::OGridCellEdit *e = vsfBM->cellEdit(); e && e->row() == row) rest = e->text();
    // With $ as delimiter, "$aOld$xPart$2s" loses each a and x and leaves "$2s"; the new "$aNew"
    // in front gives "$aNew$2s".
    rest = BM_strDelSubFieldInField(rest, QStringLiteral("a"), delim);
    rest = BM_strDelSubFieldInField(rest, QStringLiteral("x"), delim);
    const QString text = data + rest;
    // The open editor gets the new text as well as the grid, otherwise committing it later would
    // write the old heading back.
    if (orvelt::ui::OGridCellEdit *e = vsfBM->cellEdit(); e && e->row() == row) e->setText(text);
    g.subSetGridData(row, text);
  }
  g.subAutoSizeDataCol();
}
