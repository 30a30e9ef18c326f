// The first administrator of a new database: the password rules hold at
// creation whichever way the password comes, and the prompt asks twice.

#include <gtest/gtest.h>

#include "common/db.h"
#include "common/environment.h"
#include "common/session.h"
#include "platform/dbconnection.h"
#include "shell/firstworker.h"
#include "shell/logincheck.h"
#include "shell/passwordpolicy.h"
#include "support/faultvfs.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

using orvelt::test::Backend;
using orvelt::test::FaultVfs;
using orvelt::test::IoKind;
using orvelt::test::ScriptedPrompter;
using namespace orvelt::shell;

namespace {

int workers() {
  typSelectResult r;
  EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT count(*) FROM lib_worker"), r), 0);
  return r.text(0, 0).toInt();
}

QStringList askedTexts() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
  return out;
}

enum class Source { Option, Environment, Prompt };

class FirstWorker : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);  // the seeded policy: at least eight characters
    ASSERT_EQ(workers(), 0);
    ScriptedPrompter::instance().clear();
    g_strCommandLine.clear();
  }
  void TearDown() override {
    qunsetenv(kAdminPasswordVariable);
    ScriptedPrompter::instance().clear();
  }
  // Sets the administrator's password from one source; the prompt gets it twice.
  int create(Source from, const QString &password) {
    auto &p = ScriptedPrompter::instance();
    switch (from) {
      case Source::Option:
        return intEnsureFirstWorker(password);
      case Source::Environment:
        qputenv(kAdminPasswordVariable, password.toUtf8());
        return intEnsureFirstWorker({});
      case Source::Prompt:
        p.answerText(password);
        p.answerText(password);
        p.answerText({}, false);  // a refused password is asked for again: then cancel
        return intEnsureFirstWorker({});
    }
    return -1;
  }
  std::unique_ptr<orvelt::test::TestDatabase> db;
};

TEST_P(FirstWorker, RulesHoldForEverySource) {
  const QString thirty = QStringLiteral("Abcdefghij0123456789Abcdefghij");
  struct Case {
    QString password;
    const char *reason;  // nullptr: taken
  };
  const Case cases[] = {
      {thirty + QStringLiteral("x"), "口令最长30个字符"},
      {QStringLiteral("short7c"), "口令须长度不少于8位"},
      {QStringLiteral("tab\there!"), "口令不能包含控制字符"},
      {thirty, nullptr},
  };
  for (const Source from : {Source::Option, Source::Environment, Source::Prompt}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.password.toStdString() + " from source " + std::to_string(int(from)));
      ScriptedPrompter::instance().clear();
      LIB_DB_Execute(QStringLiteral("DELETE FROM user_auth_lst"));
      LIB_DB_Execute(QStringLiteral("DELETE FROM lib_worker"));
      qunsetenv(kAdminPasswordVariable);
      const int r = create(from, c.password);
      const QStringList said = askedTexts();
      if (!c.reason) {
        EXPECT_EQ(r, 0);
        EXPECT_TRUE(said.isEmpty()) << said.join(u'|').toStdString();
        EXPECT_EQ(intCheckLogin(QStringLiteral("ROOT"), c.password), 0);
        continue;
      }
      EXPECT_EQ(r, kFirstWorkerRefused);
      EXPECT_EQ(workers(), 0);
      ASSERT_FALSE(said.isEmpty());
      EXPECT_TRUE(said[0].startsWith(QStringLiteral("系统管理员口令不符合要求：") +
                                     QString::fromUtf8(c.reason)))
          << said[0].toStdString();
      // Given unattended: that one message and the end. Asked: refused at
      // its first entry and asked again, so the second answer is refused
      // too before the cancel.
      EXPECT_EQ(said.size(), from == Source::Prompt ? 3 : 1);
    }
  }
}

TEST_P(FirstWorker, PromptAsksTwiceHiddenAndAgainOnAMismatch) {
  auto &p = ScriptedPrompter::instance();
  p.answerText(QStringLiteral("Passwort1"));
  p.answerText(QStringLiteral("Passwort2"));
  p.answerText(QStringLiteral("Passwort1"));
  p.answerText(QStringLiteral("Passwort1"));
  EXPECT_EQ(intEnsureFirstWorker({}), 0);
  EXPECT_EQ(p.secretLabels.size(), 4);
  EXPECT_TRUE(p.textLabels.isEmpty());  // nothing asked in the clear
  EXPECT_TRUE(p.secretLabels[0].contains(QStringLiteral("长度不少于8位")));
  EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("两次输入的新口令不一致！")});
  EXPECT_EQ(intCheckLogin(QStringLiteral("ROOT"), QStringLiteral("Passwort1")), 0);
  // The database has its worker now: nothing is asked again.
  p.clear();
  EXPECT_EQ(intEnsureFirstWorker({}), 0);
  EXPECT_TRUE(p.secretLabels.isEmpty());
}

// The record save refuses every record to a worker without a cataloguing
// level; the first administrator, the only worker of a new suite, has the
// highest, so that the suite can catalogue from its first start.
TEST_P(FirstWorker, TheAdministratorCataloguesAtTheHighestLevel) {
  ASSERT_EQ(intEnsureFirstWorker(QStringLiteral("Newcomer1")), 0);
  typSelectResult r;
  ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT catalog_level FROM lib_worker WHERE wkr_no = "
                                         "'ROOT'"),
                          r),
            0);
  EXPECT_EQ(r.text(0, 0), QStringLiteral("9"));
  g_strCatalogLevel.clear();
  ASSERT_EQ(intCheckLogin(QStringLiteral("ROOT"), QStringLiteral("Newcomer1")), 0);
  EXPECT_EQ(g_strCatalogLevel, QStringLiteral("9"));
  g_strCatalogLevel.clear();
}

// A password the policy refuses is said at its first entry: it is asked
// for anew, not typed a second time first.
TEST_P(FirstWorker, ARefusedPasswordIsSaidBeforeItIsTypedAgain) {
  auto &p = ScriptedPrompter::instance();
  p.answerText(QStringLiteral("short7c"));
  p.answerText(QStringLiteral("Passwort1"));
  p.answerText(QStringLiteral("Passwort1"));
  EXPECT_EQ(intEnsureFirstWorker({}), 0);
  ASSERT_EQ(p.secretLabels.size(), 3);
  EXPECT_EQ(p.secretLabels[1], p.secretLabels[0]) << "the first entry asked again";
  EXPECT_NE(p.secretLabels[2], p.secretLabels[0]);
  const QStringList said = askedTexts();
  ASSERT_EQ(said.size(), 1);
  EXPECT_TRUE(said[0].startsWith(QStringLiteral("系统管理员口令不符合要求：口令须长度不少于8位")))
      << said[0].toStdString();
  EXPECT_EQ(intCheckLogin(QStringLiteral("ROOT"), QStringLiteral("Passwort1")), 0);
}

TEST_P(FirstWorker, CancelEndsWithOneMessage) {
  for (int cancelledAt : {0, 1}) {
    auto &p = ScriptedPrompter::instance();
    p.clear();
    if (cancelledAt == 1) p.answerText(QStringLiteral("Passwort1"));
    p.answerText({}, false);
    EXPECT_EQ(intEnsureFirstWorker({}), kFirstWorkerRefused);
    EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("没有设置系统管理员口令，程序结束。")});
    EXPECT_EQ(workers(), 0);
  }
}

TEST_P(FirstWorker, NewDatabaseLocksOutAndAsksForEightCharacters) {
  ASSERT_EQ(intEnsureFirstWorker(QStringLiteral("Newcomer1")), 0);
  EXPECT_FALSE(blnCheckPwdPolicy(QStringLiteral("1234567")));
  EXPECT_TRUE(blnCheckPwdPolicy(QStringLiteral("12345678")));
  for (int attempt = 1; attempt <= 4; ++attempt) {
    EXPECT_EQ(intCheckLogin(QStringLiteral("ROOT"), QStringLiteral("wrong")), -1);
    EXPECT_EQ(askedTexts().last(), QStringLiteral("口令错误！")) << attempt;
  }
  EXPECT_EQ(intCheckLogin(QStringLiteral("ROOT"), QStringLiteral("wrong")), -1);
  EXPECT_EQ(askedTexts().last(), QStringLiteral("密码输入错误过多，账号被限制登录5分钟"));
  EXPECT_EQ(intCheckLogin(QStringLiteral("ROOT"), QStringLiteral("Newcomer1")), -1);  // locked
}

// A commit the disk refuses has stored nothing: neither the administrator
// nor a changed password is reported as made.
TEST(FailedCommit, NoAdministratorAndNoPasswordChange) {
  FaultVfs faults;  // before the database: its connections go through it
  orvelt::test::TestDatabase db(Backend::SQLite);
  ASSERT_TRUE(db.ok());
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  auto &p = ScriptedPrompter::instance();
  p.clear();
  faults.arm(IoKind::Write, 1, true);
  EXPECT_EQ(intEnsureFirstWorker(QStringLiteral("Newcomer1")), -1);
  EXPECT_TRUE(faults.fired());
  faults.disarm();
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
  EXPECT_EQ(workers(), 0);
  ASSERT_EQ(askedTexts().size(), 1);

  p.clear();
  ASSERT_EQ(intEnsureFirstWorker(QStringLiteral("Newcomer1")), 0);
  faults.arm(IoKind::Write, 1, true);
  EXPECT_FALSE(blnChangePassword(QStringLiteral("ROOT"), QStringLiteral("Changed22"),
                                 QStringLiteral("Changed22")));
  faults.disarm();
  EXPECT_FALSE(askedTexts().contains(QStringLiteral("成功修改登录口令！")));
  EXPECT_EQ(intCheckLogin(QStringLiteral("ROOT"), QStringLiteral("Newcomer1")), 0);
  p.clear();
}

INSTANTIATE_TEST_SUITE_P(Backends, FirstWorker,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
