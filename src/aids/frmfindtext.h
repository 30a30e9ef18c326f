#pragma once
// frmFindText ("查找文本"): finds a text in the cells of the grids of the
// main window's child windows, modeless beside them. Each "查找下一个(&N)"
// makes the next matching cell current and selects it, across the grids of
// the scope: the active control of the active child window, every grid of
// it, or every grid of every enabled child window, each window's grids in
// its control order. The cells are read from the grids' models: a search
// moves no grid's current cell but the hit's. The search itself is
// aids/core/findtext.h.

#include <QDialog>
#include <QList>
#include <QPointer>

#include "aids/core/findtext.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class frmFindText : public QDialog {
  Q_OBJECT
 public:
  explicit frmFindText(QWidget *parent = nullptr);
  ~frmFindText() override;

  QLabel *lblCaption = nullptr;
  QComboBox *cmbValue = nullptr;
  QGroupBox *fraScope = nullptr;
  QRadioButton *optSearch[3] = {};
  QGroupBox *fraWay = nullptr;
  QRadioButton *optWay[2] = {};
  QCheckBox *chkWhole = nullptr;
  QCheckBox *chkCase = nullptr;
  QPushButton *cmdFind = nullptr;
  QPushButton *cmdCancel = nullptr;
  QPushButton *cmdHelp = nullptr;

  // Makes the window the dialog's target: for a main window with child
  // windows, the enabled ones make the window set of "所有窗体" and the
  // active one the window of the other two scopes; another window is
  // searched itself. Null changes nothing.
  void subSetFindTarget(QWidget *target);
  void subCollectGrids();
  void subUpdateFindControls();
  void subAddHistory(const QString &text);
  void cmdFind_Click();
  void cmdCancel_Click();

  // The controls the next find searches, in order (closed ones as null).
  QList<QWidget *> gridList() const;
  const orvelt::aids::GridFinder &finder() const { return m_finder; }
  QWidget *target() const { return m_target; }

 protected:
  void changeEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void cmbValue_Change();
  void subRestoreGridSelMode();
  static int intGetGridSelMode(QWidget *grid);
  void subShowHit(QWidget *grid, orvelt::aids::FindCell cell);

  QPointer<QWidget> m_target;
  bool m_mainWindow = false;
  QList<QPointer<QWidget>> m_windowSet;
  QPointer<QWidget> m_currentForm;
  QList<QPointer<QWidget>> m_grids;
  QPointer<QWidget> m_currentGrid;
  int m_selMode = -1;
  QPointer<QWidget> m_hitGrid;
  orvelt::aids::GridFinder m_finder;
  bool m_collecting = false;
};

namespace orvelt::aids {

// The main window's "查找表格文本(&F)": shows the program's one frmFindText
// modeless, owned by the window, and aims it at the window.
void subShowFindText(QWidget *window);
// The dialog while it is loaded, else null.
frmFindText *findTextWindow();

}  // namespace orvelt::aids
