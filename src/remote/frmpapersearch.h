#pragma once
// The thesis search (学位论文查询): one keyword sent to the thesis service
// at the address the user typed, and a reply of 1 to 20 theses opened as
// CNMARC records in a new record window. A child window of the main
// window; there is one.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "common/ui/valuebox.h"

class frmPaperSearch : public QWidget {
  Q_OBJECT
 public:
  explicit frmPaperSearch(QWidget *parent = nullptr);

  QLabel *lblDocType, *lblUrl, *lblValue;
  QComboBox *cboDocType;
  QLineEdit *txtUrl;
  orvelt::search::ValueBox *txtValue;
  QPushButton *cmdSearch, *cmdCancel;

  Q_INVOKABLE void Form_Load();
  Q_INVOKABLE void cmdSearch_Click();
  Q_INVOKABLE void cmdCancel_Click();

  // The percent-encoded UTF-8 form of the text; "" for "".
  static QString URLEncodeUTF8(const QString &text);
  // The UTF-8 bytes of the text.
  static void StringToUTF8Bytes(const QString &text, QByteArray &bytes);

 protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Form_Unload();
  // The end of a failed search: the button back and the message, if any.
  void failed(const QString &message);
  bool m_loaded = false;
  bool m_unloaded = false;
  bool m_searching = false;
};
