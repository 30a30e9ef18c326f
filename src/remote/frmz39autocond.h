#pragma once
// The linked-search conditions (Z39.50关联设置): what the record window's
// linked search looks for (up to five attributes), where (the catalogue,
// the copy-cataloguing store, Z39.50 databases chosen by hand or through a
// favourite) and three options. Its OK leaves entry 0 of the search sets
// and a flag string in the shared dialog result. A child window of the
// main window, loaded hidden after the first login and asked for its
// conditions while hidden.

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace orvelt::ui {
class Z39TargetTree;
}

class frmZ39AutoCond : public QWidget {
  Q_OBJECT
 public:
  explicit frmZ39AutoCond(QWidget *parent = nullptr);

  QCheckBox *chkMainLib, *chkAsordLib;
  QLabel *lblZ3950;
  orvelt::ui::Z39TargetTree *trvAddress;
  QListWidget *lstFavorite;
  QListWidget *lstStra;
  QCheckBox *chkSameDoc, *chkSelf, *chkWindow;
  QPushButton *cmdSearch, *cmdExit;

  Q_INVOKABLE void Form_Load();
  // OK: entry 0 of the search sets and g_strDlgResult; g_blnDlgOK true
  // when both a target and an attribute were chosen (then saved, hidden).
  Q_INVOKABLE void cmdSearch_Click();
  Q_INVOKABLE void cmdExit_Click();
  void lstFavorite_Click();
  void subSaveConditionState();
  // The site table changed while the window is loaded (the options
  // dialog's sites page): the tree is filled again and the databases
  // chosen before are chosen again by their names, so that no node stands
  // for a site or database it no longer is.
  void subRefillTargets();

  // What the record window reads when it tiles a new linked window.
  bool blnTileNewWindow() const;

 protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void changeEvent(QEvent *event) override;

 private:
  bool m_loaded = false;
};

namespace orvelt::remote {
// The one conditions window, loaded hidden (with its saved state) in the
// main window's area when there is none; never null.
frmZ39AutoCond *z39AutoCond();
// Shows it as a child window of the main window.
void showZ39AutoCond();
}  // namespace orvelt::remote
