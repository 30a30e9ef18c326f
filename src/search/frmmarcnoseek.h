#pragma once
// The book-search dialog: up to five index rows, or batches, locations, a
// value file and number ranges, with the catalogue's additional conditions.
// A search with hits closes it and leaves them in g_varResultList (and the
// catalogue's summary rows in g_arrHitList) for the opener; Cancel leaves
// none; an export leaves a count of 0.

#include "marc/searchpath.h"
#include "search/core/seekstatement.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace orvelt::search {
class ValueBox;

// What the export hands to the data-export dialog.
struct OutputRequest {
  int iOpenFileType = 0;  // value-file kind + 1, 0 when no file was used
  QString strLocaList;    // quoted location codes, "" for every location
  QString strSelectSql;   // the search statement
};

struct BookSearchHooks {
  // The data-export dialog of the file exchange, shown modally; while none
  // is installed the dialog offers no export.
  std::function<void(const OutputRequest &request, QWidget *parent)> showOutput;
  // The open dialog of 浏览: the chosen path, "" when cancelled.
  std::function<QString(QWidget *parent, const QString &filter)> chooseValueFile;
};
BookSearchHooks &bookSearchHooks();
void resetBookSearchHooks();

}  // namespace orvelt::search

class frmMarcNoSeek : public QDialog {
 public:
  explicit frmMarcNoSeek(QWidget *parent = nullptr);
  ~frmMarcNoSeek() override;

  // Set by the opener before the dialog loads: 0 catalogue, 1 store, 2
  // authority.
  short m_iMarcLibType = 0;
  bool blnAdditionShown = false;
  QString strLocaList;  // quoted location codes of 多选馆藏地
  QString strLocaListName;

  QTabWidget *sstCont;
  std::array<QComboBox *, 5> cboIndex;
  std::array<QComboBox *, 5> cboOperator;
  std::array<orvelt::search::ValueBox *, 5> txtValue;
  // Paths 94 and 95 of the catalogue: the MARC types or document types.
  std::array<QComboBox *, 5> cboValue;
  QComboBox *cboBatch;
  QLineEdit *txtBatch;
  QComboBox *cboLocation;
  QComboBox *cboFile;
  QLineEdit *txtFile;
  QPushButton *cmdBrowse;
  QComboBox *cboSection;
  QLineEdit *txtBegin, *txtEnd;
  QGroupBox *fraOther;
  QComboBox *cboWorker;
  QLineEdit *txtMoveBatch;
  std::array<QRadioButton *, 3> optMarcType;
  QComboBox *cboDocType, *cboLangCode, *cboClsID;
  QLineEdit *txtYearBgn, *txtYearEnd;
  QCheckBox *chkIndate, *chkCataDate;
  std::array<QDateEdit *, 2> dtpInDate, dtpCataDate;
  QComboBox *cboUseFlagCond, *cboUseFlag;
  QPushButton *cmdSearch, *cmdOutput, *cmdCancel, *cmdAddition;

  // Runs once, on the first showing or when an opener calls it first.
  void Form_Load();
  void Form_Activate();
  void cmdSearch_Click();
  void cmdOutput_Click();
  void cmdCancel_Click();
  void cmdAddition_Click();
  void cmdBrowse_Click();
  void cboIndex_Click(int index);
  void cboOperator_Click(int index);
  void cboLocation_Click();
  void sstCont_Click();
  void subEnableRangeSearch();

  // Shows 导出 when the data-export dialog exists.
  void subShowOutputCommand();

  // The conditions as the controls hold them.
  orvelt::search::BookSeekConditions conditions() const;
  // The query of the controls: writes the trimmed texts back, runs it and
  // disables the two buttons once it ran. 0 or -1.
  short intBookSeek();

 protected:
  void showEvent(QShowEvent *event) override;
  void reject() override;

 private:
  void layoutControls();
  void subEnableIndexSearch();
  void subFillTypeValues(int row, const QString &code);
  const QVector<typSearchPath> &paths() const;
  void setButtons(bool enabled);
  void closeDialog();

  bool m_loaded = false;
  bool m_activated = false;
  std::array<QString, 5> m_typeValue;  // the code chosen in cboValue
};
