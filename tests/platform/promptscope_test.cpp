// The prompter scope of batch jobs: messages collected and shown once at the
// end, questions answered at once, scopes nested.

#include <gtest/gtest.h>

#include <optional>

#include "platform/prompter.h"
#include "support/scriptedprompter.h"

using namespace orvelt;
using orvelt::test::ScriptedPrompter;

namespace {

// Cancel becomes the default answer as soon as the box offers more than Ok; a plain Ok box keeps
// the default of a fresh PromptRequest.
PromptRequest box(PromptIcon icon, const QString &text, PromptButtons buttons = PromptButtons::Ok) {
  PromptRequest r;
  r.icon = icon;
  r.title = QString::fromUtf8("编目");
  r.text = text;
  r.buttons = buttons;
  if (buttons != PromptButtons::Ok) r.defaultAnswer = AnswerCancel;
  return r;
}

// ScriptedPrompter is one shared instance, so boxes and scripted answers of one test would still
// be there for the next and upset the exact sizes of p.asked.
struct PromptScopeTest : ::testing::Test {
  void SetUp() override { ScriptedPrompter::instance().clear(); }
  void TearDown() override { ScriptedPrompter::instance().clear(); }
  ScriptedPrompter &p = ScriptedPrompter::instance();
};

}  // namespace

TEST_F(PromptScopeTest, MessagesComeOnceAtTheEndWithTheirCounts) {
  {
    // The braces around the scope matter: the summary is shown when the scope is destroyed, so
    // p.asked is empty inside them and holds one box after them.
    PromptScope scope(QString::fromUtf8("批量保存"));
    EXPECT_EQ(&prompter(), &scope);
    for (int i = 0; i < 3; ++i) prompter().ask(box(PromptIcon::Information, "record saved late"));
    prompter().ask(box(PromptIcon::Error, "field too long"));
    prompter().ask(box(PromptIcon::Information, "record saved late"));
    EXPECT_TRUE(p.asked.isEmpty());
    // count() takes every message, 3 + 1 + 1 = 5, while entries() merges equal ones: four of
    // "record saved late" and one "field too long".
    EXPECT_EQ(scope.count(), 5);
    ASSERT_EQ(scope.entries().size(), 2);
    EXPECT_EQ(scope.entries()[0].times, 4);
  }
  EXPECT_EQ(&prompter(), &p);
  ASSERT_EQ(p.asked.size(), 1);
  const PromptRequest &s = p.asked[0].request;
  EXPECT_EQ(s.title, QString::fromUtf8("批量保存"));
  EXPECT_EQ(s.icon, PromptIcon::Error);  // the gravest of them
  EXPECT_EQ(s.buttons, PromptButtons::Ok);
  // The order is that of first arrival, not of gravity, and a count is added only to a message
  // that came more than once.
  EXPECT_EQ(s.text, QString::fromUtf8("处理过程中共有 5 条提示：\nrecord saved late（4 次）\n"
                                      "field too long"));
}

TEST_F(PromptScopeTest, QuestionsAreAskedAtOnceAndNothingCollectedShowsNothing) {
  {
    PromptScope scope("job");
    p.answer(AnswerOk);
    EXPECT_EQ(prompter().ask(box(PromptIcon::Question, "go on?", PromptButtons::OkCancel)),
              AnswerOk);
    // The buttons decide, not the icon: a warning that offers Cancel needs a reply, so it is
    // passed on at once and not collected.
    EXPECT_EQ(
        prompter().ask(box(PromptIcon::Warning, "a warning with Cancel", PromptButtons::OkCancel)),
        AnswerCancel);
    bool ok = true;
    prompter().askText("t", "label", "x", &ok);
    EXPECT_EQ(p.asked.size(), 2);
    EXPECT_EQ(p.textLabels, QStringList{"label"});
  }
  EXPECT_EQ(p.asked.size(), 2);  // no summary of nothing
}

TEST_F(PromptScopeTest, AnInnerScopeHandsItsMessagesToTheOuterOne) {
  {
    PromptScope outer("outer");
    prompter().ask(box(PromptIcon::Warning, "w"));
    {
      PromptScope inner("inner");
      prompter().ask(box(PromptIcon::Information, "i"));
      prompter().ask(box(PromptIcon::Warning, "w"));
    }
    EXPECT_EQ(&prompter(), &outer);
    EXPECT_TRUE(p.asked.isEmpty());
    // One from the outer scope and two from the inner. The two "w" merge although they came
    // through different scopes, which gives w twice and i once.
    EXPECT_EQ(outer.count(), 3);
  }
  ASSERT_EQ(p.asked.size(), 1);
  EXPECT_EQ(p.asked[0].request.title, "outer");
  EXPECT_EQ(p.asked[0].request.icon, PromptIcon::Warning);
  EXPECT_EQ(p.asked[0].request.text, QString::fromUtf8("处理过程中共有 3 条提示：\nw（2 次）\ni"));
}

TEST_F(PromptScopeTest, ManyDistinctMessagesListTheFirstTen) {
  {
    PromptScope scope("job");
    for (int i = 0; i < 25; ++i)
      prompter().ask(box(PromptIcon::Information, QStringLiteral("message %1").arg(i)));
  }
  ASSERT_EQ(p.asked.size(), 1);
  const QStringList lines = p.asked[0].request.text.split('\n');
  // A heading, ten listed messages and a last line make 12; that last line names the other 25 - 10
  // = 15.
  ASSERT_EQ(lines.size(), 1 + PromptScope::kMaxListed + 1);
  EXPECT_EQ(lines[1], "message 0");
  EXPECT_EQ(lines[10], "message 9");
  EXPECT_EQ(lines.back(), QString::fromUtf8("……另有 15 种提示未列出。"));
}

// A job's closing message: alone when nothing was collected, above the
// collected messages (which cannot push it out of the box) when something
// was, and handed to an outer scope as one of its messages.
TEST_F(PromptScopeTest, AClosingMessageComesFirstAndAlwaysComes) {
  struct Case {
    const char *what;
    int collected;
    bool nested;
    PromptIcon icon;
    const char *text;
  };
  const Case cases[] = {
      {"nothing collected", 0, false, PromptIcon::Information, "done: 3 changed"},
      {"many collected", 25, false, PromptIcon::Warning,
       "done: 3 changed\n\n处理过程中共有 25 条提示：\nmessage 0"},
      {"inside an outer scope", 1, true, PromptIcon::Warning,
       "处理过程中共有 2 条提示：\ndone: 3 changed\nmessage 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    p.clear();
    {
      // Declared before scope and so destroyed after it: the inner scope hands over its messages
      // first, and only then does the outer one show its box.
      std::optional<PromptScope> outer;
      if (c.nested) outer.emplace("outer");
      PromptScope scope("job");
      for (int i = 0; i < c.collected; ++i)
        prompter().ask(box(PromptIcon::Warning, QStringLiteral("message %1").arg(i)));
      // Set after the messages and still shown first. Its Information icon does not lower the
      // summary's: with warnings collected the box is a Warning.
      scope.setClosing(box(PromptIcon::Information, "done: 3 changed"));
    }
    ASSERT_EQ(p.asked.size(), 1);
    const PromptRequest &shown = p.asked[0].request;
    EXPECT_EQ(shown.icon, c.icon);
    EXPECT_EQ(shown.buttons, PromptButtons::Ok);
    EXPECT_TRUE(shown.text.startsWith(QString::fromUtf8(c.text))) << shown.text.toStdString();
  }
}
