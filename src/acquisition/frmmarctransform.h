#pragma once
// The import-format list (转换格式设定): one vendor's formats with the rows
// of the chosen one, and new, modify and delete through the format editor.
// Nothing in the program opens it (the order-import window's button for it
// stays hidden); it is kept whole for the day that button is shown.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace orvelt::ui {
class OGrid;
}

class frmMarcTransform : public QWidget {
  Q_OBJECT
 public:
  explicit frmMarcTransform(QWidget *parent = nullptr);

  QComboBox *cboPubl;
  QComboBox *cboDataType;
  QLineEdit *txtExtDataType;
  QLineEdit *txtMarc;
  orvelt::ui::OGrid *spdMarcTrans;
  QPushButton *cmdNew, *cmdDelete, *cmdModi, *cmdExit;

  int intInitForm();
  void intGetDataType(const QString &publCode);
  int intGetTransDetail(const QString &publCode, const QString &dataType);
  void cmdNew_Click();
  void cmdModi_Click();
  void cmdDelete_Click();
  void cmdExit_Click();

 private:
  QString vendorCode() const;
  void formatChosen();
  void clearFormat();
  void closeWindow();
  bool m_closing = false;
};
