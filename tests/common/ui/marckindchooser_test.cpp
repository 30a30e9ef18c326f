// The MARC kind dialog frmSelPasteMarcType: four kinds, CN MARC chosen at
// every showing, Cancel answers "", Enter confirms, Esc is no way out, no
// close box and no task-bar entry; and an installed chooser answers in its
// place.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "common/u8.h"
#include "common/ui/marckindchooser.h"
#include "common/windowglobals.h"

namespace ui = orvelt::ui;

namespace {

// Runs the answer on the dialog once it is shown.
QString answerWith(const QString &caption, std::function<void(QDialog &)> answer,
                   QWidget *parent = nullptr) {
  QTimer::singleShot(0, [answer] {
    for (QWidget *w : QApplication::allWidgets())
      if (auto *d = qobject_cast<QDialog *>(w);
          d && d->isVisible() && d->objectName() == "frmSelPasteMarcType") {
        answer(*d);
        return;
      }
  });
  return caption.isNull() ? ui::strChooseMarcKind(parent) : ui::strChooseMarcKind(parent, caption);
}

QRadioButton *option(QDialog &d, int index) {
  for (QRadioButton *o : d.findChildren<QRadioButton *>(QStringLiteral("optMarcType")))
    if (o->property("index").toInt() == index) return o;
  return nullptr;
}

TEST(MarcKindChooser, ThePlainDialogAnswersOneOfFourKindsOrNothing) {
  struct Case {
    int option;  // -1: Cancel
    const char *answer;
  };
  for (const Case &c : {Case{0, "C"}, Case{1, "c"}, Case{2, "U"}, Case{3, "u"}, Case{-1, ""}}) {
    SCOPED_TRACE(c.option);
    g_strMarcFileKind = QStringLiteral("C01");
    QString caption, title;
    bool cnFirst = false;
    const QString got = answerWith(u8("请选择MARC流文件的MARC类型"), [&](QDialog &d) {
      title = d.windowTitle();
      caption = d.findChild<QGroupBox *>(QStringLiteral("fraMarcType"))->title();
      cnFirst = option(d, 0)->isChecked();
      if (c.option < 0) {
        d.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
      } else {
        option(d, c.option)->setChecked(true);
        d.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
      }
    });
    EXPECT_EQ(got, QString::fromLatin1(c.answer));
    EXPECT_EQ(g_strMarcFileKind, QString::fromLatin1(c.answer));
    EXPECT_EQ(title, u8("Marc类型选择"));
    EXPECT_EQ(caption, u8("请选择MARC流文件的MARC类型"));
    EXPECT_TRUE(cnFirst);
  }
}

TEST(MarcKindChooser, EscIsNoWayOutAndEnterConfirms) {
  const QString got = answerWith(u8("选择粘贴类型"), [](QDialog &d) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &esc);
    if (!d.isVisible()) return;  // closed by Esc: the answer below is ""
    option(d, 2)->setChecked(true);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&d, &enter);
  });
  EXPECT_EQ(got, "U");
}

TEST(MarcKindChooser, TheDialogsFrame) {
  QWidget owner;
  owner.show();
  QString caption;
  Qt::WindowFlags flags;
  QWidget *parent = nullptr;
  bool okDefault = false, fixed = false;
  QStringList captions;
  const QString got = answerWith(
      QString(),
      [&](QDialog &d) {
        flags = d.windowFlags();
        parent = d.parentWidget();
        caption = d.findChild<QGroupBox *>(QStringLiteral("fraMarcType"))->title();
        okDefault = d.findChild<QPushButton *>(QStringLiteral("cmdOK"))->isDefault();
        fixed = d.minimumSize() == d.maximumSize();
        for (int i = 0; i < 4; ++i) captions << option(d, i)->text();
        d.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
      },
      &owner);
  EXPECT_EQ(got, "");
  // Shown over its opener's window, so no task-bar entry of its own.
  EXPECT_EQ(parent, &owner);
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(okDefault);
  EXPECT_TRUE(fixed);
  EXPECT_EQ(caption, u8("选择粘贴类型"));
  EXPECT_EQ(captions, (QStringList{"CN MARC", u8("CN 规范"), "US MARC", u8("US 规范")}));
}

// Set ORVELT_SCREENSHOT to a file name to keep a picture of the dialog (under
// Xvfb with QT_QPA_PLATFORM=xcb for real fonts and frames).
TEST(MarcKindChooser, Picture) {
  const QString shot = qEnvironmentVariable("ORVELT_SCREENSHOT");
  answerWith(u8("请选择MARC流文件的MARC类型"), [&](QDialog &d) {
    if (!shot.isEmpty()) {
      EXPECT_TRUE(d.grab().save(shot, "PNG"));
    }
    d.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
  });
}

TEST(MarcKindChooser, AnInstalledChooserAnswersInstead) {
  QStringList captions;
  ui::setMarcKindChooser([&](QWidget *, const QString &caption) {
    captions << caption;
    return QStringLiteral("u");
  });
  EXPECT_EQ(ui::strChooseMarcKind(nullptr), "u");
  EXPECT_EQ(g_strMarcFileKind, "u");
  EXPECT_EQ(captions, QStringList{u8("选择粘贴类型")});
  ui::setMarcKindChooser({});
}

}  // namespace
