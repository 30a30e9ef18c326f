#pragma once
// What the main window needs from windows and modules that are built
// elsewhere and not all there yet. Each entry has a safe default; the owner
// of the real service installs it at start-up (and tests install recorders).

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

#include "common/ui/recordwindowrequest.h"

class QWidget;
class cTheme;
struct typMarcRecord;

namespace orvelt::shell {

struct ShellNeighbours {
  // The password value the login left for the worker (module switch;
  // default g_strWorkerPwd).
  std::function<QString()> workerPassword;
  // Names of the saved search sets 1..n.
  std::function<QStringList()> searchSetNames;
  // The common search: the target dialog (启动Z39.50), and the condition
  // dialog on a saved set (CommonSearch1-3), both modal.
  std::function<void(QWidget *parent)> showCommonSearchSel;
  std::function<void(int setId)> showCommonSearchBox;
  // The linked-search conditions window (mnuZ39AutoCond), shown as a child.
  std::function<void()> openZ39AutoCond;
  // Whether the copies table has the OPAC flag column.
  std::function<bool()> hasOpacFlagColumn;
  // Unsaved entries in the spine-label (0) or card (1) print queue
  // (default: the queues' own flags, g_blnQueueDirty).
  std::function<bool(int queue)> printQueueDirty;
  std::function<void()> clearPrintQueueDirty;
  // The add-in manager (frmAddinManager), modeless, owned by the main
  // window; a second call refills the open one's tree and raises it.
  std::function<void(QWidget *mainWindow)> openAddinManager;
  // The theme manager (frmThemeManager), the same way.
  std::function<void(QWidget *mainWindow)> openThemeManager;
  // Applies a loaded theme to the windows open now (default: nothing is
  // applied); false when the walk broke off.
  std::function<bool(cTheme &theme)> applyTheme;
  // The news centre (frmNewsManager), modeless, owned by the main window:
  // its settings read afresh, the one window raised.
  std::function<void(QWidget *mainWindow)> openNewsManager;
  // The interactive updater for the module, waited for.
  std::function<void(const QString &module, QWidget *owner)> runUpdater;
  // Opens the login window in re-login mode with this status text; returns
  // when it closes after a successful check.
  std::function<void(const QString &statusText)> relogin;
  // Starts a program without waiting, the environment's entries added to
  // the child's environment only; false when it cannot be started.
  std::function<bool(const QString &program, const QStringList &arguments,
                     const QMap<QString, QString> &environment)>
      startProgram;
  // Saves and restores a control's last state under its window's section.
  std::function<void(QObject *control)> saveControlState;
  std::function<void(QObject *control)> restoreControlState;
  // Opens the class-serial manager (or brings the open one forward).
  std::function<void()> openClassManager;
  // The options dialog (frmOption), modal, on the tab it showed last.
  std::function<void(QWidget *parent)> showOptions;
  // Opens the publisher list (or brings the open one forward).
  std::function<void()> openPressList;
  // Opens the field-rule editor and the simple-cataloguing list editor (or
  // brings the open one forward).
  std::function<void()> openMarcFieldSet;
  std::function<void()> openSimpleBm;
  // Opens the work-space window (or brings the open one forward).
  std::function<void()> openWorkSpace;
  // Opens the worker's location order of a business (or brings the open
  // one forward, unchanged).
  std::function<void(int operType)> openLocationSortWkr;
  // Opens a child window the shell knows only by its object name, with its
  // caption, when none of that name is open; by default it says the window
  // is not built.
  std::function<void(const QString &window, const QString &caption)> openChildWindow;
  // Opens the attachment query window (or brings the open one forward).
  std::function<void()> openAttachmentList;
  // Opens the UTF-8 MARC file conversion window (or brings the open one
  // forward).
  std::function<void()> openUtf8MarcTrans;
  // Opens the MARC import manager of the acquisition pool (or brings the
  // open one forward).
  std::function<void()> openExtMarcTrans;
  // Opens the bibliographic data export (or brings the open one forward).
  std::function<void()> openMarcOut;
  // Opens the order-import window of the acquisition pool (or brings the
  // open one forward).
  std::function<void()> openAsordAutoIn;
  // Opens the acceptance window of vendors' MARC files (or brings the open
  // one forward).
  std::function<void()> openCheckAuto;
  // Opens the print-queue window (or brings the open one forward).
  std::function<void()> openPrintQueue;
  // Opens the subject table's window (or brings the open one forward).
  std::function<void()> openSubjectManager;
  // The workload statistics for the job types of a pattern, and the one
  // operation-log search and statistics window with its head, each
  // modeless beside the owner (an open one brought forward).
  std::function<void(QWidget *owner, const QString &jobHead)> openStatJob;
  // The one accession detail report, a child window (an open one brought
  // forward).
  std::function<void()> openMarcInDate;
  std::function<void(QWidget *owner, const QString &logHead)> openLogSearch;
  std::function<void(QWidget *owner, const QString &logHead)> openLogStat;
  // The card base-parameter and field-parameter dialogs, modal.
  std::function<void(QWidget *parent)> showCardBaseParam;
  std::function<void(QWidget *parent)> showCardFieldParam;
  // Opens a record window on the request's records in the main window's
  // area; returns the window, or null when its load closed it.
  std::function<QWidget *(const orvelt::ui::RecordWindowRequest &request)> openRecordWindow;
  // Unsaved records across sessions: a program run's session begun at its
  // login, the records earlier sessions left offered (the windows opened),
  // and the records of this one kept for the next start when it ends
  // without its questions (the number kept).
  std::function<void()> beginRecoverySession;
  std::function<int(QWidget *mainWindow)> offerRecoveries;
  std::function<int()> keepRecoveries;

  // The book-search dialog, modal, for the record kind (0 catalogue, 1
  // store, 2 authority): afterwards g_varResultList holds its hits (none
  // when cancelled) and g_arrHitList their summary rows.
  std::function<void(int kind, QWidget *parent)> showBookSearch;
  // The record clipboard the record window's copy commands fill, and the
  // ISO 2709 text of the record last built for a new copy; null and "" while
  // no record window gives them.
  std::function<typMarcRecord *()> marcClipboard;
  std::function<QString()> marcIsoText;
  // The template chooser (frmTemplateSel): the full name of the chosen
  // template or parameter file, "" when cancelled.
  std::function<QString(QWidget *parent)> chooseTemplateFile;
  // The spine-label designer, modal, on the file of g_strMarcFileName.
  std::function<void(QWidget *parent)> showBookMarkDesign;
  // The built-in web browser opened at the address.
  std::function<void(const QString &address)> openInternetBrowser;
  // The data-centre search (subDataCentreSearch): its dialog, modal, starts
  // with the quick-search text.
  std::function<void(QWidget *parent, const QString &quickSearchText)> dataCentreSearch;
  // The network ISBN search window (frmNetSearch), or the open one brought
  // forward.
  std::function<void()> openNetSearch;
  // Starts a program without waiting: "" when it started, else the
  // system's description of why not.
  std::function<QString(const QString &program, const QStringList &arguments)> startDetached;
  // The re-login of the menu command: the login window in its login face,
  // any worker; true after a successful login.
  std::function<bool()> menuRelogin;
  // The thesis search window (frmPaperSearch) in the main window's area,
  // or the open one brought forward.
  std::function<void()> showPaperSearch;
  // The phrase dialog frmShortWord, modal; it inserts into g_frmCurMarc.
  std::function<void(QWidget *parent)> showShortWord;
  // The input box frmInputBox, modal: the caption ("" keeps "输入框"), the
  // prompt and a length limit (0 none); the text typed, "" when cancelled.
  std::function<QString(QWidget *parent, const QString &caption, const QString &prompt,
                        int maxLength)>
      inputBox;
  // The find dialog frmFindText, modeless, owned by the window and aimed at
  // it (the main window's 查找表格文本).
  std::function<void(QWidget *window)> subShowFindText;
};

// What a command shows while the window it opens is not built: the
// command's caption and the window's name.
void subWindowNotBuilt(const QString &caption, const QString &window);

// What a command whose window is not built yet shows instead.
void subCommandNotBuilt(const QString &caption);

// The installed services; the defaults do the least that keeps the main
// window working (no add-ins, no saved sets, the print queues' flags, QProcess start).
ShellNeighbours &neighbours();
// Puts every default back (tests).
void resetNeighbours();

}  // namespace orvelt::shell
