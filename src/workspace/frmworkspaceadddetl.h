#pragma once
// The add-by-condition dialog (按查询条件添加MARC到工作区): search values
// typed or read from a GBK or UTF-16 file, matched against the title keys,
// the author keys or the whole stored text of the catalogue, and every
// record found added to the work space m_strCataNo, one statement per
// value. The opener reloads the work space's list afterwards.

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace orvelt::workspace {

// The condition box: a multi-line box for any text. Enter starts a new
// line, F8 opens the special characters at the caret, and the keys of the
// minority-script layouts type their characters as the search boxes do.
class ConditionBox : public QPlainTextEdit {
 public:
  explicit ConditionBox(QWidget *parent = nullptr);

 protected:
  void focusInEvent(QFocusEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
};

}  // namespace orvelt::workspace

class frmWorkSpaceAddDetl : public QDialog {
  Q_OBJECT
 public:
  explicit frmWorkSpaceAddDetl(QWidget *parent = nullptr);

  // Set by the opener before Form_Load.
  QString m_strCataNo;

  void Form_Load();
  void cmdOK_Click();
  void cmdBrowse_Click();
  void cmdCancel_Click();

  QLabel *Label1, *Label2, *Label3;
  QComboBox *cboCond;
  QRadioButton *optInput[2];
  QLineEdit *txtFile;
  QPushButton *cmdBrowse;
  QRadioButton *optCode[2];
  orvelt::workspace::ConditionBox *txtCond;
  QLabel *lblInfo;
  QPushButton *cmdOK, *cmdCancel;

 private:
  // 0 done, -1 a value failed (reported; the dialog is closed).
  int intRunLine(const QString &line, QStringList &skipped);
  bool m_running = false;
};
