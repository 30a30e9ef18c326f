#include "installation.h"

#include <QApplication>

#include "acquisition/open.h"
#include "aids/open.h"
#include "attachments/open.h"
#include "authority/open.h"
#include "batches/open.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/ui/unichar.h"
#include "exchange/open.h"
#include "extensions/frmlastupdating.h"
#include "extensions/frmnewsmanager.h"
#include "extensions/infocentre.h"
#include "extensions/open.h"
#include "holdings/callno/open.h"
#include "holdings/copyframes.h"
#include "holdings/open.h"
#include "marc/holdings906.h"
#include "options/open.h"
#include "platform/ui/windowrules.h"
#include "printing/open.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/open.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"
#include "recordwindow/recovery.h"
#include "remote/core/z39config.h"
#include "remote/open.h"
#include "reports/open.h"
#include "search/open.h"
#include "shell/frmbmlogo.h"
#include "shell/sessionend.h"
#include "shell/shellneighbours.h"
#include "shell/startup.h"
#include "statistics/frmmarcindate.h"
#include "statistics/open.h"
#include "workspace/open.h"

namespace orvelt {

void installProgramServices() {
  setBeepHandler([] { QApplication::beep(); });
  setRestorePointerHandler([] {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  });
  shell::neighbours().relogin = [](const QString &status) { frmBMLogo::runTimerRelogin(status); };
  shell::neighbours().openClassManager = callno::openClassManager;
  shell::neighbours().openPressList = options::openPressList;
  shell::neighbours().openStatJob = statistics::openStatJob;
  shell::neighbours().openMarcInDate = [] { statistics::openMarcInDate(); };
  statistics::accessionHooks().openRecords = [](const ui::RecordWindowRequest &request) {
    recordwindow::openRecordWindow(request);
  };
  recordwindow::recordWindowHooks().printWorkList = [](frmMarcBrowse &w,
                                                       const recordwindow::WorkListRequest &r) {
    if (r.grid)
      statistics::printWorkSheet(&w, r.lblHeader, *r.grid, r.intFirstRow, r.intFirstCol,
                                 r.intLastRow, r.intLastCol, r.strTitle, r.strSubTitle,
                                 r.strDocName, r.strCancelText, r.intEditMode);
    return QString();
  };
  shell::neighbours().openLogSearch = statistics::openLogSearch;
  shell::neighbours().openLogStat = statistics::openLogStat;
  shell::neighbours().showOptions = options::openOptions;
  shell::neighbours().openMarcFieldSet = options::openMarcFieldSet;
  shell::neighbours().openSimpleBm = options::openSimpleBm;
  shell::neighbours().chooseTemplateFile = options::chooseTemplateFile;
  options::installOptionsWindows();
  authority::installAuthorityWindows();
  shell::neighbours().openSubjectManager = [] { authority::openSubjectManager(); };
  workspace::installWorkSpaceWindows();
  shell::neighbours().openWorkSpace = [] { workspace::openWorkSpace(); };
  shell::neighbours().openLocationSortWkr = [](int operType) {
    batches::openLocationSortWkr(operType);
  };
  shell::neighbours().openChildWindow = [](const QString &window, const QString &caption) {
    if (window == QLatin1String("frmTransferDoc")) batches::openTransferDoc(caption);
    else if (window == QLatin1String("frmMoveBatch")) batches::openMoveBatch();
    else if (window == QLatin1String("frmExportTransfer")) batches::openExportTransfer();
    else if (window == QLatin1String("frmMissingProp")) batches::openMissingProp();
    else if (window == QLatin1String("frmClsMaxIO")) callno::openClassSerialIo();
    else shell::subWindowNotBuilt(caption, window);
  };
  shell::neighbours().openAttachmentList = [] { attachments::openAttachmentList(); };
  holdings::copyDialogHooks().openAttachment = attachments::showAttachment;
  recordwindow::recordWindowHooks().derivedWindows.attachmentWindow =
      [](frmMarcBrowse &window, const QString &moveBatch, const QString &marcRecNo) {
        attachments::showAttachment(&window, marcRecNo, moveBatch);
      };
  recordwindow::recordWindowHooks().showCover = [](frmMarcBrowse &window, const QString &isbns) {
    attachments::showCover(&window, isbns);
  };
  shell::neighbours().openUtf8MarcTrans = [] { exchange::openUtf8MarcTrans(); };
  recordwindow::recordWindowHooks().convertUtf8File = [](const QString &file, const QString &kind) {
    exchange::openUtf8MarcTrans(file, kind);
  };
  shell::neighbours().openExtMarcTrans = [] { exchange::openExtMarcTrans(); };
  shell::neighbours().openMarcOut = [] { exchange::openMarcOut(); };
  exchange::installExchangeWindows();
  shell::neighbours().showCardBaseParam = printing::showCardBaseParam;
  shell::neighbours().showCardFieldParam = printing::showCardFieldParam;
  shell::neighbours().showBookMarkDesign = printing::showBookMarkDesign;
  shell::neighbours().openPrintQueue = printing::showPrintQueue;
  printing::installPrintQueue();
  shell::startupNeighbours().loadComposeParam = printing::loadComposeParam;
  shell::startupNeighbours().loadAcqBaseData = acquisition::loadAcqBaseData;
  acquisition::installAcquisitionWindows();
  shell::neighbours().openAsordAutoIn = [] { acquisition::openAsordAutoIn(); };
  shell::neighbours().openCheckAuto = [] { acquisition::openCheckAuto(); };
  shell::neighbours().openRecordWindow = recordwindow::openRecordWindow;
  shell::neighbours().beginRecoverySession = recordwindow::subBeginRecoverySession;
  shell::neighbours().offerRecoveries = recordwindow::intOfferRecoveries;
  shell::neighbours().keepRecoveries = recordwindow::intKeepRecoveriesForNextStart;
  shell::installSessionEnd();
  search::searchWindowHooks().openRecordWindow = recordwindow::openRecordWindow;
  holdings::installHoldingsPanel();
  shell::neighbours().marcClipboard = recordwindow::marcClipboard;
  shell::neighbours().marcIsoText = recordwindow::marcIsoText;
  shell::neighbours().showBookSearch = search::subShowBookSearch;
  shell::neighbours().hasOpacFlagColumn = [] {
    g_blnHasOpacFlagCol = bHasOpacFlagColumn();
    return g_blnHasOpacFlagCol;
  };
  printing::installCardFontFallback();
  printing::installPdfFileAsker();
  ui::installWindowRules();
  reports::installGridReport();
  remote::installRemoteSources();
  shell::startupNeighbours().initZ3950 = [] { return intInitZ3950(); };
  shell::startupNeighbours().loadRunWindows = [] {
    remote::loadZ39AutoCond();
    printing::loadCommonArray();
  };
  shell::neighbours().openZ39AutoCond = remote::showZ39AutoCond;
  shell::neighbours().searchSetNames = [] {
    QStringList names;
    for (int i = 1; i < g_typSearchSet.size(); ++i) names << g_typSearchSet[i].strSetName;
    return names;
  };
  shell::neighbours().showCommonSearchSel = search::showCommonSearchSel;
  shell::neighbours().showCommonSearchBox = [](int setId) { search::showCommonSearchBox(setId); };
  recordwindow::recordWindowHooks().commonSearch = [](frmMarcBrowse &window, int setId) {
    search::showCommonSearchBox(setId, &window);
  };
  shell::neighbours().showPaperSearch = [] { remote::showPaperSearch(); };
  shell::neighbours().openInternetBrowser = [](const QString &address) {
    remote::showInternetBrowser(address);
  };
  shell::neighbours().dataCentreSearch = remote::subDataCentreSearch;
  shell::neighbours().openNetSearch = [] { remote::showNetSearch(); };
  shell::loginWindowHooks().showLicence = extensions::showLicenceViewer;
  shell::loginWindowHooks().showLastUpdating = extensions::showLastUpdating;
  shell::neighbours().openAddinManager = extensions::openAddinManager;
  shell::neighbours().openThemeManager = extensions::openThemeManager;
  shell::neighbours().applyTheme = extensions::applyThemeToOpenWindows;
  extensions::installWindowTracker();
  shell::neighbours().openNewsManager = extensions::openNewsManager;
  shell::neighbours().runUpdater = [](const QString &module, QWidget *owner) {
    extensions::subRunUpdater(module, owner, g_strWorkerNo, shell::neighbours().workerPassword());
  };
  ui::setUniCharDialog(aids::showUniChar);
  shell::neighbours().showShortWord = aids::showShortWord;
  shell::neighbours().inputBox = aids::inputBox;
  shell::neighbours().subShowFindText = aids::subShowFindText;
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
  recordwindow::recordWindowHooks().showBookMark = [](frmMarcBrowse &window, int mode) {
    printing::SpineLabelSource source;
    source.arrLabelText = g_arrLabelText;
    printing::showBookMark(short(mode), std::move(source), &window);
  };
}

}  // namespace orvelt
