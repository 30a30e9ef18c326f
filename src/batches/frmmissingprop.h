#pragma once
// "财产号缺号查询": the accession numbers of a range that no copy carries,
// listed and appended to a text file.

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace orvelt::ui {
class OGrid;
}

class frmMissingProp : public QWidget {
  Q_OBJECT
 public:
  explicit frmMissingProp(QWidget *parent = nullptr);

  QLineEdit *txtPre = nullptr;
  QLineEdit *txtBegin = nullptr;
  QLineEdit *txtEnd = nullptr;
  orvelt::ui::OGrid *spdPropNo = nullptr;
  QPushButton *cmdSearch = nullptr;
  QPushButton *cmdSave = nullptr;
  QPushButton *cmdCancel = nullptr;

  void Form_Load();
  // 0 listed; 1 refused (its message shown: the list as it was for bad
  // input, empty for a range that lacks too many numbers) or cancelled
  // (the list empty); -1 the query failed (reported, the list empty).
  int cmdSearch_Click();
  // 0 saved or cancelled; -1 the file could not be written (shown).
  int cmdSave_Click();
};
