// Start-up driven end to end: the ini of a temporary program home points at
// a test database, Main runs with scripted answers, and the status line and
// the messages are read back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>

#include "common/db.h"
#include "common/environment.h"
#include "common/session.h"
#include "shell/frmbmlogo.h"
#include "shell/frmmain.h"
#include "shell/startup.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

namespace {

// Every text the splash window's status line paints, consecutive repeats
// folded.
class StatusRecorder : public QObject {
 public:
  StatusRecorder() { qApp->installEventFilter(this); }
  ~StatusRecorder() override { qApp->removeEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("lblStatus")) {
      const QString t = static_cast<QLabel *>(watched)->text();
      if (!t.isEmpty() && (texts.isEmpty() || texts.last() != t)) texts << t;
    }
    return false;
  }
};

void writeIni(const orvelt::test::TempHome &home, const QString &dsn) {
  QFile f(home.file(QStringLiteral("orvelt.ini")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(("[LIB-DATA]\r\nLIB_SERVER=LOCAL\r\n\r\n[LOCAL]\r\nDSN=" + dsn.toUtf8() +
           "\r\nUID=\r\nPWD=\r\n"));
}

QStringList askedTexts() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
  return out;
}

int count(const QString &sql) {
  typSelectResult r;
  EXPECT_EQ(LIB_DB_Select(sql, r), 0) << sql.toStdString();
  return r.text(0, 0).toInt();
}

const QString kEnv = QStringLiteral("取系统环境变量...");
const QString kConnect = QStringLiteral("连接数据库...");
const QString kInit = QStringLiteral("初始化系统使用的基本数据...");
const QString kLogin = QStringLiteral("用户登录");
const QString kLoggingIn = QStringLiteral("正在登录...");
const QString kOpening = QStringLiteral("用户成功登录，正在初始化主窗体...");

// The program's end is recorded, never taken: _Exit would end the test run.
struct StartUpBase {
  int ended = 0;
  StatusRecorder status;
  void arm() {
    ScriptedPrompter::instance().clear();
    orvelt::shell::resetStartupNeighbours();
    orvelt::shell::startupNeighbours().endProgram = [this] { ++ended; };
    orvelt::shell::startupNeighbours().startAutoUpdate = [] { return 0; };
    orvelt::shell::resetCataModuleForTests();
    g_frmMainRef.clear();
  }
  ~StartUpBase() { orvelt::shell::resetStartupNeighbours(); }
};

class StartUpRun : public testing::TestWithParam<Backend>, public StartUpBase {
 protected:
  void SetUp() override {
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    arm();
  }
  // Main connects on its own from the ini.
  frmBMLogo *start(const QStringList &args) {
    writeIni(home, db->dsn());
    LIB_DB_Close();
    return Main(args);
  }
  void setParam(const QString &code, const QString &value) {
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE sys_comm_para SET sys_para_value=%1 WHERE "
                                            "sys_para_code=%2")
                                 .arg(strSqlQuote(value), strSqlQuote(code))),
              0);
  }
  orvelt::test::TempHome home;
  std::unique_ptr<orvelt::test::TestDatabase> db;
};

TEST_P(StartUpRun, CommandLineLoginOpensTheMainWindow) {
  // A new database: the first administrator comes from the option.
  QPointer<frmBMLogo> logo =
      start({QStringLiteral("--admin-password=Adm1n"), QStringLiteral("root/Adm1n")});
  // Logged in: the splash window has closed and goes with the next loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(logo);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(status.texts, (QStringList{kEnv, kConnect, kInit, kLogin, kLoggingIn, kOpening}))
      << status.texts.join(u'|').toStdString();
  EXPECT_TRUE(askedTexts().isEmpty()) << askedTexts().join(u'|').toStdString();
  ASSERT_TRUE(g_frmMainRef);
  EXPECT_EQ(g_strWorkerNo, QStringLiteral("ROOT"));
  EXPECT_TRUE(orvelt::shell::cataModuleInitialised());
  EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM log_detl WHERE log_type='60042' AND "
                                 "wkr_no='ROOT'")),
            1);
  // The option's password never became part of the login's command line.
  EXPECT_EQ(g_strCommandLine, QStringLiteral("root/Adm1n"));
  delete g_frmMainRef.data();
}

TEST_P(StartUpRun, CommandLineWrongPasswordStaysOnTheLoginFaceAndCounts) {
  setParam(QStringLiteral("70"), QStringLiteral("10"));
  setParam(QStringLiteral("71"), QStringLiteral("3"));
  QPointer<frmBMLogo> logo =
      start({QStringLiteral("--admin-password=Adm1n"), QStringLiteral("root/wrong")});
  ASSERT_TRUE(logo);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(logo->mode(), QStringLiteral("登录"));
  EXPECT_EQ(status.texts, (QStringList{kEnv, kConnect, kInit, kLogin, kLoggingIn, kLogin}))
      << status.texts.join(u'|').toStdString();
  EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("口令错误！")});
  EXPECT_FALSE(g_frmMainRef);
  EXPECT_EQ(count(QStringLiteral("SELECT error_count FROM login_log WHERE wkr_no='ROOT'")), 1);
  // The right password then logs in from the same face.
  logo->txtPwd->setText(QStringLiteral("Adm1n"));
  logo->cmdLogin_Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(logo);
  ASSERT_TRUE(g_frmMainRef);
  EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM login_log")), 0);
  delete g_frmMainRef.data();
}

TEST_P(StartUpRun, VersionMismatchEnds) {
  setParam(QStringLiteral("99"), QStringLiteral("5.5.99"));
  EXPECT_EQ(start({QStringLiteral("--admin-password=Adm1n")}), nullptr);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(status.texts, (QStringList{kEnv, kConnect, kInit}));
  EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("客户端和服务端版本不一致。")});
}

TEST_P(StartUpRun, WithoutCommandLineWaitsOnTheLoginFace) {
  QPointer<frmBMLogo> logo = start({QStringLiteral("--admin-password=Adm1n")});
  ASSERT_TRUE(logo);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(status.texts, (QStringList{kEnv, kConnect, kInit, kLogin}));
  EXPECT_TRUE(askedTexts().isEmpty());
  EXPECT_TRUE(logo->cboUser->isEnabled());
  EXPECT_FALSE(logo->lblUpdate->isHidden())
      << logo->lblUpdate->parentWidget()->objectName().toStdString();
  EXPECT_FALSE(logo->lblExit->isHidden());
  delete logo.data();
}

INSTANTIATE_TEST_SUITE_P(Backends, StartUpRun,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

class StartUpFailure : public testing::Test, public StartUpBase {
 protected:
  void SetUp() override { arm(); }
  void TearDown() override { LIB_DB_Close(); }
};

TEST_F(StartUpFailure, UnreachableDatabaseEndsAfterConnecting) {
  orvelt::test::TempHome home;
  // Nothing listens on port 1 of this machine.
  writeIni(home, QStringLiteral("postgresql://127.0.0.1:1/none?connect_timeout=2"));
  EXPECT_EQ(Main({}), nullptr);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(status.texts, (QStringList{kEnv, kConnect}));
  EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("与数据库连接失败，启动失败！")});
}

TEST_F(StartUpFailure, MissingIniEndsBeforeConnecting) {
  orvelt::test::TempHome home(false);
  EXPECT_EQ(Main({}), nullptr);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(status.texts, QStringList{kEnv});
  EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("系统环境出错，启动失败！")});
}

}  // namespace
