#pragma once
// The main window: the multiple-document window that hosts every record
// window and tool window, with the menu bar, the main toolbar, the status
// bar, the session timers and the public services other windows call.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QVariantList>

#include "common/ui/mainwindowservices.h"
#include "common/windowglobals.h"
#include "platform/ui/keyedbars.h"

namespace orvelt::search {
class ValueBox;
}

class frmMain;

// The program-wide reference to the main window; set by the login window
// before it initialises the window.
extern QPointer<frmMain> g_frmMainRef;

// Re-login after this many hours (system parameter 72), and the ticks counted.
extern double g_dblReLoginHours;
extern qint32 g_lngReLoginTicks;

// The copies table has the OPAC flag column.
extern bool g_blnOpacFlagColumn;

namespace orvelt::shell {

// "蔚柘文献信息服务系统Orvelt<major>.<minor> - <name>": the suite's window title.
QString suiteWindowTitle(const QString &displayName);
// The ticks after which the re-login falls due; 0 when re-login is off.
qint32 reLoginThreshold(double hours);
// Twips and pixels by the one rule of platform/ui/twips.h.
int twipsToPixels(double twips);
double pixelsToTwips(int pixels);

// Forwards an item chosen on a bar hosted for a record window to that window
// by member name (upload targets, audit-all, function keys).
void forwardHostedBarItem(QObject *recordWindow, const QString &key);

// What the login window runs after the first successful login: creates the
// main window, sets g_frmMainRef, initialises and shows it. Later logins
// (re-login) do not call it again.
frmMain *openMainWindowAfterLogin();

}  // namespace orvelt::shell

class frmMain : public QMainWindow, public orvelt::ui::MainWindowServices {
  Q_OBJECT
 public:
  explicit frmMain(QWidget *parent = nullptr);
  ~frmMain() override;

  // Called once by the login window after the first login, before it shows
  // the window.
  Q_INVOKABLE void pInitialize();

  // Public services of other windows; the window installs itself as the
  // main-window services while it lives.
  Q_INVOKABLE void SetStatusBar(const QString &strStatus) override;
  Q_INVOKABLE void SetStatus(short ID, const QString &strContent) override;
  Q_INVOKABLE QString GetHtml(const QString &strHtmlAddress) override;
  QMdiArea *mdiArea() const override { return m_mdi; }
  void addWindow(QObject *window) override;
  bool blnMaxWindowsReached() override;
  bool menuItemEnabled(const QString &key) const override;
  void setMenuItemEnabled(const QString &key, bool enabled) override;
  bool menuItemChecked(const QString &key) const override;
  void setMenuItemChecked(const QString &key, bool checked) override;
  bool toolButtonEnabled(const QString &key) const override;
  void setToolButtonEnabled(const QString &key, bool enabled) override;
  void setSearchSetButtons(const QStringList &names) override;
  Q_INVOKABLE void DoChannel();
  Q_INVOKABLE void DoTicker() {}

  // Dispatch of a chosen menu item and a pressed toolbar button.
  void cmdBar_ItemClick(const QString &key);
  void tbToolBar_ButtonClick(const QString &key);
  void tbBar_ItemClick(const QString &key);
  // Enter in the quick-search box.
  void txtQuickSearch_Enter();

  // The timers' events.
  void tmLink_Timer();
  void tmrReLogin_Timer();

  // Parts tests and the toolbar layout read.
  orvelt::ui::KeyedMenuBar *menuBarControl() const { return cmdBar; }
  orvelt::ui::KeyedToolBar *toolBarControl() const { return tbToolBar; }
  QTimer *linkTimer() const { return tmLink; }
  QTimer *reLoginTimer() const { return tmrReLogin; }
  int searchBlackWidth() const { return m_searchBlackWidth; }
  bool retroMode() const { return g_blnRetroMode; }
  QComboBox *quickSearchScope() const { return cboQuickSearch; }
  QLineEdit *quickSearchBox() const;
  QCheckBox *z39AutoSearchBox() const { return chkZ39AutoSearch; }
  QWidget *topPanel() const { return pic; }
  QString statusPanelText() const;

  // The quick search of the strip: the selected path and the text of the
  // box (-1 when nothing was searched, failed or was refused; otherwise the
  // hits), and the opening of its hits as the toolbar button runs it.
  short intQuickSearch();
  void subQuickSearchOpen();

  // Commands run by the dispatcher (the procedures named after the keys).
  Q_INVOKABLE void mnuFileExit_Click();
  Q_INVOKABLE void mnuViewToolbar_Click();
  Q_INVOKABLE void mnuViewStatusBar_Click();
  Q_INVOKABLE void mnuWindowCascade_Click();
  Q_INVOKABLE void mnuWindowTileHorizontal_Click();
  Q_INVOKABLE void mnuWindowTileVertical_Click();
  Q_INVOKABLE void mnuWindowArrangeIcons_Click();
  Q_INVOKABLE void mnuViewBookMark_Click() {}
  // Commands whose windows come later: each says so.
  Q_INVOKABLE void mnuFileDuplicate_Click();
  Q_INVOKABLE void mnuFileSpecBrowse_Click();
  Q_INVOKABLE void mnuFileMarcCamera_Click();
  Q_INVOKABLE void mnuMarcEditPasteMarc_Click();
  Q_INVOKABLE void mnuMarcEditPasteHtmlMarc_Click();
  Q_INVOKABLE void mnuFileMarcSearch_Click();
  Q_INVOKABLE void mnuFileMarcAUSearch_Click();
  Q_INVOKABLE void mnuOpenMarcFile_Click();
  Q_INVOKABLE void mnuPaper_Click();
  Q_INVOKABLE void mnuUTF8MarcTrans_Click();
  Q_INVOKABLE void mnuFileTransferDoc_Click();
  Q_INVOKABLE void mnuFileMoveBatch_Click();
  Q_INVOKABLE void mnuFileCleanTransferDoc_Click();
  Q_INVOKABLE void mnuFileWorkSpace_Click();
  Q_INVOKABLE void mnuViewArray_Click();
  Q_INVOKABLE void mnuMARCFieldSet_Click();
  Q_INVOKABLE void mnuSMFieldSet_Click();
  Q_INVOKABLE void mnuLocationSort_Click();
  Q_INVOKABLE void mnuFileClassMan_Click();
  Q_INVOKABLE void mnuFileClassIO_Click();
  Q_INVOKABLE void mnuFilePress_Click();
  Q_INVOKABLE void mnuSubjectMan_Click();
  Q_INVOKABLE void mnuMissingProp_Click();
  Q_INVOKABLE void mnuCheckAuto_Click();
  Q_INVOKABLE void mnuAttachmentList_Click();
  Q_INVOKABLE void mnuFileCreateItem_Click();
  Q_INVOKABLE void mnuFileNetSearch_Click();
  Q_INVOKABLE void mnuFileMarcTrans_Click();
  Q_INVOKABLE void mnuFileAsordIn_Click();
  Q_INVOKABLE void mnuMarcOut_Click();
  Q_INVOKABLE void mnuLogin_Click();
  Q_INVOKABLE void mnuMarcBrowseSearchAgain_Click();
  Q_INVOKABLE void mnuMarcBrowseFindSame_Click();
  Q_INVOKABLE void mnuMarcEditFindAsord_Click();
  Q_INVOKABLE void mnuMarcBrowseShowCard_Click();
  Q_INVOKABLE void mnuMarcBrowsePrintBookMark_Click();
  Q_INVOKABLE void mnuMarcBrowseAddFile_Click();
  Q_INVOKABLE void mnuMarcSaveToFile_Click();
  Q_INVOKABLE void mnuMarcEditSaveTemplate_Click();
  Q_INVOKABLE void mnuMarcBrowsePrintCardsAll_Click();
  Q_INVOKABLE void mnuMarcBrowsePrintCardsSel_Click();
  Q_INVOKABLE void mnuMarcBrowsePrintBookMarksAll_Click();
  Q_INVOKABLE void mnuMarcBrowsePrintBookMarksSelect_Click();
  Q_INVOKABLE void mnuMarcBrowseSaveAll_Click();
  Q_INVOKABLE void mnuMarcBrowseSaveSel_Click();
  Q_INVOKABLE void mnuMarcBrowseSaveISBNAll_Click();
  Q_INVOKABLE void mnuMarcBrowseSaveISBNSel_Click();
  Q_INVOKABLE void mnuMarcBrowseAddWorkSpaceAll_Click();
  Q_INVOKABLE void mnuMarcBrowseAddWorkSpaceSel_Click();
  Q_INVOKABLE void mnuMarcBrowseAddWorkSpaceOne_Click();
  Q_INVOKABLE void mnuMarcEditWorkList_Click();
  Q_INVOKABLE void mnuMarcEditGotoField_Click();
  Q_INVOKABLE void mnuMarcEditSelField_Click();
  Q_INVOKABLE void mnuMarcEditInsertField_Click();
  Q_INVOKABLE void mnuMarcEditDeleteField_Click();
  Q_INVOKABLE void mnuMarcEditSortField_Click();
  Q_INVOKABLE void mnuMarcEditCheckMarc_Click();
  Q_INVOKABLE void mnuMarcEditCrit_Click();
  Q_INVOKABLE void mnuMarcEditSave_Click();
  Q_INVOKABLE void mnuMarcEditAuditSave_Click();
  Q_INVOKABLE void mnuMarcEditProject_Click();
  Q_INVOKABLE void mnuMarcEditHome_Click();
  Q_INVOKABLE void mnuMarcEditPrevious_Click();
  Q_INVOKABLE void mnuMarcEditNext_Click();
  Q_INVOKABLE void mnuMarcEditEnd_Click();
  Q_INVOKABLE void mnuMarcEditExitEdit_Click();
  Q_INVOKABLE void mnuMarcEditEdit_Click();
  Q_INVOKABLE void mnuInternetStartZ3950_Click();
  Q_INVOKABLE void mnuInternetStartBrowse_Click();
  Q_INVOKABLE void mnuInternetDelUpload_Click();
  Q_INVOKABLE void mnuInternetReUpload_Click();
  Q_INVOKABLE void mnuMarcClsTJ_Click();
  Q_INVOKABLE void mnuMarcIndate_Click();
  Q_INVOKABLE void mnuStatJob_Click();
  Q_INVOKABLE void mnuLogSearch_Click();
  Q_INVOKABLE void mnuLogStat_Click();
  Q_INVOKABLE void mnuEditUndo_Click();
  Q_INVOKABLE void mnuEditCut_Click();
  Q_INVOKABLE void mnuEditCopy_Click();
  Q_INVOKABLE void mnuEditPaste_Click();
  Q_INVOKABLE void mnuSelectAll_Click();
  Q_INVOKABLE void mnuDeselectAll_Click();
  Q_INVOKABLE void mnuEditShortWord_Click();
  Q_INVOKABLE void mnuFindText_Click();
  Q_INVOKABLE void mnuViewOptions_Click();
  Q_INVOKABLE void mnuZ39AutoCond_Click();
  Q_INVOKABLE void mnuHelpAbout_Click();
  // The add-in manager, modeless (its tree refilled when it is open).
  Q_INVOKABLE void mnuToolAddins_Click();
  Q_INVOKABLE void mnuToolTheme_Click();
  Q_INVOKABLE void mnuTemplateNew_Click();
  Q_INVOKABLE void subAddToPrintQueue();
  Q_INVOKABLE void subDataCentreSearch();
  // The card parameter dialogs, under right "2016"; reached by the template
  // command and the hidden standard menu, not the menu bar.
  Q_INVOKABLE void mnuCardBaseParam_Click();
  Q_INVOKABLE void mnuCardFieldParam_Click();
  // Reached by no menu-bar item: the hidden standard menu's commands, the
  // dispatch key without an item, and the openers nothing calls.
  Q_INVOKABLE void mnuFileBookMarkDesign_Click();
  Q_INVOKABLE void mnuFilePrintBookMark_Click();
  Q_INVOKABLE void mnuMarcBrowseAddMarc_Click();
  Q_INVOKABLE void mnuMarcBrowseAddBookMark_Click();
  Q_INVOKABLE void mnuHelpChat_Click();
  Q_INVOKABLE void mnuHelpContents_Click();
  Q_INVOKABLE void mnuHelpSearch_Click();
  Q_INVOKABLE void mnuFileMarcAsordSearch_Click();
  // Opens a MARC stream file: iFileType 1 GBK text, anything else UTF-16.
  Q_INVOKABLE void mnuOpenHelperMarcFile_Click(const QString &strFileName, int iFileType);

 signals:
  // Emitted after a command key has been run, with how it was routed.
  void commandDispatched(const QString &key, const QString &route);

 protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  bool MDIForm_QueryUnload();
  void MDIForm_Unload();
  // The remembered theme (else the first one) loaded and applied.
  void loadStartTheme();
  void subBuildMenuBar();
  // The 窗口 menu's end: 关闭 (Ctrl+F4, the active child window) and the
  // open child windows, numbered, the active one ticked; filled each time
  // the menu opens.
  void installWindowList();
  void fillWindowList();
  void subBuildToolBar();
  void subSetMenuCaptions();
  void subLoadAddinMenus();
  void buildQuickSearchStrip();
  // The quick search where it is seen whole: in the toolbar while the
  // window is wide enough for the whole toolbar, else on a row of its own
  // below it (a narrow window puts the toolbar's end in its overflow).
  void placeQuickSearch();
  void placeOnFirstStart();
  void runInline(const QString &key);
  void runProcedure(const QString &key, const char *procedure);
  void switchModule(const QString &key);
  void openSiteAddress(const QString &address);
  // The active child window when it is a record window, else null.
  QWidget *activeRecordWindow() const;
  // Calls the browse move on the active record window while its browse
  // toolbar shows, else the edit move; nothing without a record window.
  void subMoveActiveRecordWindow(const char *browseMove, const char *editMove);
  // A command of a window the main window knows by name: an open one comes
  // to the front unchanged, otherwise the business windows open it.
  void subOpenChild(const QString &caption, const QString &window);
  // Forwards to the active record window; false, silently, without one.
  bool forward(const char *command, const QVariantList &arguments = {});
  bool forwardDefault(const char *command);
  // The book-search openers and the file openers' common steps.
  void subOpenSearchWindow(int kind);
  void subOpenMarcFileWindow(const QString &fileName, const QString &chooserCaption,
                             bool authorityUpper);

  QWidget *pic = nullptr;
  orvelt::ui::KeyedMenuBar *cmdBar = nullptr;
  orvelt::ui::KeyedToolBar *tbToolBar = nullptr;
  QStatusBar *sbStatusBar = nullptr;
  QLabel *m_statusPanel = nullptr;
  QMdiArea *m_mdi = nullptr;
  QTimer *tmLink = nullptr;
  QTimer *tmrReLogin = nullptr;
  QTimer *tmrTicker = nullptr;
  QTimer *tmrAni = nullptr;
  QComboBox *cboQuickSearch = nullptr;
  orvelt::search::ValueBox *txtQuickSearch = nullptr;
  QCheckBox *chkZ39AutoSearch = nullptr;
  QLabel *lblZ39 = nullptr;
  QWidget *m_searchGap = nullptr;
  QWidget *m_quickStrip = nullptr;  // the quick search's combo, box and Z39.50 check
  QWidget *m_quickRow = nullptr;    // its row below the toolbar in a narrow window
  orvelt::ui::ImageList ilsMain;
  int m_searchBlackWidth = 297;
  bool m_initialised = false;
  bool m_unloaded = false;
};
