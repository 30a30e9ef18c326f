// What a person sees of the prompts: the secret prompt hides what is typed
// and both it and Qt's standard buttons speak Chinese.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/ui/messageboxprompter.h"
#include "platform/ui/translations.h"
#include "support/whenmodal.h"

namespace {

// Reads dialogs as a person would see them and compares their texts with the Chinese expected. One
// test answers a modal secret prompt from a callback registered beforehand, since the prompt
// returns only once it is answered; the other builds a message box while Qt's translator is
// installed. The helper here returns a dialog's button texts sorted, so no comparison depends on
// how the platform arranges buttons.
QStringList buttonTexts(QWidget *dialog) {
  QStringList out;
  for (QAbstractButton *b : dialog->findChildren<QDialogButtonBox *>().value(0)->buttons())
    out << b->text();
  out.sort();
  return out;
}

TEST(SecretPrompt, HidesWhatIsTypedAndAnswersInChinese) {
  orvelt::MessageBoxPrompter boxes;
  QString echo;
  QStringList buttons;
  orvelt::test::whenModalShown<QInputDialog>([&](QInputDialog *d) {
    auto *edit = d->findChild<QLineEdit *>();
    ASSERT_TRUE(edit);
    echo = edit->echoMode() == QLineEdit::Password ? QStringLiteral("hidden")
                                                   : QStringLiteral("shown");
    buttons = buttonTexts(d);
    QTest::keyClicks(edit, QStringLiteral("Secret12"));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  bool ok = false;
  EXPECT_EQ(boxes.askSecret(QStringLiteral("新数据库"), QStringLiteral("口令："), &ok),
            QStringLiteral("Secret12"));
  EXPECT_TRUE(ok);
  EXPECT_EQ(echo, QStringLiteral("hidden"));
  // Sorting goes by UTF-16 code unit, so 取消 (U+53D6) comes before 确定 (U+786E).
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
}

TEST(QtTranslations, StandardButtonsSpeakChinese) {
  const std::unique_ptr<QTranslator> t = orvelt::ui::qtChineseTranslations();
  ASSERT_TRUE(t) << "Qt's Chinese translations are not in "
                 << orvelt::ui::qtTranslationsFolder().toStdString()
                 << " (scripts/install-deps installs qt6-translations-l10n)";
  QApplication::installTranslator(t.get());
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  const QString ok = box.button(QMessageBox::Ok)->text();
  const QString cancel = box.button(QMessageBox::Cancel)->text();
  // Both texts are copied before this point. The translator has to be in place while the box is
  // built and read, and gone again before other tests of the process run.
  QApplication::removeTranslator(t.get());
  EXPECT_TRUE(ok.contains(QStringLiteral("确定"))) << ok.toStdString();
  EXPECT_TRUE(cancel.contains(QStringLiteral("取消"))) << cancel.toStdString();
}

}  // namespace
