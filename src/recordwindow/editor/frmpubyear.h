#pragma once
// The question a save asks when the publication year of the record cannot
// be read: edit the record (the save stops) or store it without a year.

#include <QDialog>

class QLabel;
class QPushButton;

class frmPubYear : public QDialog {
  Q_OBJECT
 public:
  explicit frmPubYear(QWidget *parent = nullptr);

  QLabel *lblPrompt = nullptr;
  QLabel *lblExamples = nullptr;     // the left column of examples
  QLabel *lblExamples2 = nullptr;    // the right column
  QPushButton *cmdMarc = nullptr;    // "编辑MARC", the default: g_strDlgResult "edit"
  QPushButton *cmdNoYear = nullptr;  // "忽略": g_strDlgResult ""

  void cmdMarc_Click();
  void cmdNoYear_Click();

 protected:
  void showEvent(QShowEvent *event) override;
};

// Shows frmPubYear modally over parent; true when the cataloguer chose to
// edit the record. g_strDlgResult holds "edit" or "" afterwards.
bool blnAskEditPubYear(QWidget *parent);
