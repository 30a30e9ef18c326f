// The go-to-field dialog and the one-line input box, typed into as a person
// types: the key filter, the OK rules, the untrimmed answer, the caller's
// caption, prompt and length limit, and the cancelled answer.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "aids/frmgotofield.h"
#include "aids/frminputbox.h"
#include "common/u8.h"
#include "common/windowglobals.h"
#include "support/whenmodal.h"

using orvelt::test::whenModalShown;

namespace {

// Types into the two small dialogs through strGotoField and strInputBox, which return the answer,
// or an empty string when the dialog is left without OK. Each call blocks until its window closes,
// so the callback that types is registered first. Several tests put "stale" into g_strDlgResult
// beforehand, to show that an earlier answer never passes for a new one. Captions are copied
// inside the callback and compared after the dialog has gone.
TEST(GotoField, ThreeDigitsEnableOkAndEnterAnswers) {
  g_strDlgResult = QStringLiteral("stale");
  QString caption;
  whenModalShown<frmGotoField>([&](frmGotoField *d) {
    caption = d->windowTitle() + u'|' + d->lblTitle->text();
    QTest::keyClicks(d->txtField, QStringLiteral("2"));
    EXPECT_FALSE(d->cmdOK->isEnabled());
    QTest::keyClicks(d->txtField, QStringLiteral("0"));
    EXPECT_FALSE(d->cmdOK->isEnabled());
    // Enter while OK is off answers nothing.
    QTest::keyClick(d->txtField, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    QTest::keyClicks(d->txtField, QStringLiteral("0"));
    EXPECT_TRUE(d->cmdOK->isEnabled());
    QTest::keyClick(d->txtField, Qt::Key_Return);
  });
  // The third digit turned OK on, and the Enter after it closed the dialog with this answer.
  EXPECT_EQ(strGotoField(nullptr), "200");
  EXPECT_EQ(caption, u8("字段定位|请输入要定位的字段"));
}

TEST(GotoField, LettersAndBlanksNeverReachTheBox) {
  whenModalShown<frmGotoField>([&](frmGotoField *d) {
    // Of the five keys only the digit and the point pass; the letters and the blank are dropped
    // one by one.
    QTest::keyClicks(d->txtField, QStringLiteral("a 1b."));
    EXPECT_EQ(d->txtField->text(), "1.");
    // Pasted text is held to the same keys.
    d->txtField->clear();
    // An insertion is judged as a whole: the x spoils it, so the 7 does not get in either.
    d->txtField->insert(QStringLiteral("x7"));
    EXPECT_EQ(d->txtField->text(), "");
    QTest::keyClicks(d->txtField, QStringLiteral("6061"));
    // The box holds three characters, and the fourth key is lost.
    EXPECT_EQ(d->txtField->text(), "606");
    QTest::keyClick(d->txtField, Qt::Key_Backspace);
    EXPECT_EQ(d->txtField->text(), "60");
    // OK follows the text both ways: back at two characters it is off again.
    EXPECT_FALSE(d->cmdOK->isEnabled());
    d->cmdCancel->click();
  });
  EXPECT_EQ(strGotoField(nullptr), "");
}

TEST(InputBox, CallersCaptionPromptAndALeadingBlankKept) {
  g_strDlgResult = QStringLiteral("stale");
  QString seen;
  whenModalShown<frmInputBox>([&](frmInputBox *d) {
    seen = d->windowTitle() + u'|' + d->lblTitle->text();
    EXPECT_FALSE(d->cmdOK->isEnabled());
    // Blanks only: OK stays off, Enter does nothing.
    QTest::keyClicks(d->txtInput, QStringLiteral("   "));
    EXPECT_FALSE(d->cmdOK->isEnabled());
    QTest::keyClick(d->txtInput, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    d->txtInput->clear();
    // OK asks for something other than blanks, but the answer keeps its blanks: " b1 " comes back
    // with both.
    QTest::keyClicks(d->txtInput, QStringLiteral(" b1 "));
    EXPECT_TRUE(d->cmdOK->isEnabled());
    QTest::keyClick(d->txtInput, Qt::Key_Return);
  });
  EXPECT_EQ(strInputBox(nullptr, u8("MARC子字段删除"), u8("MARC子字段")), " b1 ");
  EXPECT_EQ(seen, u8("MARC子字段删除|MARC子字段"));

  // Without a caption of its own: "输入框".
  whenModalShown<frmInputBox>([&](frmInputBox *d) {
    seen = d->windowTitle();
    d->cmdCancel->click();
  });
  // A null caption selects the default one, which is checked below.
  EXPECT_EQ(strInputBox(nullptr, QString(), u8("请输入名字")), "");
  EXPECT_EQ(seen, u8("输入框"));
}

TEST(InputBox, TheLimitRefusesAFifthCharacter) {
  whenModalShown<frmInputBox>([&](frmInputBox *d) {
    QTest::keyClicks(d->txtInput, QStringLiteral("200ab"));
    EXPECT_EQ(d->txtInput->text(), "200a");
    d->cmdOK->click();
  });
  // The limit of 4 is given here, yet it is in force when the callback above types, since that
  // runs only inside this call.
  EXPECT_EQ(strInputBox(nullptr, QString(), QString(), 4), "200a");
  // Every use starts from the defaults: no limit.
  whenModalShown<frmInputBox>([&](frmInputBox *d) {
    QTest::keyClicks(d->txtInput, QStringLiteral("200ab"));
    d->cmdOK->click();
  });
  EXPECT_EQ(strInputBox(nullptr, QString(), QString()), "200ab");
}

TEST(SmallDialogs, CancelAndTheCloseBoxAnswerNothing) {
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    whenModalShown<frmInputBox>([&](frmInputBox *d) {
      // Text that would make a valid answer is typed first, so the empty result can come only from
      // the way the dialog was left.
      QTest::keyClicks(d->txtInput, QStringLiteral("typed"));
      // Both arms of the conditional need the same type; close() returns a bool and click()
      // nothing, hence the cast.
      closeBox ? (void)d->close() : d->cmdCancel->click();
    });
    g_strDlgResult = QStringLiteral("stale");
    EXPECT_EQ(strInputBox(nullptr, QString(), QString()), "");
    whenModalShown<frmGotoField>([&](frmGotoField *d) {
      QTest::keyClicks(d->txtField, QStringLiteral("300"));
      closeBox ? (void)d->close() : d->cmdCancel->click();
    });
    g_strDlgResult = QStringLiteral("stale");
    EXPECT_EQ(strGotoField(nullptr), "");
  }
}

}  // namespace
