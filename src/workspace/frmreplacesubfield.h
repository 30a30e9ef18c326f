#pragma once
// The subfield replacement window ("MARC子字段内容替换"), a child window of
// the main window's MDI area: the content of one subfield changed in every
// member of a work space, whole or where it holds a source text; only
// records that changed are saved. A close asked for during a run ends the
// run after the record in hand, then the window closes.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

class frmReplaceSubField : public QWidget {
  Q_OBJECT
 public:
  explicit frmReplaceSubField(QWidget *parent = nullptr);

  // The work space, set by the opener.
  QString m_strCataNo;

  QLabel *lblTitle[11] = {};
  QLineEdit *txtField, *txtSource, *txtTarget;
  QCheckBox *chkAll;
  QProgressBar *pbProcess;
  QLabel *lblTotal, *lblNum, *lblTrue;
  QPushButton *cmdStart, *cmdExit;

  void chkAll_Click();
  void cmdStart_Click();
  bool running() const { return m_running; }
  // Closes the window, or its MDI frame when it has one.
  void closeWindow();

  // Opens the window for the work space in the main window's MDI area.
  static frmReplaceSubField *open(const QString &cataNo);

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void setInputsEnabled(bool on);
  void setRunLayout(bool run);
  short box(QChar type, const QString &text);

  bool m_running = false;
  bool m_closeAsked = false;
};
