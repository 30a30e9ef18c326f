/*
 * Asks the user to pick one of four MARC kinds and returns a one-letter answer. strChooseMarcKind
 * goes to an installed chooser if there is one, otherwise to askDialog, which runs a
 * frmSelPasteMarcType modally. The dialog and its caller share g_strMarcFileKind: the OK handler
 * writes the letter there, Cancel and closing empty it, and askDialog reads it back once exec()
 * returns. An empty string therefore stands for no choice.
 */
#include "common/ui/marckindchooser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/windowglobals.h"

namespace {

// The answer of each option, in the order of optMarcType.
const char *const kAnswers[4] = {"C", "c", "U", "u"};

// A dialog shown over no window would get a task-bar entry of its own.
QWidget *ownerFor(QWidget *parent) {
  if (parent) return parent->window();
  if (QWidget *w = QApplication::activeWindow()) return w;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits("QMainWindow")) return w;
  return nullptr;
}

}  // namespace

frmSelPasteMarcType::frmSelPasteMarcType(QWidget *parent, const QString &frameCaption)
    : QDialog(ownerFor(parent), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::MSWindowsFixedSizeDialogHint),
      m_frameCaption(frameCaption) {
  setObjectName(QStringLiteral("frmSelPasteMarcType"));
  fraMarcType = new QGroupBox(this);
  fraMarcType->setObjectName(QStringLiteral("fraMarcType"));
  auto *grid = new QGridLayout(fraMarcType);
  // i % 2 is the row and i / 2 the column: option 1 ("c") lands in row 1, column 0, and option 2
  // ("U") in row 0, column 1.
  for (int i = 0; i < 4; ++i) {
    optMarcType[i] = new QRadioButton(fraMarcType);
    optMarcType[i]->setObjectName(QStringLiteral("optMarcType"));
    optMarcType[i]->setProperty("index", i);
    optMarcType[i]->setProperty("answer", QString::fromLatin1(kAnswers[i]));
    // CN in the left column, US in the right; bibliographic above.
    grid->addWidget(optMarcType[i], i % 2, i / 2);
  }
  cmdOK = new QPushButton(this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  // Push buttons in a QDialog are auto-default, so Cancel would otherwise take Enter from OK
  // whenever it has the focus.
  cmdCancel->setAutoDefault(false);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(fraMarcType);
  layout->addWidget(buttons);
  Form_Load();
}

void frmSelPasteMarcType::subSetCaptions() {
  setWindowTitle(u8("Marc类型选择"));
  cmdOK->setText(u8("确定(&O)"));
  cmdCancel->setText(u8("取消(&C)"));
  fraMarcType->setTitle(u8("选择粘贴类型"));
  const char *const captions[4] = {"CN MARC", "CN 规范", "US MARC", "US 规范"};
  for (int i = 0; i < 4; ++i) optMarcType[i]->setText(u8(captions[i]));
}

void frmSelPasteMarcType::Form_Load() {
  subSetCaptions();
  // Must follow subSetCaptions(), which puts the standard title in place.
  if (!m_frameCaption.isEmpty()) fraMarcType->setTitle(m_frameCaption);
  optMarcType[0]->setChecked(true);
  optMarcType[0]->setFocus();
  adjustSize();
  // Taken after the captions are set, since the size hint depends on their text.
  setFixedSize(sizeHint());
  subCenterForm(this);
}

void frmSelPasteMarcType::cmdOK_Click() {
  g_strMarcFileKind.clear();
  for (int i = 0; i < 4; ++i)
    if (optMarcType[i]->isChecked()) g_strMarcFileKind = QString::fromLatin1(kAnswers[i]);
  accept();
}

void frmSelPasteMarcType::cmdCancel_Click() {
  g_strMarcFileKind.clear();
  reject();
}

void frmSelPasteMarcType::keyPressEvent(QKeyEvent *event) {
  // Esc is not a way out of this choice; Cancel is.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

// accept() sets the result, so a close event that comes after OK leaves its answer alone.
void frmSelPasteMarcType::closeEvent(QCloseEvent *event) {
  // Closed by the window manager all the same: nothing chosen.
  if (result() != QDialog::Accepted) g_strMarcFileKind.clear();
  QDialog::closeEvent(event);
}

namespace orvelt::ui {

namespace {

MarcKindChooser &chooser() {
  static MarcKindChooser c;
  return c;
}

QString askDialog(QWidget *parent, const QString &frameCaption) {
  // An answer left from an earlier question must not come back as this one's.
  g_strMarcFileKind.clear();
  frmSelPasteMarcType dialog(parent, frameCaption);
  dialog.exec();
  return g_strMarcFileKind;
}

}  // namespace

QString strChooseMarcKind(QWidget *parent, const QString &frameCaption) {
  // An empty std::function tests false, which selects the dialog. A scripted answer is stored here
  // too, so the global matches the return value on both paths.
  g_strMarcFileKind = chooser() ? chooser()(parent, frameCaption) : askDialog(parent, frameCaption);
  return g_strMarcFileKind;
}

void setMarcKindChooser(MarcKindChooser c) {
  chooser() = std::move(c);
}

}  // namespace orvelt::ui
