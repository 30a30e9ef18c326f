// What the record window hands to other windows: the card of the shown
// record, the cards of listed records printed one after another, the
// editor grid as a work sheet, the values of the duplicate check, and the
// search that filled the window asked again.

#include <QPointer>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/settingsregistry.h"
#include "common/windowglobals.h"
#include "marc/findsame.h"
#include "marc/marcload.h"
#include "marc/searchpath.h"
#include "platform/prompter.h"
#include "platform/ui/printer.h"
#include "printing/core/cardtext.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

namespace rw = orvelt::recordwindow;

namespace {

bool isBibliographic(const QString &type) {
  return type == u"C" || type == u"U";
}

}  // namespace

frmMarcBrowse::CardShown frmMarcBrowse::subShowCardOfShown() {
  if (!isBibliographic(m_typCurMarc.strMarcType)) return CardShown::NotBibliographic;
  if (!blnCheckRight(QStringLiteral("2011"))) return CardShown::Refused;
  intGridToRecord(m_typCurMarc, 1);
  rw::CardWindowRequest r;
  r.record = m_typCurMarc;
  r.text = subBuildCardText(m_typCurMarc);
  r.m_strMarcNo = m_typCurMarc.strMarcNo;
  r.m_strDocTypeName = strDocTypeName(m_typCurMarc.strDocType);
  r.m_iMarcType = intMarcFormat(m_typCurMarc);
  rw::recordWindowHooks().showCard(*this, r);
  return CardShown::Shown;
}

void frmMarcBrowse::MARC_BROWSE_ShowCard() {
  subShowCardOfShown();
}

void frmMarcBrowse::MARC_BROWSE_PrintCards(int iMode) {
  if (m_iCurMarc < 0 || m_iCurMarc >= m_arrMarc.size()) return;
  if (!isBibliographic(m_arrMarc[m_iCurMarc].strMarcType)) return;
  if (!blnCheckRight(QStringLiteral("2013"))) return;
  if (iMode != 0 && iMode != 1) return;
  const QList<int> rows = listRowsOf(iMode);
  QPointer<frmMarcBrowse> self(this);
  // The card window's messages come once for the batch, not once a card;
  // on the PDF choice the batch's files are named once.
  orvelt::PromptScope messages(QStringLiteral("打印卡片"));
  orvelt::ui::PdfRun pdfFiles;
  for (int row : rows) {
    // The number box follows, so that the next move starts from the row shown.
    txtPointer->setText(QString::number(row));
    // The record with unsaved changes in this editor prints as the editor
    // holds it, as its preview shows it; any other catalogue record as it
    // is stored now (another window may have saved a copy's call number
    // into it since this one read it), or as listed when it cannot be read.
    const int entry = intRecordOfRow(row);
    const bool editedHere = m_iEditMode != 0 && entry == m_iCurMarc && m_bModified;
    if (!editedHere) {
      if (entry >= 0 && entry < m_arrMarc.size() && m_arrMarc[entry].intKind == MarcKindBiblio &&
          !m_arrMarc[entry].strMarcNo.isEmpty()) {
        int result = -1;
        typMarcRecord stored = GetMarcFromDB(m_arrMarc[entry].strMarcNo, &result);
        if (result == 0) {
          stored.intKind = MarcKindBiblio;
          m_arrMarc[entry] = std::move(stored);
        } else {
          LIB_DB_ClearError();
        }
      }
      subShowRecordAt(row);
      if (!self || m_bClosing) return;
    }
    // Only a card shown now is printed: the card window would otherwise
    // print the card of an earlier record again.
    const CardShown shown = subShowCardOfShown();
    if (shown == CardShown::Refused) return;
    if (shown != CardShown::Shown) continue;
    // A printer fault ends the batch: every later card would meet it too.
    const int printed = rw::recordWindowHooks().printShownCard(*this);
    if (!self || m_bClosing || printed < 0) return;
  }
}

void frmMarcBrowse::MARC_EDIT_PrintWorkList() {
  if (!blnCheckRight(QStringLiteral("2015"))) return;
  rw::WorkListRequest r;
  r.strTitle = varGetSysPara(1).toString() + QStringLiteral("编目工作单");
  r.strSubTitle = QStringLiteral("日期:") + varGetSysValue(1).toString() + QStringLiteral(" ") +
                  QStringLiteral("编目员:") + varGetSysValue(4).toString();
  r.lblHeader = txtMarcInfo->text();
  r.grid = vsfBM;
  r.intFirstRow = 1;
  r.intFirstCol = 0;
  r.intLastRow = vsfBM->rows() - 1;
  r.intLastCol = vsfBM->cols() - 1;
  r.strDocName = QStringLiteral("编目工作单");
  r.strCancelText = QStringLiteral("取消打印?");
  r.intEditMode = orvelt::settings().integer(QStringLiteral("EditMode"));
  const QString failure = rw::recordWindowHooks().printWorkList(*this, r);
  if (!failure.isEmpty()) intShowMsg(QStringLiteral("E") + failure);
}

void frmMarcBrowse::strGetFindSameValue() {
  intGridToRecord(m_typCurMarc, 1);
  g_arrDupStrategyUse = ::strGetFindSameValue(m_typCurMarc);
}

void frmMarcBrowse::MARC_BROWSE_FindSame(int iLibType) {
  strGetFindSameValue();
  rw::FindSameRequest r;
  // A catalogue record checked against the catalogue does not find itself;
  // any other check leaves no record out.
  if (m_typCurMarc.intKind == MarcKindBiblio && iLibType == 0) r.m_MarcNo = m_typCurMarc.strMarcNo;
  r.m_MarcLibType = iLibType;
  r.m_strDocType = m_typCurMarc.strDocType;
  rw::recordWindowHooks().findSame(*this, r);
}

void frmMarcBrowse::MARC_BROWSE_SearchAgain() {
  QPointer<frmMarcBrowse> self(this);
  if (m_iLoadMode == 0 || m_iLoadMode == 2) {
    g_varResultList = {};
    rw::recordWindowHooks().bookSearch(*this, 0);
    if (!self || m_bClosing) return;
    if (g_varResultList.intFieldCount <= 0 || g_varResultList.lngRecordCount <= 0) return;
    m_iLoadMode = 0;
    m_iMarcLibType = 0;
    InitForm();
    if (!self || m_bClosing) return;
    const auto *project = tbBrowseWindow->button(QStringLiteral("Project"));
    if (project && project->value() != 0) MARC_BROWSE_ShowProject(true);
  } else if (m_iLoadMode == 1) {
    rw::recordWindowHooks().commonSearch(*this, m_CommonSearchID);
  }
}
