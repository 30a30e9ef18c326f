#pragma once
// frmCommonView: one document in a rich-text box, printable; the licence
// viewer of the login window.

#include <QDialog>
#include <QPushButton>
#include <QTextEdit>

class frmCommonView : public QDialog {
  Q_OBJECT
 public:
  explicit frmCommonView(QWidget *parent = nullptr);

  QTextEdit *rtxtLicense;
  QPushButton *cmdOk, *cmdPrint;

  // Replaces the box's content with the file: HTML as HTML, any other text
  // as plain text (UTF-8, else GBK). A relative path lies below the program
  // folder. An empty path, a file that is missing or unreadable, and one the
  // box cannot show (RTF, bytes that are no text) leave the box as it was.
  void subLoadViewFile(const QString &path);

  // Prints the box with 1400-twip margins and the caption as the title; a
  // printer failure is shown and the window stays.
  void cmdPrint_Click();
  void cmdOK_Click();

 protected:
  void showEvent(QShowEvent *event) override;
};
