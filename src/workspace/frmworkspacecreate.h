#pragma once
// The creation dialog (创建工作区): a new work space of the logged-in
// worker, left empty, filled from a MARC file whose records become new
// catalogue records, or filled by a query (a statement typed behind the
// INSERT into the members, or one of the eight built-in queries). The
// work-space window opens it and reloads its tree afterwards, whatever
// happened; g_blnDlgOK says a creation ran.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

class frmWorkSpaceCreate : public QDialog {
  Q_OBJECT
 public:
  explicit frmWorkSpaceCreate(QWidget *parent = nullptr);

  // The set-up when the window loads.
  void Form_Load();
  void cmdOK_Click();
  void cmdStop_Click();
  void cmdCancel_Click();
  void cmdSearch_Click();
  // The way (0 blank, 1 MARC file, 2 query) and its layout.
  void optCreateType_Click(int index);
  void optSQLType_Click(int index);
  // OK enabled by the name, the file name and the statement.
  void subCheckOK();

  // True while the MARC file is imported.
  bool importing() const { return m_importing; }

  QLabel *lblBatch, *lblRemark;
  QLineEdit *txtBatch;
  QLineEdit *txtRemark;
  QCheckBox *chkShare;
  QRadioButton *optCreateType[3];
  QGroupBox *fraFile;
  QLineEdit *txtFileName;
  QPushButton *cmdSearch;
  QRadioButton *optCode[2];
  QRadioButton *optMarcType[2];
  QComboBox *cboDocType;
  QComboBox *cboMarcFlag;
  QGroupBox *fraSQL;
  QRadioButton *optSQLType[2];
  QComboBox *cboSQLType;
  QPlainTextEdit *txtSQL;
  QPushButton *cmdOK, *cmdStop, *cmdCancel;
  QLabel *lblProgress;

 protected:
  // The close box is Cancel, and Stop while an import runs.
  void closeEvent(QCloseEvent *event) override;
  void reject() override;

 private:
  int intCreateByMarcFile();
  int intCreateBySQL();
  void subLayOut();
  // The statement box's text with its line breaks as CR LF.
  QString strStatementText() const;

  bool m_importing = false;
  bool m_closeAfterImport = false;
};

namespace orvelt::workspace {
// Opens a file (the import's log) with the program the system has for it,
// without waiting; tests put a recorder in. Null puts the real one back.
void setLogFileOpener(std::function<void(const QString &path)> opener);
void openLogFile(const QString &path);
}  // namespace orvelt::workspace
