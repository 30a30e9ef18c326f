/*
 * Checks logging in, from the password stored in lib_worker up to the main window that a login
 * opens. Most of it runs on a fresh database for each case and backend, where intCheckLogin either
 * sets the session globals or shows a message and leaves them as they were. The login dialogs and
 * the forced password change are driven over the same tables. System parameters steer the outcome,
 * so setParam has to write and reload them before the attempt. The tests at the end need no
 * TestDatabase: they cover the policy digits, a start without an ini file, the command line and
 * the version text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "common/db.h"
#include "common/environment.h"
#include "common/md5.h"
#include "common/session.h"
#include "shell/frmbmlogo.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/logincheck.h"
#include "shell/passwordpolicy.h"
#include "shell/startup.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

namespace {

// Replaces the options and printing service so that loading the run windows is only counted: once
// for a first login, not at all for a re-login.
struct RunWindowsCounter : orvelt::ui::NoOptionsAndPrinting {
  int &count;
  explicit RunWindowsCounter(int &c) : count(c) {}
  void loadRunWindows() override { ++count; }
};

// Replaces the parameter's row and reloads the parameters, without which the next check would
// still use the old value. A null QString leaves the parameter absent, while an empty one is still
// written as a row. ASSERT_EQ needs a function that returns void.
void setParam(const QString &code, const QString &value) {
  LIB_DB_Execute(QStringLiteral("DELETE FROM sys_comm_para WHERE sys_para_code=") +
                 strSqlQuote(code));
  if (!value.isNull())
    LIB_DB_Execute(QStringLiteral("INSERT INTO sys_comm_para (sys_para_code, sys_para_name, "
                                  "sys_para_value) VALUES (%1, 'x', %2)")
                       .arg(strSqlQuote(code), strSqlQuote(value)));
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
}

// Gives a null string when nothing was asked, so a missing message fails the comparison instead of
// reading from an empty list.
QString lastText() {
  auto &p = ScriptedPrompter::instance();
  return p.asked.isEmpty() ? QString() : p.asked.last().request.text;
}

// This returns a value, so it can use only EXPECT_EQ; ASSERT_EQ would not compile here.
int count(const QString &sql) {
  typSelectResult r;
  EXPECT_EQ(LIB_DB_Select(sql, r), 0) << sql.toStdString();
  return r.text(0, 0).toInt();
}

class Login : public testing::TestWithParam<Backend> {
 protected:
  // Registers one worker who can log in: W1 with the password secret, a row in user_auth_lst, and
  // this computer linked both to W1 and to location L1.
  void SetUp() override {
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    // These cases start without a policy or a lock-out; each sets what it
    // needs (the seeded defaults have their own test).
    setParam(QStringLiteral("70"), QStringLiteral("0"));
    setParam(QStringLiteral("73"), QStringLiteral("00000"));
    const QString host = strGetComputerName().toUpper();
    LIB_DB_Execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_flag) VALUES "
                                  "('W1', %1, '1')")
                       .arg(strSqlQuote(strStoredPasswordForm(QStringLiteral("secret")))));
    LIB_DB_Execute(QStringLiteral("INSERT INTO user_auth_lst VALUES ('W1', '2000')"));
    LIB_DB_Execute(
        QStringLiteral("INSERT INTO user_comp_lst VALUES ('W1', %1)").arg(strSqlQuote(host)));
    LIB_DB_Execute(
        QStringLiteral("INSERT INTO loca_comp_lst VALUES (%1, 'L1')").arg(strSqlQuote(host)));
    g_strCommandLine.clear();
    // No test logs in as this worker, so a refused attempt that touched the session would show.
    g_strWorkerNo = QStringLiteral("PREV");
    ScriptedPrompter::instance().clear();
    // None of these cases should end the program; if one does, the desktop put in here turns that
    // into a test failure.
    orvelt::shell::setDesktop(std::make_unique<orvelt::test::EndRecordingDesktop>(
        [] { FAIL() << "the program ended"; }));
  }
  void TearDown() override { orvelt::test::resetShellServices(); }
  std::unique_ptr<orvelt::test::TestDatabase> db;
};

TEST_P(Login, PasswordFormsAndSession) {
  // Mixed case is accepted because parameter 73 is all zeros: without a policy the case of letters
  // does not count.
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("SeCrEt")), 0);  // no policy
  EXPECT_EQ(g_strWorkerNo, QStringLiteral("W1"));
  EXPECT_EQ(g_strLocation, QStringLiteral("L1"));
  EXPECT_TRUE(g_strWorkerPwd.startsWith(QStringLiteral("$pbkdf2-sha256$")))
      << g_strWorkerPwd.toStdString();
  // The stored value itself is not the password.
  const QString stored = g_strWorkerPwd;
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), stored), -1);
  EXPECT_EQ(lastText(), QStringLiteral("口令错误！"));
  // A refused attempt leaves the session of the last login.
  EXPECT_EQ(intCheckLogin(QStringLiteral("NOBODY"), QStringLiteral("x")), -1);
  EXPECT_EQ(g_strWorkerNo, QStringLiteral("W1"));
  EXPECT_EQ(lastText(), QStringLiteral("该工作人员不存在，请检查工号！"));
  // ROOT on an unregistered workstation gets 99999; others ECM503.
  LIB_DB_Execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password) VALUES ('ROOT', 'p')"));
  // Neither worker is linked to this computer. ROOT is let in all the same, and the typed P
  // matches the stored plain p; W2 has the right password too and is refused only for the
  // computer.
  LIB_DB_Execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password) VALUES ('W2', 'p')"));
  EXPECT_EQ(intCheckLogin(QStringLiteral("ROOT"), QStringLiteral("P")), 0);
  EXPECT_EQ(g_strLocation, QStringLiteral("99999"));
  EXPECT_EQ(intCheckLogin(QStringLiteral("W2"), QStringLiteral("p")), -1);
  EXPECT_EQ(lastText(), QStringLiteral("该工作人员不能在本计算机上登录！"));
}

TEST_P(Login, NoLockOutWithoutMinutes) {
  // A null value removes parameter 70. The wrong password is then refused but not counted, so
  // neither table gains a row.
  setParam(QStringLiteral("70"), QString());
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("bad")), -1);
  EXPECT_EQ(lastText(), QStringLiteral("口令错误！"));
  EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM login_log")), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM log_detl")), 0);
}

TEST_P(Login, FirstWrongPasswordLocksWithLimitOne) {
  // Parameter 70 gives the minutes of the lock and 71 the number of wrong passwords that brings it
  // on; with 1 the first mistake is enough.
  setParam(QStringLiteral("70"), QStringLiteral("10"));
  setParam(QStringLiteral("71"), QStringLiteral("1"));
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("bad")), -1);
  EXPECT_EQ(lastText(), QStringLiteral("密码输入错误过多，账号被限制登录10分钟"));
  // The log row names the attempt's worker, not the session's.
  EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM log_detl WHERE log_type='60042' AND "
                                 "wkr_no='W1'")),
            1);
  EXPECT_EQ(g_strWorkerNo, QStringLiteral("PREV"));
  // Locked: even the right password is refused.
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("secret")), -1);
  EXPECT_TRUE(lastText().startsWith(QStringLiteral("账号被限制登录，请在 ")));
}

TEST_P(Login, ExpiredLockIsRemovedByTheRightPassword) {
  setParam(QStringLiteral("70"), QStringLiteral("10"));
  setParam(QStringLiteral("71"), QStringLiteral("3"));
  // The row has reached the limit of 3, but its lock time is long past, so the right password gets
  // in and the row is removed.
  LIB_DB_Execute(QStringLiteral("INSERT INTO login_log VALUES ('W1', 3, '2000-01-01 00:00:00')"));
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("secret")), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM login_log")), 0);
}

TEST_P(Login, ConcurrentWrongPasswordsStillLock) {
  setParam(QStringLiteral("70"), QStringLiteral("10"));
  setParam(QStringLiteral("71"), QStringLiteral("3"));
  LIB_DB_Execute(QStringLiteral("INSERT INTO login_log (wkr_no, error_count) VALUES ('W1', 1)"));
  // Another workstation counts its wrong password while this one checks.
  orvelt::shell::LoginCheckHooks concurrent;
  // The count is 1 when it is read, the hook raises it to 2, and this attempt makes it 3, the
  // limit. Adding one to the value read earlier would give 2 and no lock.
  concurrent.afterLockoutRead = [] {
    LIB_DB_Execute(
        QStringLiteral("update login_log set error_count=error_count+1 where wkr_no='W1'"));
  };
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("bad"), concurrent), -1);
  EXPECT_EQ(lastText(), QStringLiteral("密码输入错误过多，账号被限制登录10分钟"));
  EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM login_log WHERE limit_login_time IS NOT "
                                 "NULL")),
            1);
}

TEST_P(Login, ForcedChangeThenLogin) {
  setParam(QStringLiteral("73"), QStringLiteral("10000"));
  EXPECT_FALSE(blnCheckPwdPolicy(QStringLiteral("secret")));
  // The repeated password has to match in case as well: Ab and ab are refused.
  EXPECT_FALSE(blnChangePassword(QStringLiteral("w1"), QStringLiteral("Ab"), QStringLiteral("ab")));
  // Blanks around the worker number and the password are dropped and the number is matched in
  // upper case, so this gives W1 the password NewPw.
  EXPECT_TRUE(
      blnChangePassword(QStringLiteral(" w1"), QStringLiteral(" NewPw "), QStringLiteral("NewPw")));
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("NewPw")), 0);
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("newpw")), -1);  // case counts
  // The new password never reaches the shared statement text.
  EXPECT_FALSE(g_strSQL.contains(QStringLiteral("NewPw")));
}

TEST_P(Login, EnterTwiceLogsInOnce) {
  int opened = 0;
  auto *w = new frmBMLogo;
  w->subSetMode(QStringLiteral("登录"));
  w->show();
  w->cboUser->setEditText(QStringLiteral("w1"));
  w->txtPwd->setText(QStringLiteral("secret"));
  // The guard turns null if the login deletes the window itself, so the delete at the end works
  // either way.
  QPointer<frmBMLogo> guard(w);
  orvelt::ui::setOptionsAndPrinting(std::make_unique<RunWindowsCounter>(opened));
  orvelt::shell::markCataModuleInitialised();  // the set-up has its own tests
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // postEvent takes ownership of a heap object, hence one clone for each press. Both presses are
  // queued before either is handled, so the second meets a login already under way or done and
  // must not open the run windows or write the log row again.
  QCoreApplication::postEvent(w->txtPwd, enter.clone());
  QCoreApplication::postEvent(w->txtPwd, enter.clone());
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(g_blnDlgOK);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM log_detl WHERE log_type='60042'")), 1);
  EXPECT_EQ(g_strWorkerNo, QStringLiteral("W1"));
  EXPECT_TRUE(g_frmMainRef);
  // The login leaves a main window in the global reference; it is deleted here so that later tests
  // do not meet it.
  delete g_frmMainRef.data();
  delete guard.data();
}

TEST_P(Login, ReLoginFaceKeepsTheWorkerAndHidesTheLinks) {
  ASSERT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("secret")), 0);
  int setUps = 0;
  orvelt::ui::setOptionsAndPrinting(std::make_unique<RunWindowsCounter>(setUps));
  // An ASSERT_TRUE inside the lambda leaves only the lambda, so this flag tells the test body
  // whether the face was found.
  bool looked = false;
  // The face is modal: look at it and answer from inside its loop.
  QTimer::singleShot(0, [&] {
    frmBMLogo *w = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
      if (auto *l = qobject_cast<frmBMLogo *>(t); l && l->m_bReLogin) w = l;
    ASSERT_TRUE(w);
    looked = true;
    EXPECT_FALSE(w->cboUser->isEnabled());
    EXPECT_EQ(w->cboUser->currentText(), QStringLiteral("W1"));
    EXPECT_FALSE(w->lblUpdate->isVisible());
    EXPECT_FALSE(w->lblExit->isVisible());
    EXPECT_TRUE(w->txtPwd->isVisible());  // the rest of the login face stays
    EXPECT_TRUE(w->lblStatus->text().contains(QStringLiteral("请重新验证密码")));
    // A refused password keeps the face open and resets its status line; the right one ends the
    // modal loop and makes runTimerRelogin return true.
    w->txtPwd->setText(QStringLiteral("bad"));
    w->cmdLogin_Click();
    EXPECT_EQ(lastText(), QStringLiteral("口令错误！"));
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("用户登录"));
    w->txtPwd->setText(QStringLiteral("secret"));
    w->cmdLogin_Click();
  });
  EXPECT_TRUE(frmBMLogo::runTimerRelogin(QStringLiteral("登录时间超过1小时，请重新验证密码")));
  EXPECT_TRUE(looked);
  EXPECT_EQ(setUps, 0);  // a re-login opens nothing
  EXPECT_EQ(g_strWorkerNo, QStringLiteral("W1"));
}

TEST_P(Login, StandAloneDialogKeepsLockOutAndDigest) {
  setParam(QStringLiteral("70"), QStringLiteral("10"));
  setParam(QStringLiteral("71"), QStringLiteral("1"));
  frmLogin d;
  d.txtName->setText(QStringLiteral("w1"));
  d.txtPwd->setText(QStringLiteral("SECRET"));  // stored form of the upper-cased text
  d.cmdOK_Click();
  EXPECT_TRUE(g_blnDlgOK);
  EXPECT_EQ(g_strWorkerNo, QStringLiteral("W1"));
  // A fresh dialog after a good login: with the limit at 1 its first wrong password locks the
  // account, sets g_blnDlgOK to false and disables the OK button.
  frmLogin again;
  again.txtName->setText(QStringLiteral("w1"));
  again.txtPwd->setText(QStringLiteral("bad"));
  again.cmdOK_Click();
  EXPECT_FALSE(g_blnDlgOK);
  EXPECT_FALSE(again.cmdOK->isEnabled());
  EXPECT_EQ(lastText(), QStringLiteral("密码输入错误过多，账号被限制登录10分钟"));
}

// Passwords stored before, or by the suite's other programs, in the forms
// parameter 74 names: only what is typed is digested and compared, the
// stored value typed is refused, and a good login keeps the password
// salted and slow from then on.
TEST_P(Login, OlderFormsAreReadAndReplacedAtTheNextGoodLogin) {
  clsMD5Chi md5;
  // Without a policy the digest is that of the upper-cased password, with one that of the password
  // as typed. So old-pw fits the digest of OLD-PW, while old-pw9 does not fit that of Old-Pw9.
  const QString digest = md5.Md5_String_Calc(QStringLiteral("OLD-PW"));
  const QString digestWithPolicy = md5.Md5_String_Calc(QStringLiteral("Old-Pw9"));
  // param74 and policy go into parameters 74 and 73 before the attempt, stored goes into
  // lib_worker, and typed is what the worker enters. Policy 00004 sets no character rule, yet it
  // is enough to make case count.
  struct Case {
    const char *name, *param74, *policy;
    QString stored, typed;
    bool accepted;
  } cases[] = {
      {"digest, typed password", "1", "00000", digest, "old-pw", true},
      {"digest, the digest typed", "1", "00000", digest, digest, false},
      {"digest, lower-case digest typed", "1", "00000", digest, digest.toLower(), false},
      {"digest with a policy", "1", "00004", digestWithPolicy, "Old-Pw9", true},
      {"digest with a policy, case differs", "1", "00004", digestWithPolicy, "old-pw9", false},
      {"plain beside digests", "1", "00000", "plainpw", "PLAINPW", true},
      {"plain", "0", "00000", "plainpw", "plainpw", true},
      {"plain, wrong", "0", "00000", "plainpw", "other", false},
      // Without parameter 74 a text of 32 digits is a plain password.
      {"plain of hex digits", "0", "00000", digest, digest, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    setParam(QStringLiteral("74"), QString::fromLatin1(c.param74));
    setParam(QStringLiteral("73"), QString::fromLatin1(c.policy));
    LIB_DB_Execute(QStringLiteral("UPDATE lib_worker SET password=%1 WHERE wkr_no='W1'")
                       .arg(strSqlQuote(c.stored)));
    ASSERT_EQ(g_intDbRet, 0);
    EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), c.typed), c.accepted ? 0 : -1);
    typSelectResult r;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no='W1'"), r),
              0);
    const QString now = r.text(0, 0);
    // Only an accepted login may rewrite the stored value; a refused one must leave it exactly as
    // it was.
    if (!c.accepted) {
      EXPECT_EQ(now, c.stored);
      continue;
    }
    EXPECT_TRUE(now.startsWith(QStringLiteral("$pbkdf2-sha256$"))) << now.toStdString();
    EXPECT_FALSE(now.contains(c.typed, Qt::CaseInsensitive));
    EXPECT_EQ(g_strWorkerPwd, now);  // what the module switch passes on
  }
  // After the upgrade the password still logs in; neither the old digest
  // nor the new stored value does.
  setParam(QStringLiteral("74"), QStringLiteral("1"));
  setParam(QStringLiteral("73"), QStringLiteral("00000"));
  LIB_DB_Execute(QStringLiteral("UPDATE lib_worker SET password=%1 WHERE wkr_no='W1'")
                     .arg(strSqlQuote(digest)));
  // With no policy in force the new form is made without regard to case, so old-pw still logs in
  // after Old-Pw caused the upgrade.
  ASSERT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("Old-Pw")), 0);
  const QString upgraded = g_strWorkerPwd;
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("old-pw")), 0);
  EXPECT_EQ(g_strWorkerPwd, upgraded);  // upgraded once
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), digest), -1);
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), upgraded), -1);
}

// Two hashes of one password differ (each its own salt); a value that
// merely looks like one, or asks for a count that would stall the login,
// matches nothing.
TEST_P(Login, EachStoredPasswordHasItsOwnSalt) {
  const QString a = strStoredPasswordForm(QStringLiteral("same"));
  const QString b = strStoredPasswordForm(QStringLiteral("same"));
  EXPECT_NE(a, b);
  EXPECT_LE(a.size(), 100);
  // The text begins with $, so the split gives an empty first part, then the method name, the
  // count, the salt and the hash. Index 2 therefore changes the count and index 3 empties the
  // salt.
  QStringList parts = a.split(u'$');
  ASSERT_EQ(parts.size(), 5);
  QStringList slow = parts;
  slow[2] = QStringLiteral("2000000000");
  QStringList bare = parts;
  bare[3].clear();
  for (const QString &stored : {slow.join(u'$'), bare.join(u'$'), a.left(a.size() - 2)}) {
    LIB_DB_Execute(QStringLiteral("UPDATE lib_worker SET password=%1 WHERE wkr_no='W1'")
                       .arg(strSqlQuote(stored)));
    EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("same")), -1)
        << stored.toStdString();
  }
  LIB_DB_Execute(QStringLiteral("UPDATE lib_worker SET password=%1 WHERE wkr_no='W1'")
                     .arg(strSqlQuote(b)));
  // The second hash, left as it was made, is accepted, which shows that the refusals above come
  // from the changes to the text.
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("same")), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, Login, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

// In these cases the first four digits switch on mixed case, letters, digits and symbols, and the
// last is the least length. 01106 asks for letters and digits in at least 6 characters: abc123
// passes, while 123456 has no letter. A space and a Chinese character both count as symbols.
TEST(PasswordPolicy, TextsAndChecks) {
  struct Case {
    const char *policy, *text, *pass, *fail;
  };
  const Case cases[] = {
      {"11118", "长度不少于8位,包含大小写字母、数字、符号", "Abcdef1!", "abcdefg1!"},
      {"01106", "长度不少于6位,包含字母、数字", "abc123", "123456"},
      {"10016", "长度不少于6位,包含大小写、符号", "Abcde ", "Abcdef"},
      {"00008", "长度不少于8位", "12345678", "1234567"},
      {"10000", "长度不少于0位,包含大小写", "aB", "AB"},
      {"01000", "长度不少于0位,包含字母", "1a", "12"},
      {"00010", "长度不少于0位,包含符号", "a中", "a1"},
  };
  for (const Case &c : cases) {
    // The global parameter table is filled by hand with one record of two fields, code and value,
    // and emptied again after the loop.
    g_arrSysPara = {};
    g_arrSysPara.lngRecordCount = 1;
    g_arrSysPara.intFieldCount = 2;
    g_arrSysPara.arrCell = {{"code", 10, "73", {}}, {"value", 10, QString::fromUtf8(c.policy), {}}};
    EXPECT_EQ(strPwdPolicyText(), QString::fromUtf8(c.text)) << c.policy;
    EXPECT_TRUE(blnCheckPwdPolicy(QString::fromUtf8(c.pass))) << c.policy;
    EXPECT_FALSE(blnCheckPwdPolicy(QString::fromUtf8(c.fail))) << c.policy;
  }
  g_arrSysPara = {};
}

TEST(StartUp, EndsWithTheRightMessageWithoutIni) {
  // The home is made without an ini file, so Main has to stop: it ends the program through the
  // desktop, which here only sets ended, and returns null.
  orvelt::test::TempHome home(false);
  bool ended = false;
  orvelt::shell::setDesktop(
      std::make_unique<orvelt::test::EndRecordingDesktop>([&] { ended = true; }));
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(Main({}), nullptr);
  EXPECT_TRUE(ended);
  EXPECT_EQ(lastText(), QStringLiteral("系统环境出错，启动失败！\n找不到初始化文件：") +
                            home.file(QStringLiteral("orvelt.ini")));
  orvelt::test::resetShellServices();
}

TEST(StartUp, CommandLineWordsAndVersionText) {
  // The first element stays empty, and a run of blanks counts as one separator. With a limit of
  // 10, eleven words give 11 elements: the empty one and ten more.
  EXPECT_EQ(varSplitCommandLine(QStringLiteral("  -t   word"), 10),
            (QStringList{QString(), QStringLiteral("-t"), QStringLiteral("word")}));
  EXPECT_EQ(varSplitCommandLine(QString(), 10), QStringList{QString()});
  EXPECT_EQ(varSplitCommandLine(QStringLiteral("1 2 3 4 5 6 7 8 9 10 11"), 10).size(), 11);
  // In this text 1076 is cut to 10, while 7 stays whole.
  EXPECT_EQ(orvelt::shell::strClientVersionText(5, 6, 1076), QStringLiteral("5.6.10"));
  EXPECT_EQ(orvelt::shell::strClientVersionText(5, 6, 7), QStringLiteral("5.6.7"));
}

}  // namespace
