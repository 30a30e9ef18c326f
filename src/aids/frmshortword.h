#pragma once
// The phrase dialog frmShortWord ("片语编辑窗口"). Tab 0 "特殊符号": sheets
// of characters from fixed ranges of the GBK table; the chosen one goes to
// InsertChar of g_frmCurMarc, called by name (a window without it takes
// nothing). Tab 1 "片语": the ten phrases of the phrase store, which OK
// writes to BM_ShortWord.ini and, only when that worked, into the store.

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace orvelt::ui {
class OGrid;
}

class frmShortWord : public QDialog {
  Q_OBJECT
 public:
  // Loads the dialog: the phrases from the store, the sheet list with
  // "标点符号" chosen, the special-character tab in front.
  explicit frmShortWord(QWidget *parent = nullptr);

  QTabWidget *SSTab1 = nullptr;
  QComboBox *cboType = nullptr;
  orvelt::ui::OGrid *spdCharSheet = nullptr;  // rows 1-5, columns 1-18
  QLabel *lblMagnifier = nullptr;             // the chosen character, enlarged
  QPushButton *cmdInsert = nullptr;
  QPushButton *cmdCancel = nullptr;
  std::array<QLineEdit *, 10> txtShortWord{};
  QPushButton *cmdOK = nullptr;

  // The character of the cell last clicked on this sheet.
  const QString &chosenChar() const { return m_strChosen; }

  void cboType_Click();
  void spdCharSheet_Click(int row, int col);
  void cmdInsert_Click();
  void cmdCancel_Click();
  void cmdOK_Click();

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QWidget *buildSheetTab();
  QWidget *buildPhraseTab();

  QString m_strChosen;
};

// Shows frmShortWord modally over parent; insertions go to g_frmCurMarc,
// which the caller sets.
void subShowShortWord(QWidget *parent);
