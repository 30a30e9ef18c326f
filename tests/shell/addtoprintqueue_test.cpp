// The main window's add-to-queue command: it acts on the last report of a
// record window, a shown record to the card queue and a chosen copy to the
// spine-label queue, and on nothing else.

#include <gtest/gtest.h>

#include <memory>

#include "common/ui/currentwindow.h"
#include "common/windowglobals.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"
#include "printing/core/printqueue.h"
#include "shell/frmmain.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"

using orvelt::printing::printQueues;
using orvelt::printing::typQueueEntry;

namespace {

struct AddToQueue : testing::Test {
  void SetUp() override {
    auto s = orvelt::userSettings();
    s->clear();
    s->sync();
    orvelt::test::resetShellServices();
    main = std::make_unique<frmMain>();
    main->pInitialize();
    // A record window's holdings grid: a header and three copies.
    record = std::make_unique<QWidget>();
    auto *g = new orvelt::ui::OGrid(record.get());
    g->setObjectName(QStringLiteral("spdProject"));
    g->setCols(24);
    g->setRows(4);
    for (int r = 1; r < 4; ++r) {
      g->setTextMatrix(r, 1, QStringLiteral("TP312/%1").arg(r));
      g->setTextMatrix(r, 2, QStringLiteral("A%1").arg(r));
    }
    g->setCurrentCell(2, 2);
    grid = g;
    g_frmCurMarc = record.get();
  }
  void TearDown() override {
    orvelt::test::ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    main->close();
    main.reset();
    record.reset();
    printQueues().clear();
    g_blnQueueDirty = {false, false};
    g_intStatusId = 0;
    g_strStatusText.clear();
    orvelt::test::resetShellServices();
    orvelt::test::ScriptedPrompter::instance().clear();
  }
  void report(short id, const QString &text) {
    g_intStatusId = id;
    g_strStatusText = text;
    main->subAddToPrintQueue();
  }
  static QStringList queue(int i) {
    QStringList out;
    for (const typQueueEntry &e : printQueues().lvPrintQueue[size_t(i)])
      out << e.strText + "|" + e.strCallNo;
    return out;
  }

  std::unique_ptr<frmMain> main;
  std::unique_ptr<QWidget> record;
  orvelt::ui::OGrid *grid = nullptr;
};

}  // namespace

TEST_F(AddToQueue, ARecordToTheCardsOncePerPress) {
  report(0, QStringLiteral(" 0000000001 "));
  report(0, QStringLiteral("0000000001"));
  EXPECT_EQ(queue(1), (QStringList{"0000000001|", "0000000001|"}));
  EXPECT_EQ(g_strStatusText, "0000000001");
  EXPECT_TRUE(g_blnQueueDirty[1]);
  EXPECT_FALSE(g_blnQueueDirty[0]);
  EXPECT_TRUE(printQueues().buttonsEnabled(1));
  EXPECT_TRUE(queue(0).isEmpty());
}

TEST_F(AddToQueue, ACopyToTheSpineLabelsEveryRowWhileTicked) {
  // Ticked at start.
  report(2, QStringLiteral("A2"));
  EXPECT_EQ(queue(0), (QStringList{"A1|TP312/1", "A2|TP312/2", "A3|TP312/3"}));
  EXPECT_TRUE(g_blnQueueDirty[0]);
  main->setMenuItemChecked(QStringLiteral("mnuViewBookMark"), false);
  report(2, QStringLiteral("A2"));
  EXPECT_EQ(queue(0).size(), 4);
  EXPECT_EQ(queue(0).last(), "A2|TP312/2");
  EXPECT_TRUE(queue(1).isEmpty());
}

TEST_F(AddToQueue, NothingForOtherReportsNoRowsOrAClosedWindow) {
  report(4, QStringLiteral("cell"));
  report(0, QStringLiteral("   "));
  report(7, QStringLiteral("x"));
  EXPECT_TRUE(queue(0).isEmpty());
  EXPECT_TRUE(queue(1).isEmpty());
  EXPECT_FALSE(g_blnQueueDirty[0] || g_blnQueueDirty[1]);
  // Ticked with a grid without copies: nothing added, yet marked unsaved.
  grid->setRows(1);
  report(2, QStringLiteral("A2"));
  EXPECT_TRUE(queue(0).isEmpty());
  EXPECT_TRUE(g_blnQueueDirty[0]);
  // The window that reported has been closed since.
  g_blnQueueDirty = {false, false};
  record.reset();
  report(2, QStringLiteral("A2"));
  EXPECT_TRUE(queue(0).isEmpty());
  EXPECT_FALSE(g_blnQueueDirty[0]);
}

// The main window's closing asks about the queues' own unsaved flags.
TEST_F(AddToQueue, ClosingAsksAboutAnUnsavedQueue) {
  auto &p = orvelt::test::ScriptedPrompter::instance();
  report(0, QStringLiteral("0000000001"));
  main->show();
  p.answer(orvelt::AnswerCancel);
  EXPECT_FALSE(main->close());
  EXPECT_TRUE(g_blnQueueDirty[1]);
  ASSERT_EQ(p.asked.size(), 1);
  EXPECT_EQ(p.asked[0].request.text, QString::fromUtf8("打印队列数据尚未保存，是否确认退出？"));
  p.clear();
  p.answer(orvelt::AnswerOk);
  EXPECT_TRUE(main->close());
  EXPECT_FALSE(g_blnQueueDirty[1]);
}
