#pragma once
// The class-serial import and export window: the maxima of one scheme
// (all of them, or those of one document type or group) to a table of a
// workbook, and such a table, or one of another site's Access file, back
// into the class-serial table row by row. A child window of the main
// window with a fixed frame.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>

class clsProgressBar;

class frmClsMaxIO : public QWidget {
  Q_OBJECT
 public:
  explicit frmClsMaxIO(QWidget *parent = nullptr);

  QLabel *lblNote;
  QGroupBox *fraImport, *fraExport;
  QLabel *lblFile, *lblCls, *lblDocType, *lblGrp;
  QLineEdit *txtFileName;
  QPushButton *cmdBrowse, *cmdImport;
  QComboBox *cboCls, *cboDocType, *cboGrp;
  QPushButton *cmdExport, *cmdCancel;

  // True while an import runs.
  bool importing() const { return m_importing; }

  void Form_Load();
  void cmdExport_Click();
  void cmdImport_Click();
  void cmdBrowse_Click();
  void cmdCancel_Click();

 protected:
  void showEvent(QShowEvent *event) override;
  // Refused while an import runs: the import owns the window until it ends.
  void closeEvent(QCloseEvent *event) override;

 private:
  bool m_loaded = false;
  bool m_importing = false;
};

namespace orvelt::callno {

// Tests and screenshots look at an import as it goes: called after each
// row with the rows done and the progress controller (which they may ask
// to stop). Empty takes it out.
using ClassSerialImportRowHook = std::function<void(int done, clsProgressBar *bar)>;
void setClassSerialImportRowHook(ClassSerialImportRowHook hook);

}  // namespace orvelt::callno
