/*
 * Joins the program's window folders to one another at start-up. The one function sets the
 * handlers of the message boxes, hands the ui layer an object for each group of windows, calls the
 * folders' own install functions, and fills hook structs with functions of other folders. The
 * lambdas capture nothing and run only when a window calls its hook, so what they use is looked up
 * at that moment. main calls it once the QApplication and the prompter stand and before Main, so
 * that windows opened from there on find their hooks filled.
 */
#include "installation.h"

#include <QApplication>

#include "acquisition/open.h"
#include "aids/open.h"
#include "aids/shellaidwindows.h"
#include "attachments/open.h"
#include "attachments/shellbusinesswindows.h"
#include "authority/open.h"
#include "batches/open.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/ui/aidwindows.h"
#include "common/ui/businesswindows.h"
#include "common/ui/extensionwindows.h"
#include "common/ui/optionsandprinting.h"
#include "common/ui/recordwindows.h"
#include "common/ui/remotewindows.h"
#include "common/ui/unichar.h"
#include "exchange/open.h"
#include "extensions/open.h"
#include "extensions/shellextensionwindows.h"
#include "holdings/copyframes.h"
#include "holdings/open.h"
#include "options/open.h"
#include "options/shelloptionsandprinting.h"
#include "platform/ui/windowrules.h"
#include "printing/open.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/open.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"
#include "recordwindow/recovery.h"
#include "recordwindow/shellrecordwindows.h"
#include "remote/open.h"
#include "remote/shellremotewindows.h"
#include "reports/open.h"
#include "search/open.h"
#include "shell/sessionend.h"
#include "statistics/frmmarcindate.h"
#include "statistics/open.h"
#include "workspace/open.h"

namespace orvelt {

void installProgramServices() {
  setBeepHandler([] { QApplication::beep(); });
  // Qt keeps override cursors on a stack and each restore takes one off. Two nested waits need two
  // passes, and a single restore would leave the outer wait pointer showing over the message box.
  setRestorePointerHandler([] {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  });
  // Each object is passed as a unique_ptr, so the ui layer becomes its owner and nothing here
  // keeps a pointer to it.
  ui::setRecordWindows(std::make_unique<recordwindow::ShellRecordWindows>());
  ui::setOptionsAndPrinting(std::make_unique<options::ShellOptionsAndPrinting>());
  ui::setRemoteWindows(std::make_unique<remote::ShellRemoteWindows>());
  ui::setExtensionWindows(std::make_unique<extensions::ShellExtensionWindows>());
  ui::setAidWindows(std::make_unique<aids::ShellAidWindows>());
  ui::setBusinessWindows(std::make_unique<attachments::ShellBusinessWindows>());
  statistics::accessionHooks().openRecords = [](const ui::RecordWindowRequest &request) {
    recordwindow::openRecordWindow(request);
  };
  // The request holds its grid as a pointer, which is tested before it is dereferenced. Without a
  // grid nothing is printed, and the hook answers with an empty string in both cases.
  recordwindow::recordWindowHooks().printWorkList = [](frmMarcBrowse &w,
                                                       const recordwindow::WorkListRequest &r) {
    if (r.grid)
      statistics::printWorkSheet(&w, r.lblHeader, *r.grid, r.intFirstRow, r.intFirstCol,
                                 r.intLastRow, r.intLastCol, r.strTitle, r.strSubTitle,
                                 r.strDocName, r.strCancelText, r.intEditMode);
    return QString();
  };
  options::installOptionsWindows();
  authority::installAuthorityWindows();
  workspace::installWorkSpaceWindows();
  holdings::copyDialogHooks().openAttachment = attachments::showAttachment;
  // The hook passes the batch before the record number, while showAttachment takes the record
  // number first. Both are QString, so the compiler would not notice a swap.
  recordwindow::recordWindowHooks().derivedWindows.attachmentWindow =
      [](frmMarcBrowse &window, const QString &moveBatch, const QString &marcRecNo) {
        attachments::showAttachment(&window, marcRecNo, moveBatch);
      };
  recordwindow::recordWindowHooks().showCover = [](frmMarcBrowse &window, const QString &isbns) {
    attachments::showCover(&window, isbns);
  };
  recordwindow::recordWindowHooks().convertUtf8File = [](const QString &file, const QString &kind) {
    exchange::openUtf8MarcTrans(file, kind);
  };
  exchange::installExchangeWindows();
  printing::installPrintQueue();
  acquisition::installAcquisitionWindows();
  shell::installSessionEnd();
  // The function itself fits this hook. The lambdas that receive a frmMarcBrowse are there to turn
  // its reference into the pointer the other folder takes.
  search::searchWindowHooks().openRecordWindow = recordwindow::openRecordWindow;
  holdings::installHoldingsPanel();
  printing::installCardFontFallback();
  printing::installPdfFileAsker();
  ui::installWindowRules();
  reports::installGridReport();
  remote::installRemoteSources();
  recordwindow::recordWindowHooks().commonSearch = [](frmMarcBrowse &window, int setId) {
    search::showCommonSearchBox(setId, &window);
  };
  extensions::installWindowTracker();
  ui::setUniCharDialog(aids::showUniChar);
  recordwindow::recordWindowHooks().choosePinyin =
      [](frmMarcBrowse &window, const QString &sentence, const QVector<PinyinOffer> &offers) {
        return aids::choosePinyin(&window, sentence, offers);
      };
  recordwindow::recordWindowHooks().editorAids.cnFixFieldInput =
      [](frmMarcBrowse &window, int type) { aids::cnFixFieldInput(&window, type); };
  recordwindow::recordWindowHooks().editorAids.usFixFieldInput =
      [](frmMarcBrowse &window, int type, int docType, const QString &recType) {
        aids::usFixFieldInput(&window, type, docType, recType);
      };
  // The source is filled from g_arrLabelText at each call, so the labels show the text as it
  // stands when the window asks, not as it was at start-up.
  recordwindow::recordWindowHooks().showBookMark = [](frmMarcBrowse &window, int mode) {
    printing::SpineLabelSource source;
    source.arrLabelText = g_arrLabelText;
    printing::showBookMark(short(mode), std::move(source), &window);
  };
}

}  // namespace orvelt
