#pragma once
// The choice of a MARC file's kind (CN or US MARC, bibliographic or
// authority records) before the file is opened in a record window:
// frmSelPasteMarcType. Tests install a chooser with scripted answers.

#include <QDialog>
#include <QString>

#include <functional>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;

namespace orvelt::ui {

// "C" (CN MARC), "c" (CN authority), "U" (US MARC), "u" (US authority), or
// "" when cancelled. frameCaption heads the four choices.
using MarcKindChooser = std::function<QString(QWidget *parent, const QString &frameCaption)>;

// Asks, and leaves the answer in g_strMarcFileKind as well.
QString strChooseMarcKind(QWidget *parent,
                          const QString &frameCaption = QString::fromUtf8("选择粘贴类型"));
// An empty chooser puts frmSelPasteMarcType back.
void setMarcKindChooser(MarcKindChooser chooser);

}  // namespace orvelt::ui

// The modal dialog of the choice: CN on the left, US on the right,
// bibliographic above, authority below; "CN MARC" chosen whenever it is
// made. OK is the default button (Enter confirms); Esc is bound to nothing;
// a fixed border, no close box, no minimise or maximise box, and no task-bar
// entry (it is always shown over a window). Made anew for every question.
// The answer goes into g_strMarcFileKind.
class frmSelPasteMarcType : public QDialog {
  Q_OBJECT
 public:
  // The frame caption the opener sets before showing it; "" keeps
  // "选择粘贴类型".
  explicit frmSelPasteMarcType(QWidget *parent, const QString &frameCaption = QString());

  QGroupBox *fraMarcType;
  QRadioButton *optMarcType[4];
  QPushButton *cmdOK;
  QPushButton *cmdCancel;

  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void subSetCaptions();
  QString m_frameCaption;
};
