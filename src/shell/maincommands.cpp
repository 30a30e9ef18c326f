// The main window's commands: the windows of other subsystems, the commands
// forwarded to the active record window, and the tools of the window itself
// (re-login, about, help, browser, chat, retrospective status, thesis
// search, the toolbar and status-bar switches).

#include <QApplication>
#include <QClipboard>
#include <QMdiSubWindow>

#include "common/db.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "common/ui/aidwindows.h"
#include "common/ui/businesswindows.h"
#include "common/ui/currentwindow.h"
#include "common/ui/extensionwindows.h"
#include "common/ui/optionsandprinting.h"
#include "common/ui/recordwindows.h"
#include "common/ui/remotewindows.h"
#include "common/ui/valuebox.h"
#include "marc/baseparam.h"
#include "marc/paperfieldmap.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "shell/desktop.h"
#include "shell/forwarding.h"
#include "shell/frmbmlogo.h"
#include "shell/frmmain.h"
#include "shell/logincheck.h"

namespace sh = orvelt::shell;

namespace {

// Judges the current session's worker and rights. The last argument asks for the refusal message,
// so handlers simply return on false.
bool right(const char *code) {
  return blnCheckRight(QString::fromLatin1(code), 0, true);
}

}  // namespace

// ---------------------------------------------------------------------------
// Common steps

bool frmMain::forward(const char *command, const QVariantList &arguments) {
  // Looks the record window up anew on each call, so the command reaches the one active at that
  // moment. There may be none; handlers that forward without testing leave that case to
  // blnCallCommand.
  return sh::blnCallCommand(sh::activeRecordWindow(m_mdi), command, arguments);
}

// Sends the command without an argument list, leaving the choice to the command's own default.
// Several "All" items use this where their "Sel" partner passes 1 to the same command.
bool frmMain::forwardDefault(const char *command) {
  return sh::blnCallCommandDefault(sh::activeRecordWindow(m_mdi), command);
}

// `window` is the name by which an open child is found. The caption is used only when a new window
// has to be opened; one that is already open is brought up with the title it has.
void frmMain::subOpenChild(const QString &caption, const QString &window) {
  if (sh::blnShowOpenChild(m_mdi, window)) return;
  orvelt::ui::businessWindows().openChildWindow(window, caption);
}

QLineEdit *frmMain::quickSearchBox() const {
  return txtQuickSearch;
}

QString frmMain::statusPanelText() const {
  return m_statusPanel->text();
}

// ---------------------------------------------------------------------------
// 文件

void frmMain::mnuFileMarcCamera_Click() {
  // The paste button is enabled only once a record window has reported that the copy worked; a
  // failed copy leaves the button as it was.
  if (forward("MARC_BROWSE_CopyMarcToClipboard"))
    setToolButtonEnabled(QStringLiteral("MarcPaste"), true);
}
void frmMain::mnuMarcEditPasteMarc_Click() {
  forward("MARC_EDIT_PasteMarc");
}
void frmMain::mnuUTF8MarcTrans_Click() {
  orvelt::ui::businessWindows().openUtf8MarcTrans();
}
void frmMain::mnuFileTransferDoc_Click() {
  // The bookmark printing command opens this same window under another title, and subOpenChild
  // does not retitle an open one, so the caption is set here first.
  if (QWidget *w = sh::childWindowNamed(m_mdi, QStringLiteral("frmTransferDoc")))
    w->setWindowTitle(QString::fromUtf8("交接批次"));
  subOpenChild(QString::fromUtf8("交接批次"), QStringLiteral("frmTransferDoc"));
}
void frmMain::mnuFileMoveBatch_Click() {
  subOpenChild(QString::fromUtf8("回溯批次"), QStringLiteral("frmMoveBatch"));
}
void frmMain::mnuFileCleanTransferDoc_Click() {
  // The right is tested before the window is looked for, so a refusal also keeps an already open
  // one from coming forward.
  if (!right("2019")) return;
  subOpenChild(QString::fromUtf8("整理交接单"), QStringLiteral("frmExportTransfer"));
}
void frmMain::mnuFileWorkSpace_Click() {
  orvelt::ui::businessWindows().openWorkSpace();
}
void frmMain::mnuViewArray_Click() {
  orvelt::ui::optionsAndPrinting().openPrintQueue();
}
void frmMain::mnuFileClassIO_Click() {
  subOpenChild(QString::fromUtf8("种次最大号表导入导出"), QStringLiteral("frmClsMaxIO"));
}
void frmMain::mnuFilePress_Click() {
  if (!right("2025")) return;
  orvelt::ui::optionsAndPrinting().openPressList();
}
void frmMain::mnuSubjectMan_Click() {
  orvelt::ui::businessWindows().openSubjectManager();
}
void frmMain::mnuCheckAuto_Click() {
  orvelt::ui::businessWindows().openCheckAuto();
}
void frmMain::mnuMissingProp_Click() {
  subOpenChild(QString::fromUtf8("财产号缺号查询"), QStringLiteral("frmMissingProp"));
}
void frmMain::mnuAttachmentList_Click() {
  orvelt::ui::businessWindows().openAttachmentList();
}
void frmMain::mnuFileMarcTrans_Click() {
  orvelt::ui::businessWindows().openExtMarcTrans();
}
void frmMain::mnuFileAsordIn_Click() {
  orvelt::ui::businessWindows().openAsordAutoIn();
}
void frmMain::mnuMarcOut_Click() {
  orvelt::ui::businessWindows().openMarcOut();
}
void frmMain::mnuFileNetSearch_Click() {
  orvelt::ui::remoteWindows().openNetSearch();
}

// ---------------------------------------------------------------------------
// MARC窗口: every command goes to the active record window.

void frmMain::mnuMarcBrowseSearchAgain_Click() {
  forward("MARC_BROWSE_SearchAgain");
}
void frmMain::mnuMarcBrowseFindSame_Click() {
  // The same command serves this item with 0 and the Asord search below with 1.
  forward("MARC_BROWSE_FindSame", {0});
}
void frmMain::mnuMarcEditFindAsord_Click() {
  forward("MARC_BROWSE_FindSame", {1});
}
void frmMain::mnuMarcBrowseShowCard_Click() {
  // Fetched once, before any window is closed. Closing the card window can change which child is
  // active, and a second lookup could then send the command to another record window or to none.
  QWidget *record = sh::activeRecordWindow(m_mdi);
  if (!record) return;
  // The card window shows the card of the record it was opened on.
  for (QWidget *w : QApplication::allWidgets())
    if (w->objectName() == QLatin1String("frmCardDesign") && w->isWindow()) w->close();
  // The loop above closes a card window that stands on its own. One inside the MDI area is wrapped
  // in a QMdiSubWindow, and that frame is what has to be closed, or an empty frame could stay
  // behind.
  if (QWidget *card = sh::childWindowNamed(m_mdi, QStringLiteral("frmCardDesign")))
    if (auto *sub = qobject_cast<QMdiSubWindow *>(card->parentWidget())) sub->close();
  sh::blnCallCommand(record, "MARC_BROWSE_ShowCard");
}
void frmMain::mnuMarcBrowsePrintBookMark_Click() {
  forward("MARC_BROWSE_PrintBookMark");
}
void frmMain::mnuMarcBrowseAddFile_Click() {
  forward("MARC_BROWSE_strAddMarcFile");
}
void frmMain::mnuMarcSaveToFile_Click() {
  forward("MarcSaveToFile");
}
void frmMain::mnuMarcEditSaveTemplate_Click() {
  forward("MARC_EDIT_iSaveTemplate");
}
void frmMain::mnuMarcBrowsePrintCardsAll_Click() {
  QWidget *record = sh::activeRecordWindow(m_mdi);
  // Without a record window the question is not asked at all; the answer 2 cancels. The window is
  // held from before the question, so the cards come from the one that was active when the command
  // was chosen.
  if (!record || intShowMsg(QStringLiteral("QCM005")) == 2) return;
  sh::blnCallCommandDefault(record, "MARC_BROWSE_PrintCards");
}
void frmMain::mnuMarcBrowsePrintCardsSel_Click() {
  QWidget *record = sh::activeRecordWindow(m_mdi);
  if (!record || intShowMsg(QStringLiteral("QCM005")) == 2) return;
  // Differs from the command above only in the argument 1, which stands for the selection instead
  // of the default.
  sh::blnCallCommand(record, "MARC_BROWSE_PrintCards", {1});
}
void frmMain::mnuMarcBrowseSaveAll_Click() {
  forwardDefault("MARC_BROWSE_SaveMarcFile");
}
void frmMain::mnuMarcBrowseSaveSel_Click() {
  forward("MARC_BROWSE_SaveMarcFile", {1});
}
void frmMain::mnuMarcBrowseSaveISBNAll_Click() {
  forwardDefault("MARC_BROWSE_SaveISBN");
}
void frmMain::mnuMarcBrowseSaveISBNSel_Click() {
  forward("MARC_BROWSE_SaveISBN", {1});
}
void frmMain::mnuMarcBrowseAddWorkSpaceAll_Click() {
  // Passes 0 explicitly, unlike the other "All" commands, which leave the argument out through
  // forwardDefault.
  forward("MARC_BROWSE_AddWorkSpace", {0});
}
void frmMain::mnuMarcBrowseAddWorkSpaceSel_Click() {
  forward("MARC_BROWSE_AddWorkSpace", {1});
}
void frmMain::mnuMarcBrowseAddWorkSpaceOne_Click() {
  // A command of its own, so the 1 here is not the selection switch of AddWorkSpace.
  forward("MARC_BROWSE_AddOneToWorkSpace", {1});
}
void frmMain::mnuMarcEditWorkList_Click() {
  forward("MARC_EDIT_PrintWorkList");
}
void frmMain::mnuMarcEditGotoField_Click() {
  forward("MARC_EDIT_GotoField");
}
void frmMain::mnuMarcEditSelField_Click() {
  forward("MARC_EDIT_Select");
}
void frmMain::mnuMarcEditInsertField_Click() {
  forward("MARC_EDIT_InsertFieldBlank");
}
void frmMain::mnuMarcEditDeleteField_Click() {
  forwardDefault("MARC_EDIT_DeleteFields");
}
void frmMain::mnuMarcEditSortField_Click() {
  forward("MARC_EDIT_Sort");
}
void frmMain::mnuMarcEditCheckMarc_Click() {
  forwardDefault("MARC_EDIT_bCheck");
}
void frmMain::mnuMarcEditCrit_Click() {
  forward("MARC_EDIT_ShowAuth");
}
void frmMain::mnuMarcEditSave_Click() {
  forward("subSave");
}
void frmMain::mnuMarcEditAuditSave_Click() {
  // Stays invalid unless the command fills it in. g_intDbRet is then left at its earlier value, so
  // it is not proof that an audit save took place.
  QVariant answer;
  sh::blnCallCommand(sh::activeRecordWindow(m_mdi), "iSaveAudit", {}, &answer);
  if (answer.isValid() && answer.canConvert<int>()) g_intDbRet = answer.toInt();
}

// ---------------------------------------------------------------------------
// 网络功能, 统计

void frmMain::mnuInternetStartZ3950_Click() {
  // Once the window limit is reached, the command ends before the search selection is offered.
  if (blnMaxWindowsReached()) return;
  orvelt::ui::recordWindows().showCommonSearchSel(this);
}
void frmMain::mnuMarcClsTJ_Click() {}
void frmMain::mnuMarcIndate_Click() {
  orvelt::ui::businessWindows().openMarcInDate();
}
void frmMain::mnuStatJob_Click() {
  orvelt::ui::businessWindows().openStatJob(this, QStringLiteral("2%"));
}
void frmMain::mnuLogSearch_Click() {
  orvelt::ui::businessWindows().openLogSearch(this, QStringLiteral("1"));
}
void frmMain::mnuLogStat_Click() {
  orvelt::ui::businessWindows().openLogStat(this, QStringLiteral("1"));
}

// ---------------------------------------------------------------------------
// 编辑

void frmMain::mnuEditUndo_Click() {
  forward("Undo");
}
void frmMain::mnuEditCut_Click() {
  forward("MARC_EDIT_iCutClipBoard");
}
void frmMain::mnuEditCopy_Click() {
  forward("MARC_EDIT_iCopyClipboard");
}
void frmMain::mnuEditPaste_Click() {
  forward("MARC_EDIT_iPasteClipboard", {0});
}
void frmMain::mnuSelectAll_Click() {
  forward("SelectAll");
}
void frmMain::mnuDeselectAll_Click() {
  forward("DeselectAll");
}
void frmMain::mnuEditShortWord_Click() {
  // The phrase editor inserts into the window active now, or into none.
  g_frmCurMarc = sh::activeChildWindow(m_mdi);
  orvelt::ui::aidWindows().showShortWord(this);
}
void frmMain::mnuFindText_Click() {
  // The find dialog follows this window's active child window.
  orvelt::ui::aidWindows().subShowFindText(this);
}

// ---------------------------------------------------------------------------
// 系统选项

void frmMain::mnuViewOptions_Click() {
  orvelt::ui::optionsAndPrinting().showOptions(this);
}
void frmMain::mnuZ39AutoCond_Click() {
  // Does the same as subOpenChild, but a new window comes from remoteWindows() instead of
  // businessWindows(), so that helper cannot be used.
  if (sh::blnShowOpenChild(m_mdi, QStringLiteral("frmZ39AutoCond"))) return;
  orvelt::ui::remoteWindows().openZ39AutoCond();
}
void frmMain::mnuMARCFieldSet_Click() {
  orvelt::ui::optionsAndPrinting().openMarcFieldSet();
}
void frmMain::mnuSMFieldSet_Click() {
  orvelt::ui::optionsAndPrinting().openSimpleBm();
}
void frmMain::mnuLocationSort_Click() {
  // Cataloguing's order; an open window only comes forward.
  orvelt::ui::businessWindows().openLocationSortWkr(1);
}

// ---------------------------------------------------------------------------
// Commands of the hidden standard menu

void frmMain::mnuFileBookMarkDesign_Click() {
  if (!right("2017")) return;
  orvelt::ui::optionsAndPrinting().showBookMarkDesign(this);
}
void frmMain::mnuFilePrintBookMark_Click() {
  // Comes before the retitling below, so a refused worker does not change the caption of a
  // transfer window that is already open.
  if (!right("2014")) return;
  // Counterpart of mnuFileTransferDoc_Click: both commands share frmTransferDoc, and whichever was
  // chosen last decides its title.
  if (QWidget *w = sh::childWindowNamed(m_mdi, QStringLiteral("frmTransferDoc")))
    w->setWindowTitle(QString::fromUtf8("按交接批次打印书标"));
  subOpenChild(QString::fromUtf8("按交接批次打印书标"), QStringLiteral("frmTransferDoc"));
}
void frmMain::mnuMarcBrowseAddMarc_Click() {
  forward("MARC_BROWSE_AddMarc");
}
void frmMain::mnuMarcBrowseAddBookMark_Click() {
  forward("MARC_BROWSE_AddBookMark");
}

// ---------------------------------------------------------------------------
// Re-login, help and tools

void frmMain::mnuLogin_Click() {
  // A login that was cancelled or refused leaves the panel with its old text.
  if (!sh::desktop().menuRelogin()) return;
  // Has to follow the re-login, because g_strWorkerNo names the new worker only after that. With
  // parameter 1 "Library" and worker 1001 the panel reads "Library - 1001".
  m_statusPanel->setText(varGetSysPara(1).toString() + QStringLiteral(" - ") + g_strWorkerNo);
}

void frmMain::mnuToolAddins_Click() {
  orvelt::ui::extensionWindows().openAddinManager(this);
}

void frmMain::mnuToolTheme_Click() {
  orvelt::ui::extensionWindows().openThemeManager(this);
}

void frmMain::mnuHelpAbout_Click() {
  auto *about = new frmBMLogo;
  // Qt::Window keeps the box a window of its own although it has a parent; without it the box
  // would be drawn inside the main window. The parent also owns it and deletes it at the latest
  // with itself. setParent hides a widget, so show() has to come after it.
  about->setParent(this, about->windowFlags() | Qt::Window);
  about->subSetMode(QStringLiteral("关于"));
  about->show();
}

namespace {

// Both help commands end here, under the main window's current title. The box only informs, so the
// answer is not used.
void showNoHelp(const QString &title) {
  orvelt::PromptRequest box;
  box.type = u'I';
  box.icon = orvelt::PromptIcon::Information;
  box.title = title;
  box.text = QString::fromUtf8("无法显示帮助目录，该工程没有相关联的帮助。");
  orvelt::prompter().ask(box);
}

}  // namespace

void frmMain::mnuHelpContents_Click() {
  showNoHelp(windowTitle());
}
void frmMain::mnuHelpSearch_Click() {
  showNoHelp(windowTitle());
}

void frmMain::mnuInternetStartBrowse_Click() {
  // The address as the browser window left it, read now.
  QString address = orvelt::getSetting(orvelt::settingsSection(), QStringLiteral("IEAddress"));
  // Three sources, the strongest last: system parameter 2 serves only when the setting is empty,
  // and text selected in the active record window replaces either of them.
  if (address.isEmpty()) address = varGetSysPara(2).toString();
  if (QWidget *record = sh::activeRecordWindow(m_mdi)) {
    // A record window without this property gives an invalid QVariant, whose text is empty, so the
    // address found above stands.
    const QString selected = record->property("m_strSelSubFieldContent").toString();
    if (!selected.isEmpty()) address = selected;
  }
  orvelt::ui::remoteWindows().openInternetBrowser(address);
}

void frmMain::mnuHelpChat_Click() {
  // The fallback path is joined without a separator, so the first element of g_arrPath has to end
  // with one.
  const QString program =
      orvelt::getSetting(QStringLiteral("Chat"), QStringLiteral("Program"),
                         g_arrPath.value(0) + QStringLiteral("Chat/orvelt-chat"));
  // The chat program expects the worker's stored password here; the line
  // is never written to a log.
  const QString xml = QStringLiteral("<PARAM><ID>") + g_strWorkerNo + QStringLiteral("</ID>") +
                      QStringLiteral("<PASSWORD>") + g_strWorkerPwd +
                      QStringLiteral("</PASSWORD>") + QStringLiteral("<MODULE>E</MODULE></PARAM>");
  // The XML travels as one element of the argument list, so blanks in it do not split it. The
  // return value is the error text, empty when the program started.
  const QString error = sh::desktop().startDetached(program, {xml});
  if (error.isEmpty()) return;
  orvelt::PromptRequest box;
  box.type = u'W';
  box.icon = orvelt::PromptIcon::Warning;
  box.title = QString::fromUtf8("提示");
  box.text = error;
  orvelt::prompter().ask(box);
}

void frmMain::mnuFileCreateItem_Click() {
  orvelt::ui::KeyedMenuItem *item = cmdBar->item(QStringLiteral("mnuFileCreateItem"));
  // Refusal leaves g_blnRetroMode alone, which is why it can serve as the source for restoring the
  // mark.
  if (!right("2020")) {
    // The menu flipped its mark as it was chosen: put it back.
    if (item) item->setChecked(g_blnRetroMode);
    return;
  }
  // The item has already flipped, so its mark is the new mode; if the item is not found, the mode
  // goes off. It is stored before forwarding so that a record window reading it during
  // CheckCreateItem sees the new value.
  g_blnRetroMode = item && item->isChecked();
  forward("CheckCreateItem");
}

void frmMain::mnuPaper_Click() {
  // A map with one entry or none counts as not configured; the message names the file to fill in,
  // with its folder.
  if (g_typPaperFieldMap.size() <= 1) {
    intShowMsg(QString::fromUtf8("E请先配置") + strBaseParamFolder() +
               QString::fromUtf8("Paper_CN.ini 文件"));
    return;
  }
  orvelt::ui::remoteWindows().showPaperSearch();
}

// One state each: the bar's visibility, which the menu item's mark follows.
void frmMain::mnuViewToolbar_Click() {
  // isHidden() tells whether the bar itself was hidden. isVisible() would also be false while the
  // main window is not shown, and the switch would then go the wrong way.
  const bool shown = !tbToolBar->isHidden();
  // The top panel holds the menu bar and the toolbar; its layout gives it
  // the height of what it shows, and the child windows' area follows.
  tbToolBar->setVisible(!shown);
  // The quick search's own row (a narrow window) goes and comes with it.
  if (m_quickRow && m_quickStrip)
    m_quickRow->setVisible(!shown && m_quickStrip->parentWidget() == m_quickRow);
  setMenuItemChecked(QStringLiteral("mnuViewToolbar"), !shown);
  // Lays the panel out at once instead of at the next event, so its height already fits when the
  // handler returns.
  if (pic->layout()) pic->layout()->activate();
}

void frmMain::mnuViewStatusBar_Click() {
  // The same switch as for the toolbar, again with isHidden(). The mark is set from the new state
  // and not flipped, so menu and bar cannot drift apart.
  const bool shown = !sbStatusBar->isHidden();
  sbStatusBar->setVisible(!shown);
  setMenuItemChecked(QStringLiteral("mnuViewStatusBar"), !shown);
}
