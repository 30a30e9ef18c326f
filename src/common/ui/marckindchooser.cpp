#include "common/ui/marckindchooser.h"

#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/ui/formhelpers.h"
#include "common/windowglobals.h"

namespace orvelt::ui {

namespace {

// CN on the left, US on the right; bibliographic above, authority below.
class KindDialog : public QDialog {
 public:
  KindDialog(QWidget *parent, const QString &frameCaption)
      : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QString::fromUtf8("Marc类型选择"));
    auto *frame = new QGroupBox(frameCaption);
    frame->setObjectName(QStringLiteral("fraMarcType"));
    auto *grid = new QGridLayout(frame);
    const struct {
      const char *caption;
      const char *answer;
      int row, col;
    } kinds[] = {{"CN MARC", "C", 0, 0},
                 {"CN 规范", "c", 1, 0},
                 {"US MARC", "U", 0, 1},
                 {"US 规范", "u", 1, 1}};
    for (int i = 0; i < 4; ++i) {
      auto *option = new QRadioButton(QString::fromUtf8(kinds[i].caption));
      option->setObjectName(QStringLiteral("optMarcType"));
      option->setProperty("index", i);
      option->setProperty("answer", QString::fromLatin1(kinds[i].answer));
      grid->addWidget(option, kinds[i].row, kinds[i].col);
      m_options[i] = option;
    }
    m_options[0]->setChecked(true);
    auto *ok = new QPushButton(QString::fromUtf8("确定(&O)"));
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QString::fromUtf8("取消(&C)"));
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());
  }

  QString answer() const {
    for (QRadioButton *o : m_options)
      if (o->isChecked()) return o->property("answer").toString();
    return QString();
  }

 protected:
  // Esc is not a way out of this choice; Cancel is.
  void keyPressEvent(QKeyEvent *event) override {
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
  }

 private:
  QRadioButton *m_options[4] = {};
};

QString askPlainDialog(QWidget *parent, const QString &frameCaption) {
  KindDialog dialog(parent, frameCaption);
  subCenterForm(&dialog);
  return dialog.exec() == QDialog::Accepted ? dialog.answer() : QString();
}

MarcKindChooser &chooser() {
  static MarcKindChooser c;
  return c;
}

}  // namespace

QString strChooseMarcKind(QWidget *parent, const QString &frameCaption) {
  g_strMarcFileKind =
      chooser() ? chooser()(parent, frameCaption) : askPlainDialog(parent, frameCaption);
  return g_strMarcFileKind;
}

void setMarcKindChooser(MarcKindChooser c) {
  chooser() = std::move(c);
}

}  // namespace orvelt::ui
