#pragma once
// What child windows ask of the main window, as one interface. The main
// window implements it and installs itself; child windows reach it through
// mainWindowServices() and never include the shell. Tests install a fake.
// Without a main window a stand-in answers: it keeps the reported selection,
// fetches pages, finds the MDI area of any main window and leaves menu state
// alone.

#include <QString>
#include <QStringList>

#include <algorithm>

class QMdiArea;
class QObject;

namespace orvelt::ui {

class MainWindowServices {
 public:
  virtual ~MainWindowServices() = default;

  // The selection a record window reports, read by the commands that act on
  // the current record or copy: id 0 the record number shown, 2 the
  // accession number of the chosen copy, 4 to 7 the text of a clicked list
  // cell (g_intStatusId, g_strStatusText).
  virtual void SetStatus(short ID, const QString &strContent) = 0;
  // The status-bar message.
  virtual void SetStatusBar(const QString &strStatus) = 0;
  // A page over HTTP; "" when nothing came back.
  virtual QString GetHtml(const QString &strHtmlAddress) = 0;

  // The area a child window opens in; null when there is none.
  virtual QMdiArea *mdiArea() const = 0;
  // The live windows: a window adds itself when it is created (it drops out
  // when destroyed); true, after the message, when a new window would pass
  // the limit.
  virtual void addWindow(QObject *window) = 0;
  virtual bool blnMaxWindowsReached() = 0;

  // Items of the main window's menu bar and buttons of its toolbar, by key.
  // An unknown key reads false and is ignored when set.
  virtual bool menuItemEnabled(const QString &key) const = 0;
  virtual void setMenuItemEnabled(const QString &key, bool enabled) = 0;
  virtual bool menuItemChecked(const QString &key) const = 0;
  virtual void setMenuItemChecked(const QString &key, bool checked) = 0;
  virtual bool toolButtonEnabled(const QString &key) const = 0;
  virtual void setToolButtonEnabled(const QString &key, bool enabled) = 0;

  // The favourite buttons CommonSearch1-3 after the saved search sets
  // changed: the names of the first three as captions, those buttons
  // shown and the ones beyond hidden, SearchBlack as wide as
  // intSearchBlackWidth says. Without a main window nothing happens.
  virtual void setSearchSetButtons(const QStringList &names) { (void)names; }
};

// The width of the toolbar's blank item with that many saved sets, so that
// the toolbar keeps its length: 297, 273, 249, and 225 from three on.
inline int intSearchBlackWidth(qsizetype sets) {
  return 297 - 24 * int(std::min<qsizetype>(std::max<qsizetype>(sets, 0), 3));
}

// The installed services, else the stand-in.
MainWindowServices &mainWindowServices();
// Installs services (the main window itself, or a test's fake); null puts
// the stand-in back.
void setMainWindowServices(MainWindowServices *services);
// Null when the stand-in answers.
MainWindowServices *installedMainWindowServices();

}  // namespace orvelt::ui
