/*
 * Checks how a message argument becomes a box on screen: the text lookup, the icon, buttons,
 * default answer and beep chosen by its first letter, and the number the caller gets back. The
 * fixture fills the global message and parameter tables by hand, so most cases need no database.
 * Boxes go to the ScriptedPrompter, which records each request and can be given an answer
 * beforehand. Because the tables, the prompter and the beep handler are global, they are set up
 * and reset around every test.
 */
#include <gtest/gtest.h>

#include "common/environment.h"
#include "common/messages.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "tables.h"

using orvelt::test::ScriptedPrompter;
using namespace orvelt;

namespace {

class MessagesTest : public testing::Test {
 protected:
  void SetUp() override {
    g_arrMsg = test::table({"msg_id", "msg_content"}, {{"ECM504", "没有%S的权限，%s不换"},
                                                       {"ICM001", "第一行\\N第二行\\n第三行"},
                                                       {"WCM002", "是否继续？"}});
    g_arrSysPara = test::table({"sys_para_code", "sys_para_value"}, {{"1", "测试图书馆"}});
    ScriptedPrompter::instance().clear();
    setBeepHandler([this] { ++beeps; });
  }
  void TearDown() override {
    // The handler captured this fixture, so it has to be gone before the fixture is destroyed.
    setBeepHandler({});
    g_arrMsg = {};
    g_arrSysPara = {};
  }
  // Needs at least one recorded box, since QList::last() may not be called on an empty list. The
  // reference is into the prompter's own list, so read it before the next clear().
  const PromptRequest &last() { return ScriptedPrompter::instance().asked.last().request; }
  int beeps = 0;
};

TEST_F(MessagesTest, TextLookupReplacesFirstPlaceholderAndBreakOnce) {
  // The first six characters, ECM504, find the row and the rest, 2001, fills %S. With no rest, the
  // placeholder becomes empty text.
  EXPECT_EQ(strGetMsgText("ECM5042001"), QString::fromUtf8("没有2001的权限，%s不换"));
  EXPECT_EQ(strGetMsgText("ECM504"), QString::fromUtf8("没有的权限，%s不换"));
  EXPECT_EQ(strGetMsgText("ICM001"), QString::fromUtf8("第一行\n第二行\\n第三行"));
  // Codes compare with their letter case; an unknown code comes back whole.
  EXPECT_EQ(strGetMsgText("ecm504x"), "ecm504x");
  EXPECT_EQ(strGetMsgText("E"), "E");
}

TEST_F(MessagesTest, BoxPerTypeLetter) {
  struct Case {
    const char *arg;
    QChar type;
    PromptIcon icon;
    PromptButtons buttons;
    PromptAnswer def;
    const char *text;
    int beeps;
  };
  // The first letter picks the box and is cut from literal text. W and Q default to Cancel but S
  // to OK, though Q and S share icon and buttons. A text starting with none of the known letters
  // is kept whole, with type ' ', an error icon and no beep.
  const Case cases[] = {
      {"ECM5042004", u'E', PromptIcon::Error, PromptButtons::Ok, AnswerOk, "没有2004的权限，%s不换",
       1},
      {"I数据库连接成功！", u'I', PromptIcon::Information, PromptButtons::Ok, AnswerOk,
       "数据库连接成功！", 0},
      {"WCM002", u'W', PromptIcon::Warning, PromptButtons::OkCancel, AnswerCancel, "是否继续？", 1},
      {"Q真的删除？", u'Q', PromptIcon::Question, PromptButtons::OkCancel, AnswerCancel,
       "真的删除？", 1},
      {"S重新连接？", u'S', PromptIcon::Question, PromptButtons::OkCancel, AnswerOk, "重新连接？",
       1},
      {"与数据库连接失败", u' ', PromptIcon::Error, PromptButtons::Ok, AnswerOk, "与数据库连接失败",
       0},
      {"XCM999 whole", u' ', PromptIcon::Error, PromptButtons::Ok, AnswerOk, "XCM999 whole", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arg);
    // The handler only adds up, so without this reset a later case would also count the beeps of
    // earlier ones.
    beeps = 0;
    ScriptedPrompter::instance().clear();
    intShowMsg(QString::fromUtf8(c.arg));
    ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
    EXPECT_EQ(last().type, c.type);
    EXPECT_EQ(last().icon, c.icon);
    EXPECT_EQ(last().buttons, c.buttons);
    EXPECT_EQ(last().defaultAnswer, c.def);
    EXPECT_EQ(last().text, QString::fromUtf8(c.text));
    EXPECT_EQ(last().title, QString::fromUtf8("测试图书馆"));
    EXPECT_EQ(beeps, c.beeps);
  }
}

TEST_F(MessagesTest, Results) {
  struct Case {
    const char *arg;
    std::optional<PromptAnswer> answer;  // none: the box's default
    short result;
  };
  // OK gives 1 and Cancel gives 2. The E box offers only OK, so it gives 1 even when Cancel is
  // scripted.
  const Case cases[] = {
      {"W继续？", std::nullopt, 2}, {"Q继续？", std::nullopt, 2}, {"S继续？", std::nullopt, 1},
      {"W继续？", AnswerOk, 1},     {"S继续？", AnswerCancel, 2}, {"E出错", AnswerCancel, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arg);
    ScriptedPrompter::instance().clear();
    if (c.answer) ScriptedPrompter::instance().answer(*c.answer);
    EXPECT_EQ(intShowMsg(QString::fromUtf8(c.arg)), c.result);
  }
}

TEST_F(MessagesTest, BeforeTheTableIsLoadedCodesShowAsText) {
  // With no rows to match, the argument is handled as literal text: E selects the error box and is
  // cut off, leaving "CM504x".
  g_arrMsg = {};
  intShowMsg("ECM504x");
  EXPECT_EQ(last().text, "CM504x");
  EXPECT_EQ(last().icon, PromptIcon::Error);
}

// A write that found its row gone says so, from the message table of the
// database or, without one, in its own words; a write that found it says
// nothing.
TEST_F(MessagesTest, AWriteThatFoundNoRowSaysAnotherWorkstationHadIt) {
  const QString text = QString::fromUtf8("该记录已被他人修改或删除，请重新读取。");
  EXPECT_TRUE(blnRowsTouched(1));
  EXPECT_TRUE(blnRowsTouched(3));
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  EXPECT_FALSE(blnRowsTouched(0));
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(last().text, text);
  EXPECT_EQ(last().icon, PromptIcon::Error);
  for (const test::Backend b : {test::Backend::SQLite, test::Backend::PostgreSQL}) {
    SCOPED_TRACE(int(b));
    test::TestDatabase db(b);
    ASSERT_TRUE(db.ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    // Proves that the loaded table holds the row, so the box text below comes from the database
    // and not from the built-in wording.
    ASSERT_EQ(strGetMsgText(QString::fromLatin1(kMsgRowChangedElsewhere)), text);
    ScriptedPrompter::instance().clear();
    EXPECT_FALSE(blnRowsTouched(0));
    ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
    EXPECT_EQ(last().text, text);
    EXPECT_EQ(last().type, u'E');
  }
}

}  // namespace
