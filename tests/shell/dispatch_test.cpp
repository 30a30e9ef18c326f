// The command dispatcher ignores what a command throws, as the menus always
// have, and writes it to the daily log.

#include <gtest/gtest.h>

#include <QFile>

#include <stdexcept>

#include "common/environment.h"
#include "common/errorreport.h"
#include "platform/gbk.h"
#include "platform/settings.h"
#include "shell/frmmain.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using orvelt::test::ScriptedPrompter;

// Sends three commands: one throws a std::exception, one throws an int and one returns normally.
// The count shows that each reached its service, and the log must name only the first two.
TEST(CommandDispatch, WhatACommandThrowsIsLoggedAndGoesNoFurther) {
  orvelt::test::TempHome home;
  ASSERT_EQ(intReadEnvironment(), 0);
  // A fixed clock makes both the name of the log file and the time in its lines known.
  orvelt::setLogClock([] { return QDateTime(QDate(2026, 5, 6), QTime(9, 30)); });
  const QString log = varGetSysValue(15).toString() + "2026-05-06_Log.log";
  // Lines left by an earlier run could otherwise satisfy the checks below.
  QFile::remove(log);
  orvelt::test::resetShellServices();
  ScriptedPrompter::instance().clear();
  {
    frmMain w;
    w.pInitialize();
    int calls = 0;
    struct FailingWorkSpace : orvelt::ui::NoBusinessWindows {
      int &calls;
      explicit FailingWorkSpace(int &c) : calls(c) {}
      void openWorkSpace() override {
        ++calls;
        throw std::runtime_error("window failed");
      }
    };
    struct FailingCommonSearch : orvelt::ui::NoRecordWindows {
      int &calls;
      explicit FailingCommonSearch(int &c) : calls(c) {}
      void showCommonSearchBox(int) override {
        ++calls;
        // An int has no what(), so the log can only call it an unknown exception.
        throw 42;
      }
    };
    struct CountedPrintQueue : orvelt::ui::NoOptionsAndPrinting {
      int &calls;
      explicit CountedPrintQueue(int &c) : calls(c) {}
      void openPrintQueue() override { ++calls; }
    };
    orvelt::ui::setBusinessWindows(std::make_unique<FailingWorkSpace>(calls));
    orvelt::ui::setRecordWindows(std::make_unique<FailingCommonSearch>(calls));
    orvelt::ui::setOptionsAndPrinting(std::make_unique<CountedPrintQueue>(calls));
    w.cmdBar_ItemClick("mnuFileWorkSpace");
    w.tbToolBar_ButtonClick("CommonSearch1");
    w.cmdBar_ItemClick("mnuViewArray");
    // One call from each command: a throw in one must not keep the next from running.
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());  // no box of the dispatcher's
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w.close();
  }
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The log is GBK with CRLF line ends, so it is decoded before it is compared with the UTF-8
  // texts.
  const QStringList lines = gbk::decode(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  const QStringList expected = {
      QString::fromUtf8("2026-05-06 09:30:00;命令mnuFileWorkSpace出错，已忽略：window failed"),
      QString::fromUtf8("2026-05-06 09:30:00;命令CommonSearch1出错，已忽略：未知异常"),
  };
  for (const QString &e : expected) EXPECT_TRUE(lines.contains(e)) << e.toStdString();
  EXPECT_FALSE(lines.join('\n').contains("mnuViewArray"));
  // The services still refer to calls, which ended with the block above, so they are dropped here.
  orvelt::test::resetShellServices();
  orvelt::setLogClock(nullptr);
}
