// The editor's field and record clipboards, shared by every record window:
// copying and cutting marked fields, pasting them in tag order, and pasting
// a whole record over the edited one while keeping its local fields.

#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/sitesettings.h"
#include "common/ui/mainwindowservices.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"

using namespace orvelt::editor;
namespace rw = orvelt::recordwindow;

namespace {

// The installation copies 099 with the other fields (Site.ini, off).
bool blnSiteCopies099() {
  const QString v = strSiteSetting(QStringLiteral("SiteCopyField099"), QStringLiteral("0"))
                        .trimmed()
                        .toLower();
  return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes") ||
         v == QLatin1String("on");
}

QString strKeptFields() {
  const QString key = QStringLiteral("Z3950SaveField");
  return orvelt::settings().contains(key) ? orvelt::settings().text(key)
                                          : orvelt::settingDefault(key).toString();
}

// Nothing was ever copied into the record clipboard.
bool blnRecordClipboardEmpty() {
  return g_typMarcClipboard.intFieldCount <= 0 && g_typMarcClipboard.strData.isEmpty();
}

}  // namespace

int frmMarcBrowse::MARC_EDIT_iCopyClipboard() {
  // The simple view's rows are prompts: none is a field to copy.
  if (blnRefuseInSimpleView()) return 0;
  EditorGrid &g = editGrid();
  const bool with099 = blnSiteCopies099();
  auto taken = [&](int r) {
    return g.blnIsGridRowMarked(r) && (with099 || g.varGetGridTag(r) != QLatin1String("099"));
  };
  QVector<typMarcFieldEntry> clip;
  for (int r = LeaderRow; r < g.rows(); ++r)
    if (taken(r)) clip.append({strFixedText(g.varGetGridTag(r), 3), g.varGetGridInd(r), g.strGetGridData(r)});
  const int n = int(clip.size());
  clip.append(typMarcFieldEntry());  // the spare entry
  g_arrFieldClip = std::move(clip);
  return n;
}

int frmMarcBrowse::MARC_EDIT_iCutClipBoard() {
  MARC_EDIT_iCopyClipboard();
  if (m_iEditMode != 1) return 0;
  EditorGrid &g = editGrid();
  g.MARC_EDIT_DeleteFields(QString());
  if (!g.undo().arrFields.isEmpty()) g.subRecordUndo(4);
  return 0;
}

int frmMarcBrowse::MARC_EDIT_iPasteClipboard(int iMode) {
  (void)iMode;
  EditorGrid &g = editGrid();
  g.subUnmarkGridRow(0);
  // Never copied: nothing to paste.
  if (g_arrFieldClip.isEmpty() || m_iEditMode != 1) return 0;
  const QVector<typMarcFieldEntry> clip = g_arrFieldClip;
  const int n = int(clip.size()) - 1;
  typUndoRecord &undo = g.undo();
  undo.clear();
  g.subSelectLeaderCell();
  for (int i = 0; i < n; ++i) {
    int after = 0;
    const int row = g.intInsertGridField(clip[i], after);
    if (row < 0) continue;
    g.subMarkGridRow(row);
    undo.arrFields.append(clip[i]);
    undo.arrRows.append(row);
  }
  if (!undo.arrFields.isEmpty()) g.subRecordUndo(5);
  if (auto *b = tbEditWindow->button(QStringLiteral("Delete"))) b->setEnabled(true);
  subArrangeLayout();
  return 0;
}

void frmMarcBrowse::MARC_EDIT_PasteMarc() {
  if (m_iEditMode != 1) return;
  if (blnRecordClipboardEmpty()) {
    intShowMsg(QString::fromUtf8("W还没有复制MARC记录，无法覆盖粘贴。"));
    return;
  }
  EditorGrid &g = editGrid();
  const QString kept = strKeptFields();
  if (!kept.isEmpty()) {
    for (int r = LeaderRow; r < g.rows(); ++r) {
      const QString tag = g.varGetGridTag(r);
      if (!tag.isEmpty() && kept.contains(tag)) g.subMarkGridRow(r);
    }
  }
  const int n = MARC_EDIT_iCopyClipboard();
  // The pasted record takes the edited record's place: its number, kind,
  // document type, status, cataloguer and date, and its OPAC flag, so that
  // a paste cannot publish a record kept from the OPAC.
  typMarcRecord pasted = g_typMarcClipboard;
  pasted.intKind = m_typCurMarc.intKind;
  pasted.strMarcNo = m_typCurMarc.strMarcNo;
  pasted.strDocType = m_typCurMarc.strDocType;
  pasted.strUseFlag = m_typCurMarc.strUseFlag;
  pasted.strCataOper = m_typCurMarc.strCataOper;
  pasted.strCataDate = m_typCurMarc.strCataDate;
  pasted.strOpacFlag = m_typCurMarc.strOpacFlag;
  m_typCurMarc = pasted;
  m_iMarcFormat = intMarcFormat(m_typCurMarc);
  intRecordInfoLine(m_typCurMarc);
  subRecordToGrid(m_typCurMarc);
  if (n > 0) MARC_EDIT_iPasteClipboard(0);
  blnMARCPaste = true;
  if (m_typCurMarc.strUseFlag == QLatin1String("4")) {
    subSetEditToolState(QStringLiteral("Audit"), true);
  } else {
    subSetEditToolState(QStringLiteral("Save"), true);
    subSetEditToolState(QStringLiteral("Audit"), true);
  }
}

void frmMarcBrowse::subPasteLinkedMarc() {
  QPointer<frmMarcBrowse> linked = g_frmZ39LinkWindow;
  if (!linked || linked->blnClosing()) return;
  if (linked->metaObject()->indexOfMethod("MARC_BROWSE_CopyMarcToClipboard()") < 0) {
    rw::subServiceNotBuilt(QString::fromUtf8("复制Z39.50关联检索窗口的MARC"));
    return;
  }
  QPointer<frmMarcBrowse> self(this);
  QMetaObject::invokeMethod(linked.data(), "MARC_BROWSE_CopyMarcToClipboard",
                            Qt::DirectConnection);
  if (!self) return;
  orvelt::ui::mainWindowServices().setToolButtonEnabled(QStringLiteral("MarcPaste"), true);
  MARC_EDIT_PasteMarc();
}
