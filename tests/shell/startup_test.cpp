// Start-up driven end to end: the ini of a temporary program home points at
// a test database, Main runs with scripted answers, and the status line and
// the messages are read back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/db.h"
#include "common/environment.h"
#include "common/session.h"
#include "platform/dbconnection.h"
#include "platform/gbk.h"
#include "shell/frmbmlogo.h"
#include "shell/frmmain.h"
#include "shell/startup.h"
#include "shell/resetservices.h"
#include "suitedb/upgrades.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
using namespace Qt::StringLiterals;

namespace {

// Every text the splash window's status line paints, consecutive repeats
// folded.
class StatusRecorder : public QObject {
 public:
  // The filter sits on the application because the splash window is created inside Main, so a test
  // has no label to attach to beforehand.
  StatusRecorder() { qApp->installEventFilter(this); }
  ~StatusRecorder() override { qApp->removeEventFilter(this); }
  QStringList texts;

 protected:
  // Reading the label at its paint event records what was really drawn, so a text set and replaced
  // between two paints leaves no entry. Returning false lets the paint go on as usual.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("lblStatus")) {
      const QString t = static_cast<QLabel *>(watched)->text();
      // Paints of A, A, B, A are stored as A, B, A: a repaint adds nothing, but a return to an
      // earlier text is kept. The wrong password test relies on this to see the login text twice.
      if (!t.isEmpty() && (texts.isEmpty() || texts.last() != t)) texts << t;
    }
    return false;
  }
};

// The ASSERT leaves this helper alone, not the test that called it, so a failed open is reported
// while the caller runs on.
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

// A failed query is reported with its SQL, and the caller still gets a number, read from the first
// column of the first row.
int count(const QString &sql) {
  typSelectResult r;
  EXPECT_EQ(LIB_DB_Select(sql, r), 0) << sql.toStdString();
  return r.text(0, 0).toInt();
}

// Listed in the order start-up shows them. Tests compare the complete list, so the last text
// recorded tells how far a failed start came.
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
  // ended and status.texts are left as they are; a test that arms more than once has to reset them
  // itself, as the table of causes below does.
  void arm() {
    ScriptedPrompter::instance().clear();
    orvelt::test::resetShellServices();
    // Set after the reset above, so that the reset cannot take the recorder away again. The lambda
    // holds this, which ties the desktop to the fixture's lifetime.
    orvelt::shell::setDesktop(
        std::make_unique<orvelt::test::EndRecordingDesktop>([this] { ++ended; }));
    orvelt::shell::resetCataModuleForTests();
    g_frmMainRef.clear();
  }
  // The recording desktop points at ended, so the services are reset before that member goes.
  ~StartUpBase() { orvelt::test::resetShellServices(); }
};

class StartUpRun : public testing::TestWithParam<Backend>, public StartUpBase {
 protected:
  void SetUp() override {
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    // A fatal failure in SetUp makes googletest skip the test body, so the tests use db without
    // checking it.
    ASSERT_TRUE(db->ok());
    arm();
  }
  // Main connects on its own from the ini.
  frmBMLogo *start(const QStringList &args) {
    writeIni(home, db->dsn());
    // The connection setParam worked on is closed, so Main cannot go on with it and has to open
    // the database named in the ini.
    LIB_DB_Close();
    return Main(args);
  }
  void setParam(const QString &code, const QString &value) {
    // The two-argument form of arg fills both places in one pass, so a value that itself held "%2"
    // would not be filled in again.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE sys_comm_para SET sys_para_value=%1 WHERE "
                                            "sys_para_code=%2")
                                 .arg(strSqlQuote(value), strSqlQuote(code))),
              0);
  }
  // Declared before db and so destroyed after it: the home outlives the database object.
  orvelt::test::TempHome home;
  std::unique_ptr<orvelt::test::TestDatabase> db;
};

TEST_P(StartUpRun, CommandLineLoginOpensTheMainWindow) {
  // A new database: the first administrator comes from the option.
  QPointer<frmBMLogo> logo =
      start({QStringLiteral("--admin-password=Adm1nPass"), QStringLiteral("root/Adm1nPass")});
  // Logged in: the splash window has closed and goes with the next loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A QPointer turns null once its object is gone, and a deferred delete is carried out when
  // posted events are sent, hence the call just before.
  EXPECT_FALSE(logo);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(status.texts, (QStringList{kEnv, kConnect, kInit, kLogin, kLoggingIn, kOpening}))
      << status.texts.join(u'|').toStdString();
  EXPECT_TRUE(askedTexts().isEmpty()) << askedTexts().join(u'|').toStdString();
  ASSERT_TRUE(g_frmMainRef);
  // The name was typed in lower case and is held in capitals.
  EXPECT_EQ(g_strWorkerNo, QStringLiteral("ROOT"));
  EXPECT_TRUE(orvelt::shell::cataModuleInitialised());
  EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM log_detl WHERE log_type='60042' AND "
                                 "wkr_no='ROOT'")),
            1);
  // The option's password never became part of the login's command line.
  EXPECT_EQ(g_strCommandLine, QStringLiteral("root/Adm1nPass"));
  // The main window outlives Main's return, so the test that opened it deletes it.
  delete g_frmMainRef.data();
}

TEST_P(StartUpRun, CommandLineWrongPasswordStaysOnTheLoginFaceAndCounts) {
  setParam(QStringLiteral("70"), QStringLiteral("10"));
  setParam(QStringLiteral("71"), QStringLiteral("3"));
  QPointer<frmBMLogo> logo =
      start({QStringLiteral("--admin-password=Adm1nPass"), QStringLiteral("root/wrong")});
  ASSERT_TRUE(logo);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(logo->mode(), QStringLiteral("登录"));
  // The login text comes back after the failed attempt, and the text for opening the main window
  // is missing.
  EXPECT_EQ(status.texts, (QStringList{kEnv, kConnect, kInit, kLogin, kLoggingIn, kLogin}))
      << status.texts.join(u'|').toStdString();
  EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("口令错误！")});
  EXPECT_FALSE(g_frmMainRef);
  EXPECT_EQ(count(QStringLiteral("SELECT error_count FROM login_log WHERE wkr_no='ROOT'")), 1);
  // The right password then logs in from the same face.
  logo->txtPwd->setText(QStringLiteral("Adm1nPass"));
  logo->cmdLogin_Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(logo);
  ASSERT_TRUE(g_frmMainRef);
  // A successful login takes the count of failed ones away, so no row is left.
  EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM login_log")), 0);
  delete g_frmMainRef.data();
}

TEST_P(StartUpRun, VersionMismatchEnds) {
  setParam(QStringLiteral("99"), QStringLiteral("5.5.99"));
  EXPECT_EQ(start({QStringLiteral("--admin-password=Adm1nPass")}), nullptr);
  EXPECT_EQ(ended, 1);
  // The last text is the one for the basic data, so this version is compared after connecting; the
  // newer schema below is refused one step earlier.
  EXPECT_EQ(status.texts, (QStringList{kEnv, kConnect, kInit}));
  EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("客户端和服务端版本不一致。")});
}

// A database upgraded by a newer program is refused with its own message,
// and keeps the stamp it had.
TEST_P(StartUpRun, NewerDatabaseEndsWithItsMessage) {
  // One above the program's own number is the smallest value that counts as newer, and it stays so
  // when the schema version is raised.
  const int newer = orvelt::suitedb::intSchemaVersion() + 1;
  // Deleting and then inserting works whether or not the new database already carries a stamp.
  ASSERT_EQ(LIB_DB_Execute(u"DELETE FROM suite_info WHERE info_key='schema_version'"_s), 0);
  ASSERT_EQ(LIB_DB_Execute(u"INSERT INTO suite_info (info_key, info_value) VALUES "
                           u"('schema_version', '%1')"_s.arg(newer)),
            0);
  EXPECT_EQ(start({QStringLiteral("--admin-password=Adm1nPass")}), nullptr);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(status.texts, (QStringList{kEnv, kConnect}));
  EXPECT_EQ(askedTexts(), QStringList{u"与数据库连接失败，启动失败！\n"_s +
                                      orvelt::suitedb::strNewerSchemaMessage(
                                          newer, orvelt::suitedb::intSchemaVersion())});
  orvelt::db::Error e;
  // The stamp is read over a connection of the test's own, so the check does not depend on what
  // the refused start left open.
  auto c = orvelt::db::Connection::open(db->dsn(), {}, {}, &e);
  ASSERT_TRUE(c) << e.text.toStdString();
  EXPECT_EQ(orvelt::suitedb::intDatabaseSchemaVersion(*c), newer);
}

TEST_P(StartUpRun, WithoutCommandLineWaitsOnTheLoginFace) {
  QPointer<frmBMLogo> logo = start({QStringLiteral("--admin-password=Adm1nPass")});
  ASSERT_TRUE(logo);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(status.texts, (QStringList{kEnv, kConnect, kInit, kLogin}));
  EXPECT_TRUE(askedTexts().isEmpty());
  EXPECT_TRUE(logo->cboUser->isEnabled());
  // isHidden asks about the label itself, where isVisible would also depend on its parents.
  EXPECT_FALSE(logo->lblUpdate->isHidden())
      << logo->lblUpdate->parentWidget()->objectName().toStdString();
  EXPECT_FALSE(logo->lblExit->isHidden());
  delete logo.data();
}

TEST_P(StartUpRun, CancelledAdministratorPromptEndsWithOneMessage) {
  // An empty text with false stands for a prompt that was cancelled.
  ScriptedPrompter::instance().answerText({}, false);
  EXPECT_EQ(start({}), nullptr);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("没有设置系统管理员口令，程序结束。")});
}

TEST_P(StartUpRun, RefusedAdministratorPasswordEndsWithItsReason) {
  // 31 characters are one more than the 30 the message allows, the shortest password refused for
  // its length.
  EXPECT_EQ(start({QStringLiteral("--admin-password=") + QString(31, u'x')}), nullptr);
  EXPECT_EQ(ended, 1);
  ASSERT_EQ(askedTexts().size(), 1) << askedTexts().join(u'|').toStdString();
  EXPECT_TRUE(askedTexts()[0].contains(QStringLiteral("口令最长30个字符")));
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
  // The environment fails before a connection is tried, so the first text is the last one painted.
  EXPECT_EQ(status.texts, QStringList{kEnv});
  EXPECT_EQ(askedTexts(),
            QStringList{QStringLiteral("系统环境出错，启动失败！\n找不到初始化文件：") +
                        home.file(QStringLiteral("orvelt.ini"))});
}

// Makes a file or folder refuse writes while it lives, also for root (who
// writes through permissions): the immutable flag, which the test removes
// again. Fails the test, saying why, where neither works.
class ReadOnly {
 public:
  explicit ReadOnly(const QString &path) : m_path(path.toLocal8Bit()) {
    // Permission bits do not hold root back, so chmod serves other users and the inode flag serves
    // root. A folder keeps its execute bits (0555), so what lies in it can still be reached.
    if (::geteuid() != 0) {
      m_chmod = ::chmod(m_path.constData(), QFileInfo(path).isDir() ? 0555 : 0444) == 0;
      if (!m_chmod) ADD_FAILURE() << "cannot make " << m_path.constData() << " read-only";
      return;
    }
    m_immutable = setImmutable(true);
    if (!m_immutable)
      ADD_FAILURE() << "running as root, and " << m_path.constData()
                    << " cannot be made immutable (" << std::strerror(errno)
                    << "): a read-only case needs CAP_LINUX_IMMUTABLE or another user";
  }
  // Undoes what took effect and nothing else, since both flags stay false after a failure. The
  // modes go back to a fixed 0755 or 0644, not to what they were before.
  ~ReadOnly() {
    if (m_immutable) setImmutable(false);
    if (m_chmod)
      ::chmod(m_path.constData(), QFileInfo(QString::fromLocal8Bit(m_path)).isDir() ? 0755 : 0644);
  }

 private:
  bool setImmutable(bool on) {
    // The flag calls need no more than an open descriptor, and a folder can be opened for reading
    // but not for writing.
    const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      // One bit is changed in the flags just read, so the file's other attributes are kept.
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // close may overwrite errno, which the constructor prints as the reason.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
  }
  QByteArray m_path;
  bool m_immutable = false;
  bool m_chmod = false;
};

void writeText(const QString &path, const QByteArray &text) {
  QFile f(path);
  // Without the Text mode the line breaks reach the disk as given. The file is closed when f goes
  // out of scope, before Main reads it.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(text);
}

// Every log line ends with its line break; the last names what failed.
void expectLogNames(const orvelt::test::TempHome &home, const QString &what) {
  const QDir logs(home.file(QStringLiteral("LOG")));
  const QStringList files = logs.entryList({QStringLiteral("*_Log.log")}, QDir::Files);
  ASSERT_EQ(files.size(), 1) << "no log file in " << logs.path().toStdString();
  QFile f(logs.filePath(files[0]));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.endsWith("\r\n"));
  const QString text = gbk::decode(bytes);
  EXPECT_TRUE(text.contains(what)) << text.toStdString();
  // After the split at CR LF, a bare LF left in a piece would mean that a message of two lines was
  // logged without its break converted.
  for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    EXPECT_FALSE(line.contains(u'\n')) << line.toStdString();
}

TEST_F(StartUpFailure, EachCauseNamesItsFileOrFolder) {
  const QString env = QStringLiteral("系统环境出错，启动失败！\n");
  const QString db = QStringLiteral("与数据库连接失败，启动失败！\n");
  struct Case {
    const char *name;
    // Prepares the home and answers the message expected.
    std::function<QString(orvelt::test::TempHome &, std::unique_ptr<ReadOnly> &)> prepare;
    bool logged;  // whether the log folder can hold the detail
  };
  const QString ini = QStringLiteral("orvelt.ini");
  const Case cases[] = {
      {"home folder missing",
       [&](orvelt::test::TempHome &h, auto &) {
         const QString gone = h.file(QStringLiteral("gone"));
         // The variable points at a folder that was never made, so there is no LOG folder to write
         // to either.
         qputenv("ORVELT_HOME", gone.toLocal8Bit());
         return env + QStringLiteral("程序目录不存在：") + gone +
                QStringLiteral("（环境变量 ORVELT_HOME）");
       },
       false},
      {"ini missing",
       [&](orvelt::test::TempHome &h, auto &) {
         QFile::remove(h.file(ini));
         return env + QStringLiteral("找不到初始化文件：") + h.file(ini);
       },
       true},
      {"ini unreadable",
       [&](orvelt::test::TempHome &h, auto &) {
         QFile::remove(h.file(ini));
         // A folder under the ini's name exists but cannot be read as a file. That holds for root
         // too, where taking permissions away would not.
         QDir().mkpath(h.file(ini));
         return env + QStringLiteral("无法读取初始化文件：") + h.file(ini);
       },
       true},
      {"ini without a server",
       [&](orvelt::test::TempHome &h, auto &) {
         writeText(h.file(ini), "[LIB-DATA]\r\nSOMETHING=ELSE\r\n");
         return env + QStringLiteral("初始化文件有误：") + h.file(ini) +
                QStringLiteral("：[LIB-DATA] 中没有 LIB_SERVER");
       },
       true},
      {"ini without a database",
       [&](orvelt::test::TempHome &h, auto &) {
         writeText(h.file(ini), "[LIB-DATA]\r\nLIB_SERVER=LOCAL\r\n\r\n[LOCAL]\r\nUID=\r\n");
         return env + QStringLiteral("初始化文件有误：") + h.file(ini) +
                QStringLiteral("：[LOCAL] 中没有 DSN");
       },
       true},
      {"log folder missing",
       [&](orvelt::test::TempHome &h, auto &) {
         QDir(h.file(QStringLiteral("LOG"))).removeRecursively();
         return env + QStringLiteral("程序目录中缺少文件夹：") + h.file(QStringLiteral("LOG/"));
       },
       false},
      {"home read-only",
       [&](orvelt::test::TempHome &h, std::unique_ptr<ReadOnly> &ro) {
         // The folder protected is LOG inside the home, and that is the path the message names.
         ro = std::make_unique<ReadOnly>(h.file(QStringLiteral("LOG")));
         return env + QStringLiteral("程序目录不可写：") + h.file(QStringLiteral("LOG/"));
       },
       false},
      {"database folder missing",
       [&](orvelt::test::TempHome &h, auto &) {
         // The relative path is resolved against the program home, so the message names NOPE
         // inside it.
         writeIni(h, QStringLiteral("sqlite:NOPE/orvelt.db"));
         return db + QStringLiteral("数据库文件夹不存在：") + h.file(QStringLiteral("NOPE"));
       },
       true},
      {"database folder read-only",
       [&](orvelt::test::TempHome &h, std::unique_ptr<ReadOnly> &ro) {
         ro = std::make_unique<ReadOnly>(h.file(QStringLiteral("DAT")));
         return db + QStringLiteral("数据库文件夹不可写：") + h.file(QStringLiteral("DAT"));
       },
       true},
      {"not a database",
       [&](orvelt::test::TempHome &h, auto &) {
         // The line has 48 bytes, so 100 of them make 4800, more than SQLite's 100-byte header:
         // the refusal rests on the content, not on a short file.
         writeText(h.file(QStringLiteral("DAT/orvelt.db")),
                   QByteArray("These are a cataloguer's notes, not a database.\n").repeated(100));
         return db + QStringLiteral("不是数据库文件：") + h.file(QStringLiteral("DAT/orvelt.db"));
       },
       true},
      {"database read-only",
       [&](orvelt::test::TempHome &h, std::unique_ptr<ReadOnly> &ro) {
         // A database made by an earlier start, then write-protected.
         delete Main({QStringLiteral("--admin-password=Adm1nPass")});
         // The first start's connection is given up before the file is protected, so the second
         // start has to open it afresh.
         LIB_DB_Disconnect();
         arm();
         ended = 0;
         const QString file = h.file(QStringLiteral("DAT/orvelt.db"));
         EXPECT_TRUE(QFileInfo::exists(file));
         ro = std::make_unique<ReadOnly>(file);
         return db + QStringLiteral("数据库不能写入：") + file;
       },
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    arm();
    ended = 0;
    status.texts.clear();
    std::unique_ptr<ReadOnly> readOnly;
    orvelt::test::TempHome home;
    // Runs once the home exists and before Main, because the expected message is built from this
    // home's paths.
    const QString expected = c.prepare(home, readOnly);
    EXPECT_EQ(Main({}), nullptr);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(askedTexts(), QStringList{expected});
    LIB_DB_Close();
    LIB_DB_Disconnect();
    // Locals are destroyed in reverse order, home before readOnly, so the protection is lifted by
    // hand while the path still exists.
    readOnly.reset();
    // Takes what follows the first line break, then what follows the first wide colon:
    // "找不到初始化文件：/h/orvelt.ini" gives "/h/orvelt.ini". A second colon, as in the faulty ini cases,
    // stays in the text because section runs to the end.
    if (c.logged) expectLogNames(home, expected.section(u'\n', 1).section(QStringLiteral("："), 1));
  }
}

}  // namespace
