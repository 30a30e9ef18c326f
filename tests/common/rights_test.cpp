/*
 * Checks whether a worker may use a module code, and which message a refusal shows. The answer
 * depends on the worker number, the global right list, the mode and, in mode 5, the
 * g_blnWorkerCode2 flag, so each case sets these globals before the call and then looks at what
 * the prompter recorded.
 */
#include <gtest/gtest.h>

#include "common/environment.h"
#include "common/rights.h"
#include "common/session.h"
#include "support/scriptedprompter.h"
#include "tables.h"

using orvelt::test::ScriptedPrompter;

namespace {

TEST(Rights, CheckByWorkerAndMode) {
  g_arrMsg = orvelt::test::table({"msg_id", "msg_content"}, {{"ECM504", "无权限%S"}});
  g_arrRights = orvelt::test::table({"modu_code"}, {{"2000"}, {"2001"}});
  struct Case {
    const char *worker;
    const char *code;
    short mode;
    bool code2;
    bool granted;
    const char *shown;  // nullptr: no message
  };
  // ROOT passes without a listed code, but only in capitals. Codes match whole, so "200" does not
  // match "2000". Mode 4 grants an unlisted code, mode 5 follows the flag and refuses silently,
  // and mode 3 refuses even the listed 2000.
  const Case cases[] = {
      {"ROOT", "9999", 0, false, true, nullptr},
      {"ROOT", "9999", 7, false, true, nullptr},
      {"root", "9999", 0, false, false, "无权限9999"},
      {"W1", "2001", 0, false, true, nullptr},
      {"W1", "2004", 0, false, false, "无权限2004"},
      {"W1", "200", 0, false, false, "无权限200"},
      {"W1", "2004", 4, false, true, nullptr},
      {"W1", "2004", 5, false, false, nullptr},
      {"W1", "2004", 5, true, true, nullptr},
      {"W1", "2000", 3, false, false, "无权限2000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.worker << " " << c.code << " mode " << c.mode);
    ScriptedPrompter::instance().clear();
    g_strWorkerNo = c.worker;
    g_blnWorkerCode2 = c.code2;
    EXPECT_EQ(blnCheckRight(c.code, c.mode, true), c.granted);
    if (c.shown) {
      ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
      EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.text, QString::fromUtf8(c.shown));
    } else {
      EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
    }
  }
  // Without a right list every code is refused; the refusal may stay silent.
  ScriptedPrompter::instance().clear();
  g_arrRights = {};
  g_strWorkerNo = "W1";
  EXPECT_FALSE(blnCheckRight("2000", 0, false));
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  // There is no fixture here to clean up, so the globals are reset by hand for the tests that
  // follow.
  g_strWorkerNo.clear();
  g_blnWorkerCode2 = false;
  g_arrMsg = {};
}

}  // namespace
