// The publication-year question, offscreen: its texts, its default button,
// and what each way of closing it answers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "common/u8.h"
#include "common/windowglobals.h"
#include "recordwindow/editor/frmpubyear.h"
#include "support/whenmodal.h"

namespace {

TEST(PubYear, TextsAndButtons) {
  frmPubYear d;
  EXPECT_EQ(d.windowTitle(), u8("出版年著录不正确"));
  EXPECT_EQ(d.lblPrompt->text(), u8("请正确著录出版年,例如"));
  EXPECT_EQ(d.lblExamples->text(), u8("2000\n2000-\n清乾隆八年[1743]\nno date"));
  EXPECT_EQ(d.lblExamples2->text(), u8("2000.8\n2000-2008\n出版年不详\nn.d."));
  EXPECT_EQ(d.cmdMarc->text(), u8("编辑MARC"));
  EXPECT_EQ(d.cmdNoYear->text(), u8("忽略"));
  EXPECT_TRUE(d.cmdMarc->isDefault());
  EXPECT_FALSE(d.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(d.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(d.isModal());
}

TEST(PubYear, EachWayOfClosingItAnswers) {
  struct Case {
    const char *name;
    // Runs while the question is open and is handed the dialog on screen.
    std::function<void(frmPubYear *)> close;
    // True only for cmdMarc and the key that presses it; closing or rejecting counts as ignoring.
    bool edit;
  };
  const Case cases[] = {
      {"编辑MARC", [](frmPubYear *d) { d->cmdMarc->click(); }, true},
      {"忽略", [](frmPubYear *d) { d->cmdNoYear->click(); }, false},
      {"Enter takes the default",
       [](frmPubYear *d) {
         QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
         // Offscreen the dialog may have no focus widget; the key then goes to the dialog itself,
         // which presses the default button. sendEvent delivers at once, so the event can live on
         // the stack.
         QApplication::sendEvent(d->focusWidget() ? d->focusWidget() : d, &enter);
       },
       true},
      {"the close box", [](frmPubYear *d) { d->close(); }, false},
      {"Escape", [](frmPubYear *d) { d->reject(); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A stale value, so that the empty result of the cases that do not edit proves the question
    // clears the global.
    g_strDlgResult = "left over";
    // Set up before the question is asked, because the next call blocks until the dialog closes.
    orvelt::test::whenModalShown<frmPubYear>(c.close);
    EXPECT_EQ(blnAskEditPubYear(nullptr), c.edit);
    EXPECT_EQ(g_strDlgResult, c.edit ? "edit" : "");
  }
}

}  // namespace
