#pragma once
// The common search: the target dialog (frmCommonSearchSel) builds the
// immediate search set or picks a favourite, and the condition dialog
// (frmCommonSearchBox) turns up to five rows of index, operator and value
// into the catalogue and store statements and the Z39.50 query of one
// search over that set, opened in a record window of load mode 1. The
// condition dialog is one instance that a search only hides, so its rows,
// its ">>" positions and its history stay while it is loaded.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include "remote/core/z39config.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace orvelt::ui {
class Z39TargetTree;
}
namespace orvelt::search {
class ValueBox;
}

class frmCommonSearchSel : public QDialog {
  Q_OBJECT
 public:
  explicit frmCommonSearchSel(QWidget *parent = nullptr);

  QCheckBox *chkMainLib, *chkAsordLib;
  QLabel *lblZ3950;
  orvelt::ui::Z39TargetTree *trvAddress;
  QListWidget *lstFavorite;
  QPushButton *cmdSearch, *cmdExit;

  void Form_Load();
  void lstFavorite_Click();
  void lstFavorite_DblClick();
  void cmdSearch_Click();
  void cmdExit_Click();

  // The set the condition dialog is to open on after this one closed, -1
  // for none (closed without a choice).
  int m_intChosenSet = -1;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  bool m_loaded = false;
};

class frmCommonSearchBox : public QDialog {
  Q_OBJECT
 public:
  explicit frmCommonSearchBox(QWidget *parent = nullptr);

  int m_CommonSearchID = 0;

  static constexpr int kRows = 5;
  QVector<QComboBox *> cboIndex;
  QVector<QComboBox *> cboOperator;
  QVector<orvelt::search::ValueBox *> txtValue;
  QVector<QPushButton *> cmdNext;
  QPushButton *cmdSearch, *cmdClear, *cmdReturn;
  QListWidget *lstAttr;
  QLabel *Label3;

  void Form_Load();
  void Form_Activate();
  void cboIndex_Click(int row);
  void cmdNext_Click(int row);
  void cmdClear_Click();
  void cmdSearch_Click();
  void cmdReturn_Click();
  void lstAttr_DblClick();

  void subBuildSearchSQL();
  void subBuildSearchAttr();
  void subOpenSearchWindow();

  // The last search and the history, one entry per distinct query.
  QString m_strMainSQL, m_strAsordSQL, m_strSearchAttr, m_strSearchAttrUnicode;
  QStringList lstAttrReal, lstAttrRealUnicode;
  QStringList m_arrHistoryMainSQL, m_arrHistoryAsordSQL;
  // The ">>" position of each attribute.
  QVector<int> m_arrValuePos;

 protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void subEnableSearch();
  void subEditBox(int row);
  // The set searched, or null when the number names none.
  const typSearchSet *searchSet() const;
  void openWindow(const QString &mainSql, const QString &asordSql, const QString &attr,
                  const QString &attrUnicode);
  bool m_loaded = false;
};

namespace orvelt::search {
// The one condition dialog (created when there is none).
frmCommonSearchBox *commonSearchBox();
}  // namespace orvelt::search
