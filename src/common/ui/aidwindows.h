#pragma once
// What the main window asks of the cataloguing aids: the phrase dialog, the
// input box and the find dialog. The aids folder provides it.

#include <QString>

#include <memory>

class QWidget;

namespace orvelt::ui {

class AidWindows {
 public:
  virtual ~AidWindows() = default;
  // The phrase dialog frmShortWord, modal; it inserts into g_frmCurMarc.
  virtual void showShortWord(QWidget *parent) = 0;
  // The input box frmInputBox, modal: the caption ("" keeps "输入框"), the
  // prompt and a length limit (0 none); the text typed, "" when cancelled.
  virtual QString inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                           int maxLength) = 0;
  // The find dialog frmFindText, modeless, owned by the window and aimed at
  // it (the main window's 查找表格文本).
  virtual void subShowFindText(QWidget *window) = 0;
};

// No aids: nothing is shown; the input box is the prompter's own question.
class NoAidWindows : public AidWindows {
 public:
  void showShortWord(QWidget *) override {}
  QString inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                   int maxLength) override;
  void subShowFindText(QWidget *) override {}
};

AidWindows &aidWindows();
void setAidWindows(std::unique_ptr<AidWindows> provider);

}  // namespace orvelt::ui
