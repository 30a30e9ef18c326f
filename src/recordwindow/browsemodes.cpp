// Browsing and editing: opening the editor on the shown record, the caption
// that names where the shown record comes from, editing listed records in
// windows of their own (load mode 3) that hand their saves back, and a copy
// of the shown record as a new one.

#include "common/messages.h"
#include "common/ui/mainwindowservices.h"
#include "common/windowglobals.h"
#include "marc/displayitem.h"
#include "marc/recordbuffer.h"
#include "recordwindow/browserules.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/open.h"
#include "recordwindow/recordwindowhooks.h"

#include <QSet>

namespace rw = orvelt::recordwindow;

namespace {

bool blank(const QString &data) {
  for (QChar c : data)
    if (c != u' ') return false;
  return true;
}

}  // namespace

void frmMarcBrowse::MARC_BROWSE_Edit() {
  if (m_iCurMarc < 0 || m_iCurMarc >= m_iMarcTotalNum || m_iCurMarc >= m_arrMarc.size()) return;
  tbBrowseWindow->hide();
  tbEditWindow->show();
  if (auto *b = tbEditWindow->button(QStringLiteral("SimpleBM"))) b->setValue(0);
  lsvCheckInfo->hide();
  m_iEditMode = 1;
  blnMARCPaste = false;
  typMarcRecord &record = m_arrMarc[m_iCurMarc];
  subRecordToGrid(record);
  intRecordInfoLine(record);
  subSetEditToolState(QString(), true);
  subSetGridColors();
  // An audited record is saved again only by the audit save.
  subSetEditToolState(QStringLiteral("Save"), record.strUseFlag != QLatin1String("4"));
  subSetEditToolState(QStringLiteral("Audit"), true);
  m_bModified = false;
  if (auto *upload = tbEditWindow->button(QStringLiteral("Upload"))) {
    const QString type = m_typCurMarc.strMarcType;
    upload->setVisible(type != QLatin1String("c") && type != QLatin1String("u"));
    upload->setEnabled(m_typCurMarc.intKind == MarcKindBiblio && !m_bCurUnread && !m_bUploading);
  }
}

void frmMarcBrowse::MARC_Edit_ShowSrc() {
  QString source;
  if (m_iLoadMode == 1) {
    // The row whose number the box holds; a record of the database is local.
    const int row = rw::intPointerValue(txtPointer->text());
    if (row >= 1 && row < spdMarcLine->rows()) {
      source = spdMarcLine->textMatrix(row, 1) + spdMarcLine->textMatrix(row, 2);
      const int position = spdMarcLine->textMatrix(row, listIndexCol()).toInt();
      if (position >= 1 && position <= m_arrMarc.size()) {
        const int kind = m_arrMarc[position - 1].intKind;
        if (kind == MarcKindBiblio || kind == MarcKindAuthority) source = QString::fromUtf8("本地");
      }
    }
  }
  setWindowTitle(
      rw::strSourceCaption(m_iLoadMode, m_iEditMode, m_strBrowseCaption, source, windowTitle()));
}

bool frmMarcBrowse::blnFetchDataCentreEntry(int index) {
  if (!blnIsDataCentreEntry(m_arrMarc[index]) || !blank(m_arrMarc[index].strData)) return true;
  txtPointer->setText(QString::number(index + 1));
  QPointer<frmMarcBrowse> self(this);
  const int got = rw::recordWindowHooks().downloadDataCentreMarc(*this, index);
  if (!self || m_bClosing) return false;
  // Nothing came: there is no record to edit.
  return got == 0 && index < m_arrMarc.size() && !blank(m_arrMarc[index].strData);
}

void frmMarcBrowse::subOpenRecordInNewWindow(int row) {
  if (row < 1 || row >= spdMarcLine->rows()) return;
  const int position = spdMarcLine->textMatrix(row, listIndexCol()).toInt();
  if (position < 1 || position > m_iMarcTotalNum || position > m_arrMarc.size()) return;
  const int index = position - 1;
  if (!blnFetchDataCentreEntry(index)) return;
  g_typMarcBuf = m_arrMarc[index];

  orvelt::ui::RecordWindowRequest request;
  request.title =
      rw::strChildEditTitle(g_typMarcBuf.intKind, m_iLoadMode, spdMarcLine->textMatrix(row, 1));
  request.loadMode = 3;
  request.kind = g_typMarcBuf.intKind;
  request.marcBuf = g_typMarcBuf;
  request.parent = this;
  request.parentNo = index;
  rw::openRecordWindow(request);
}

void frmMarcBrowse::subEditInNewWindows() {
  QPointer<frmMarcBrowse> self(this);
  if (m_iMarcShowMode == 0) {
    subOpenRecordInNewWindow(rw::intPointerValue(txtPointer->text()));
    return;
  }
  const QList<int> chosen = spdMarcLine->selectedRows();
  const QSet<int> selected(chosen.begin(), chosen.end());
  for (int row = 1; row < spdMarcLine->rows(); ++row) {
    if (orvelt::ui::mainWindowServices().blnMaxWindowsReached()) return;
    if (selected.contains(row)) subOpenRecordInNewWindow(row);
    if (!self || m_bClosing) return;
  }
}

void frmMarcBrowse::subCopyAsNewInNewWindow() {
  // The shown row's entry, by its hidden number: the list may be sorted.
  const int row = rw::intPointerValue(txtPointer->text());
  if (row < 1 || row >= spdMarcLine->rows()) return;
  const int position = spdMarcLine->textMatrix(row, listIndexCol()).toInt();
  if (position < 1 || position > m_iMarcTotalNum || position > m_arrMarc.size()) return;
  const int index = position - 1;
  if (!blnFetchDataCentreEntry(index)) return;
  g_typMarcBuf = m_arrMarc[index];
  const typMarcRecord blankHead;
  g_typMarcBuf.strCataOper = blankHead.strCataOper;
  g_typMarcBuf.strCataDate = blankHead.strCataDate;
  g_typMarcBuf.strUseFlag = blankHead.strUseFlag;
  g_typMarcBuf.strMarcNo.clear();

  orvelt::ui::RecordWindowRequest request;
  request.title = QString::fromUtf8("复制新编");
  request.loadMode = 3;
  request.kind = g_typMarcBuf.intKind;
  request.marcBuf = g_typMarcBuf;
  rw::openRecordWindow(request);
}

void frmMarcBrowse::MARC_BROWSE_RefreshMe(int iNo) {
  if (m_bClosing || iNo < 0 || iNo >= m_iMarcTotalNum || iNo >= m_arrMarc.size()) return;
  subWriteDeferredListRows();
  m_arrMarc[iNo] = g_typMarcBuf;
  if (iNo == m_iCurMarc) {
    if (m_iEditMode != 0 && m_bModified) {
      // The edits here are not given up for the other window's save.
      intShowMsg(
          QString::fromUtf8("I本记录已在另一窗口中保存。本窗口中尚未保存的修改仍保留在编辑区，"
                            "保存它们将覆盖另一窗口保存的内容。"));
    } else {
      m_typCurMarc = m_arrMarc[iNo];
      m_iMarcFormat = intMarcFormat(m_typCurMarc);
      intRecordInfoLine(m_arrMarc[iNo]);
      subRecordToGrid(m_arrMarc[iNo]);
      subSetGridColors();
    }
  }
  subRewriteListRow(iNo);
}

void frmMarcBrowse::subRewriteListRow(int index) {
  // Rows not written yet would read the summary changed here.
  subWriteDeferredListRows();
  typMarcRecord &e = m_arrMarc[index];
  // A catalogue entry's row shows its summary row: it follows the record.
  if (e.intKind == MarcKindBiblio && !e.strMarcNo.isEmpty()) {
    typMarcListRow row;
    row.strMarcNo = e.strMarcNo;
    row.strDocType = e.strDocType;
    row.strUseFlag = e.strUseFlag;
    row.strMarcType = e.strMarcType;
    row.strLangCode = e.strLangCode;
    row.strCountryCode = e.strCountryCode;
    row.strCallNo = strGetDisplayItem(e, 4);
    row.strTitle = strGetDisplayItem(e, 0);
    row.strAuthor = strGetDisplayItem(e, 1);
    row.strPublisher = strGetDisplayItem(e, 3);
    row.strIsbn = strGetDisplayItem(e, 2);
    row.strPubYear = strGetDisplayItem(e, 8);
    const int h = intHitRow(e.strMarcNo);
    if (h >= 0)
      m_arrHitList[h] = row;
    else
      subAppendHitRow(row);
  }
  const int last = listIndexCol();
  const QString number = QString::number(index + 1);
  // The row that shows the entry, wherever a sort put it.
  for (int r = 1; r < spdMarcLine->rows(); ++r)
    if (spdMarcLine->textMatrix(r, last) == number) {
      subRefreshListRow(r, index);
      return;
    }
}
