/*
 * Turns a request into a shown frmMarcBrowse. Data goes two ways: the inputs of the load mode into
 * shared globals, the rest into the window's public variables. Both must be in place before the
 * window shows, because showing it can run its load. The two accessors below hand out what the
 * last copy left in the shared globals.
 */
#include "recordwindow/open.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "common/ui/mainwindowservices.h"
#include "common/windowglobals.h"
#include "marc/recordbuffer.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowglobals.h"

namespace orvelt::recordwindow {

QWidget *openRecordWindow(const orvelt::ui::RecordWindowRequest &request) {
  g_strMarcWinTitle = request.title;
  // Modes other than 0, 2 and 3 leave the shared inputs as they were.
  switch (request.loadMode) {
    case 0:
      g_varResultList = request.resultList;
      break;
    case 2:
      g_strMarcFileName = request.marcFileName;
      g_strMarcFileKind = request.marcFileKind;
      g_blnMarcFileUnicode = request.marcFileUnicode;
      g_intMarcFileCharset = request.marcFileCharset;
      break;
    case 3:
      g_typMarcBuf = request.marcBuf;
      break;
    default:
      break;
  }

  auto *w = new frmMarcBrowse;
  w->m_iLoadMode = request.loadMode;
  w->m_iMarcLibType = request.kind;
  // Null when the requesting window is gone or is not a frmMarcBrowse.
  w->m_Parent = qobject_cast<frmMarcBrowse *>(request.parent.data());
  w->m_iParentNo = request.parentNo;
  w->m_strHtml = request.html;
  w->m_CommonSearchID = request.commonSearchId;
  w->m_strMainSQL = request.mainSql;
  w->m_strAsordSQL = request.asordSql;
  w->m_strSearchAddr = request.searchAddr;
  w->m_strSearchAttr = request.searchAttr;
  w->m_strSearchAttrUnicode = request.searchAttrUnicode;
  w->m_strPropNo = request.propNo;
  w->m_strBarCode = request.barCode;
  w->m_iFormType = request.formType;
  w->m_strZ39Field = request.z39Field;
  w->m_strDocType = request.docType;
  w->setWindowTitle(request.title);

  // Showing or loading can close and destroy the window; this pointer then turns null where w
  // would dangle.
  QPointer<frmMarcBrowse> window(w);
  if (QMdiArea *area = orvelt::ui::mainWindowServices().mdiArea()) {
    QMdiSubWindow *sub = area->addSubWindow(w);
    sub->setWindowIcon(area->window()->windowIcon());
    sub->show();
  } else {
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  }
  // Loads here only if showing has not done so, so the load does not run twice.
  if (window && !window->blnLoaded()) window->Form_Load();
  if (!window || window->blnClosing()) return nullptr;
  return window;
}

// The caller gets the shared record itself, not a copy: writing through the pointer changes the
// clipboard.
typMarcRecord *marcClipboard() {
  return &g_typMarcClipboard;
}

QString marcIsoText() {
  return g_strMarcIsoBuf;
}

}  // namespace orvelt::recordwindow
