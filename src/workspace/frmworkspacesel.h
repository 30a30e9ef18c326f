#pragma once
// The work-space chooser: the owner whose work spaces are listed, and a name
// picked from his list or typed. A typed name becomes a new private work
// space of the logged-in worker. One instance serves every caller: OK and
// Cancel hide it, so the owner and the recent-only box keep their state;
// the close box unloads it and counts as Cancel.
//
// Results: g_blnDlgOK, g_strWsWorker (the owner shown), g_strWsCataNo.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

// The name box: an editable list that tells a pick from the list (its
// popup, the arrow keys, the wheel) from a name typed, even one equal to a
// listed name; Qt's own box would take such a name as chosen once editing
// ends.
class WorkSpaceNameBox : public QComboBox {
  Q_OBJECT
 public:
  explicit WorkSpaceNameBox(QWidget *parent = nullptr);
  void hidePopup() override;

 signals:
  void picked();

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;

 private:
  bool m_blnPicking = false;
};

class frmWorkSpaceSel : public QDialog {
  Q_OBJECT
 public:
  // The shared instance, loaded (its load step run) on first use and after
  // the close box unloaded it.
  static frmWorkSpaceSel *instance();
  // Unloads the shared instance (program end, tests).
  static void unload();

  QLabel *lblWorker, *lblCataNo;
  QComboBox *cboWorker;
  WorkSpaceNameBox *cboCataNo;
  QCheckBox *chkTimeLimit;
  QPushButton *cmdOK, *cmdCancel;

  // Shows it modally, the activation step first; true when a work space
  // was chosen (g_blnDlgOK with both names set).
  bool blnChoose();

  void Form_Load();
  void Form_Activate();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  // Esc is Cancel.
  void reject() override;
  void closeEvent(QCloseEvent *event) override;

 private:
  explicit frmWorkSpaceSel();
  // Step 2: the names of the owner shown.
  void subLoadCataNo();
  // Whether the name in the box was picked from the list (not typed).
  bool blnPicked() const;
  bool m_blnTyped = false;
};
