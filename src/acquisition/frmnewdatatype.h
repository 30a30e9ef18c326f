#pragma once
// The import-format editor (新增转换格式, also when it modifies): the kind
// of the vendor's file and its separator, the format's name, the target
// MARC format and the grid of fields with their tags and subfields; OK
// saves the whole format (acquisition/core/importformat.h). Column 9 of the
// grid offers the target's default mappings; column 4's box (Space or a
// click) unlocks the row's mapping.

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "acquisition/core/importformat.h"

namespace orvelt::ui {
class OGrid;
}

class frmNewDataType : public QDialog {
  Q_OBJECT
 public:
  explicit frmNewDataType(QWidget *parent = nullptr);

  QString m_strPublcode;
  QString m_strDataType;
  int iLoadMode = 0;  // 0 new, 1 modify m_strDataType

  QRadioButton *optFixed[3];
  QRadioButton *optDelimited[3];
  QLineEdit *txtDelimited;
  QLineEdit *txtDataType;
  QRadioButton *optMarcType[2];
  orvelt::ui::OGrid *spdMarcTrans;
  QPushButton *cmdNew, *cmdDelete, *cmdReadFormat, *cmdOk, *cmdCancel;

  void Form_Load();
  int intGetTransDetail(const QString &publCode, const QString &dataType);
  void cmdNew_Click();
  void cmdDelete_Click();
  void cmdReadFormat_Click();
  void cmdOk_Click();
  void cmdCancel_Click();

  // The grid as the save takes it.
  orvelt::acquisition::EditedFormat editedFormat() const;
  int kind() const;
  bool rowTicked(int gridRow) const;
  void setRowTicked(int gridRow, bool on);

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void kindChosen();
  void targetChosen();
  void updateOk();
  void updateDelete();
  void fillRow(int gridRow, const orvelt::acquisition::EditorRow &row);
  bool m_loaded = false;
};
