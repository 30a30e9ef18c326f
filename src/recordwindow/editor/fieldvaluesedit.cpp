// Values the copy dialogs, the search box and the attachment window take
// from the edited record, and subjects and class numbers written from each
// other (F12).

#include <QPointer>

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/windowglobals.h"
#include "recordwindow/editor/fieldvalues.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

using namespace orvelt::editor;
namespace rw = orvelt::recordwindow;

namespace {

// A stored setting goes before the default, and an empty result of either falls back to 中图法.
QString strClsName() {
  const QString key = QStringLiteral("BM_ClsName");
  const QString v = orvelt::settings().contains(key) ? orvelt::settings().text(key)
                                                     : orvelt::settingDefault(key).toString();
  return v.isEmpty() ? QString::fromUtf8("中图法") : v;
}

// The 690 $v of a class number found for a subject: the fourth character of
// the first item of the 中图法 scheme's marc_field.
QString strClcVolumeCode() {
  for (int i = 0; i < g_arrClsScheme.lngRecordCount; ++i) {
    if (g_arrClsScheme.text(1, i) != QString::fromUtf8("中图法")) continue;
    const QString field = g_arrClsScheme.text(2, i).trimmed();
    // The text up to the first comma is the first item, or the whole text when there is no comma.
    // "690a,093a" gives "690a" and from it "a"; an item shorter than four characters gives an
    // empty code.
    return field.left(int(field.indexOf(u',') >= 0 ? field.indexOf(u',') : field.size())).mid(3, 1);
  }
  return {};
}

}  // namespace

typAuthorNumberInputs frmMarcBrowse::strGetAuthorNumber() {
  // Rebuilds the window's record from the grid first, so this getter also changes m_typCurMarc.
  intGridToRecord(m_typCurMarc, 1);
  return authorNumberInputs(m_typCurMarc);
}

QString frmMarcBrowse::strGetClassNo() {
  // Reads the grid directly, so no record has to be rebuilt. System parameter 20 supplies the
  // separators put behind the number.
  return strClassNumber(editGrid(), m_typCurMarc.strMarcType, strClsName(),
                        varGetSysPara(20).toString());
}

QString frmMarcBrowse::strGetAttachmentText() {
  return strAttachmentNote(editGrid(), m_typCurMarc.strMarcType);
}

void frmMarcBrowse::subLinkSubjectClass(const QString &strTag, int unused) {
  (void)unused;
  const QString type = m_typCurMarc.strMarcType;
  if (type != u"C" && type != u"N") return;
  const bool classNo = strTag.startsWith(QLatin1String("69"));
  // Tags are compared as text: 69X means class number to subject, 600 to 615 subject to class
  // number, and any other tag does nothing.
  if (!classNo && !(strTag >= u"600" && strTag <= u"615")) return;
  EditorGrid &g = editGrid();
  // The typed text is committed before the subfield is selected, because the selection is what
  // gets looked up. With no open editor or nothing selected the method ends.
  g.subCommitEditText();
  g.subSelectSubFieldText();
  orvelt::ui::OGridCellEdit *e = vsfBM->cellEdit();
  const QString source = e ? e->selectedText() : QString();
  if (source.isEmpty()) return;
  // The window may be destroyed while the hook runs. The pointer is tested before any further use
  // of the window or of g, which refers to its grid.
  QPointer<frmMarcBrowse> self(this);
  const QString result =
      rw::recordWindowHooks().derivedWindows.subjectClass(*this, source, classNo ? 0 : 1);
  if (!self) return;
  const QChar delim = g.displayDelimiter();
  const QString volume = classNo ? QString() : strClcVolumeCode();
  bool added = false;
  // The hook returns its choices joined by "|"; "A|B" adds two fields, and an empty result adds
  // none.
  for (const QString &piece : result.split(u'|')) {
    if (piece.isEmpty()) continue;
    typMarcFieldEntry f;
    f.strInd = QStringLiteral("  ");
    if (classNo) {
      f.strTag = QStringLiteral("606");
      f.strData = QString(delim) + u'a' + piece;
    } else {
      f.strTag = QStringLiteral("690");
      // A piece "I247" with volume code "a" is written as $aI247$va, each $ standing for the
      // grid's display delimiter.
      f.strData = QString(delim) + u'a' + piece + delim + u'v' + volume;
    }
    int after = 0;
    g.intInsertGridField(f, after);
    added = true;
  }
  // The column is sized once, after all the inserts.
  if (added) g.subAutoSizeDataCol();
}

void frmMarcBrowse::MARC_BROWSE_GetSearchCond() {
  intGridToRecord(m_typCurMarc, 1);
  const QVector<QStringList> attributes = rw::recordWindowHooks().derivedWindows.z39Attributes();
  // The count leaves out the spare entry added below, so the value list is one longer than the
  // count.
  g_intSearchCondCount = int(attributes.size());
  g_arrSearchCondValue = searchCondValues(m_typCurMarc, attributes);
  g_arrSearchCondValue << QString();  // the spare entry
}

void frmMarcBrowse::subShowAttachments() {
  if (m_typCurMarc.intKind != MarcKindBiblio) return;
  // The location check runs only when system parameter 47 is "1".
  if (varGetSysPara(47).toString() == QLatin1String("1")) {
    // The copies of the listed record, as the holdings panel shows them.
    const QString listed = m_iCurMarc >= 0 && m_iCurMarc < m_arrMarc.size()
                               ? m_arrMarc[m_iCurMarc].strMarcNo
                               : m_typCurMarc.strMarcNo;
    DbStatement st =
        DbStatement::sql(u"SELECT DISTINCT dis_location FROM indi_acct WHERE marc_rec_no = ");
    st.text(listed);
    typSelectResult r;
    g_intDbRet = LIB_DB_Select(st, r);
    if (g_intDbRet < 0) {
      LIB_ReportError();
      return;
    }
    // One location that does not fit the user ends the call without a message; a record with no
    // copies passes.
    for (int i = 0; i < r.lngRecordCount; ++i)
      if (!blnFitUserLocation(r.text(0, i), 0)) return;
  }
  // The window opens only for a record whose accompanying-material note is filled in, as the grid
  // shows it now.
  if (strGetAttachmentText().isEmpty()) {
    intShowMsg(QString::fromUtf8("请著录MARC中的附件信息"));
    return;
  }
  DbStatement st =
      DbStatement::sql(u"SELECT DISTINCT move_batch FROM indi_acct WHERE marc_rec_no = ");
  st.text(m_typCurMarc.strMarcNo).append(u" ORDER BY move_batch");
  typSelectResult r;
  g_intDbRet = LIB_DB_Select(st, r);
  // A failed read is no empty list: the window is not opened on it.
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  // Empty batch numbers are left out and the query's order is kept. With no batch at all the
  // window still opens, with an empty list.
  QStringList batches;
  for (int i = 0; i < r.lngRecordCount; ++i)
    if (!r.text(0, i).isEmpty()) batches << r.text(0, i);
  rw::recordWindowHooks().derivedWindows.attachmentWindow(*this, batches.join(u'|'),
                                                          m_typCurMarc.strMarcNo);
}
