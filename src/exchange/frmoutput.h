#pragma once
// The data-export dialog of the book search (数据导出): the records found
// as a MARC file (GBK or UTF-16, 906 holdings fields on demand), as a
// summary list in a workbook, or as a list of chosen subfields. Modal over
// the book-search dialog, which opens it inside its transaction (the value
// list and the summary list live there) and commits after it closes.
//
// While an export runs both buttons are disabled, the wait pointer shows,
// events run and the status line counts records at most every 100 ms. The
// dialog closes after 导出 whatever came of it.

#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class frmOutput : public QDialog {
  Q_OBJECT
 public:
  explicit frmOutput(QWidget *parent = nullptr);

  // Set by the opener before the dialog is shown.
  short iOpenFileType = 0;  // the value file's kind + 1, 0 without one
  QString strLocaList;      // quoted location codes, "" every location
  QString strSelectSql;     // the search statement (one column of numbers)

  QGroupBox *fraCode, *fraMarcType;
  std::array<QRadioButton *, 2> optCode;
  std::array<QRadioButton *, 3> optMarcType;
  QCheckBox *chkAdd906, *chkPropLimit, *chkLoca;
  QLabel *lbl906, *lblSubField, *lblListHint;
  QPlainTextEdit *txtSubField;
  QLabel *lblODBC;
  QLineEdit *txtODBC;
  QPushButton *cmdODBC;
  QPushButton *cmdOK, *cmdCancel;
  QLabel *lblInfo;

  void Form_Load();
  void optMarcType_Click(int index);
  void chkAdd906_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void subOutputMarc();
  void subOutputSubFields();
  void subOutputListToAccess();

  bool isExporting() const { return m_exporting; }

 protected:
  void showEvent(QShowEvent *event) override;
  void reject() override;

 private:
  // The file of a MARC or subfield export: "" when cancelled or declined.
  QString chooseTextFile();
  void setInfo(const QString &text);
  // The status line of record n of count, shown at most every 100 ms.
  void countRecord(const QString &what, qint64 n, qint64 count);
  // replaced: the records whose characters GBK lacks were written as "?".
  void endExport(bool complete, const QString &failure, const QStringList &skipped,
                 qint64 replaced = 0);
  QStringList foundMarcNos() const;

  bool m_loaded = false;
  bool m_exporting = false;
  qint64 m_lastShownMs = -1;
};
