/*
 * Takes the program from its command line to a login window. Main shows the window first, then
 * reads the environment, connects to the database, proves that it takes writes, loads messages and
 * parameters, and compares versions; each step relies on those before it, and a failure ends the
 * program through one shared exit. The cataloguing data is loaded separately, by
 * subSetUpAfterFirstLogin, and a process-wide flag keeps that from being done twice.
 */
#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/ui/businesswindows.h"
#include "common/ui/optionsandprinting.h"
#include "common/ui/remotewindows.h"
#include "marc/cataparam.h"
#include "marc/marcidxparam.h"
#include "platform/dbconnection.h"
#include "platform/gbk.h"
#include "platform/prompter.h"
#include "shell/desktop.h"
#include "shell/firstworker.h"
#include "shell/frmbmlogo.h"
#include "shell/logincheck.h"
#include "suitedb/upgrades.h"
#include "version.h"

namespace orvelt::shell {
namespace {

bool s_cataInitialised = false;

// The embedded database's file, or empty for a server.
QString sqliteFile(const QString &dsn) {
  // An unreadable DSN is treated like a server: the empty result makes databaseTrouble give no
  // cause of its own.
  orvelt::db::Backend backend;
  QString target;
  if (!orvelt::db::parseDsn(dsn, &backend, &target) || backend != orvelt::db::Backend::SQLite)
    return {};
  return target;
}

// Why the embedded database could not be opened, naming its file or folder;
// empty when the connection's own report says it best.
QString databaseTrouble(const QString &file) {
  if (file.isEmpty()) return {};
  const QFileInfo info(file);
  const QString folder = info.absolutePath();
  if (!QFileInfo(folder).isDir()) return QString::fromUtf8("数据库文件夹不存在：") + folder;
  if (info.exists() && !info.isFile()) return QString::fromUtf8("数据库文件不是文件：") + file;
  // An existing file of zero bytes passes, since SQLite takes it for a new database; only a file
  // with content must show the header.
  if (info.exists() && info.size() > 0) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QString::fromUtf8("无法读取数据库文件：") + file;
    static const QByteArray kMagic("SQLite format 3", 16);  // with its NUL
    if (f.read(16) != kMagic) return QString::fromUtf8("不是数据库文件：") + file;
  }
  if (!info.exists()) {
    // Creating a real file is the test of write access to the folder. It is needed only when the
    // database does not exist yet, and the probe is removed at once.
    QFile probe(folder + QStringLiteral("/.orvelt-probe"));
    const bool writable = probe.open(QIODevice::WriteOnly);
    if (writable) probe.remove();
    if (!writable) return QString::fromUtf8("数据库文件夹不可写：") + folder;
  }
  return {};
}

// A database that takes no writes would let a cataloguer work until the
// first save; one harmless statement that needs a write finds out first.
bool databaseTakesWrites(QString *why) {
  // The condition matches no row, so no data changes, yet the statement still has to be allowed to
  // write. Without a connection the result is false and why stays empty.
  auto *conn = LIB_DB_Connection();
  if (!conn) return false;
  if (conn->execute(
          QStringLiteral("UPDATE sys_comm_para SET sys_para_value=sys_para_value WHERE 1=0")))
    return true;
  *why = conn->lastError().text;
  return false;
}

// Restores the shared database state after the log write, so the caller still finds the error it
// is about to report.
void logStartup(const QString &text) {
  const DbSharedState saved = saveDbSharedState();
  LIB_WriteLogFile(QStringLiteral("Main"), text);
  restoreDbSharedState(saved);
}

}  // namespace

void subSetUpAfterFirstLogin() {
  if (!cataModuleInitialised()) intInitCataModule();
  if (ui::remoteWindows().initZ3950() < 0) intShowMsg(QStringLiteral("EBM006"));
}

// Only the first two digits of the revision count: 3, 0, 125 gives "3.0.12", and so does revision
// 129, so the two pass as the same version in Main's check.
QString strClientVersionText(int major, int minor, int revision) {
  return QString::number(major) + u'.' + QString::number(minor) + u'.' +
         QString::number(revision).left(2);
}

QString strClientVersionText() {
  return strClientVersionText(ORVELT_VERSION_MAJOR, ORVELT_VERSION_MINOR, ORVELT_VERSION_REVISION);
}

bool cataModuleInitialised() {
  return s_cataInitialised;
}
void resetCataModuleForTests() {
  s_cataInitialised = false;
}
void markCataModuleInitialised() {
  s_cataInitialised = true;
}

}  // namespace orvelt::shell

using namespace orvelt::shell;

// Returns the login window for the user to fill in, or null. Null does not always mean failure: it
// also follows a successful login from the command line.
frmBMLogo *Main(QStringList arguments) {
  const QString adminPassword = orvelt::shell::takeAdminPasswordOption(arguments);
  // The command line is taken whole; a password in it is never logged.
  g_strCommandLine = arguments.join(u' ');

  auto *logo = new frmBMLogo;
  logo->show();
  logo->setCursor(Qt::WaitCursor);
  // The steps below do not return to the event loop: wait (briefly) until
  // the window system shows the window and paint it whole, so that it is
  // never a black frame while the database is opened or created.
  {
    // WaitForMoreEvents blocks until something happens; the 20 ms timer guarantees an event, so
    // the two-second limit is checked even when the window system stays silent.
    QTimer wake;
    wake.start(20);
    QElapsedTimer waited;
    waited.start();
    while (logo->windowHandle() && !logo->windowHandle()->isExposed() && waited.elapsed() < 2000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  logo->repaint();
  QApplication::processEvents();
  // An empty message means the reason has already been shown. The window is deleted here, so
  // callers must return the result at once and not touch logo again.
  auto fail = [&](const QString &message) -> frmBMLogo * {
    if (!message.isEmpty()) intShowMsg(message);
    desktop().endProgram();
    delete logo;
    return nullptr;
  };
  const QString environmentFailed = QStringLiteral("系统环境出错，启动失败！");
  const QString connectFailed = QStringLiteral("与数据库连接失败，启动失败！");

  logo->subShowStatus(QStringLiteral("取系统环境变量..."));
  const short environment = intReadEnvironment();
  // Looked at before the return code, so that a known cause is shown in place of the general
  // message.
  const QString trouble = orvelt::strEnvironmentTrouble();
  if (!trouble.isEmpty()) {
    logStartup(trouble);
    return fail(environmentFailed + u'\n' + trouble);
  }
  if (environment < 0) return fail(environmentFailed);

  logo->subShowStatus(QStringLiteral("连接数据库..."));
  const QString file = sqliteFile(g_strDbName);
  if (LIB_DB_Connect() < 0) {
    // A database upgraded by a newer program says so itself.
    const QString cause =
        g_lngErrNo == orvelt::suitedb::kNewerSchemaErrNo ? g_strErrText : databaseTrouble(file);
    if (cause.isEmpty()) {
      LIB_ReportError();
      return fail({});
    }
    // The error text goes into the log before LIB_DB_ClearError is called.
    logStartup(cause + QStringLiteral("; ") + g_strErrText);
    LIB_DB_ClearError();
    return fail(connectFailed + u'\n' + cause);
  }
  QString why;
  if (!databaseTakesWrites(&why)) {
    const QString cause = QString::fromUtf8("数据库不能写入：") +
                          (file.isEmpty() ? QString::fromUtf8("服务器数据库") : file);
    logStartup(cause + QStringLiteral("; ") + why);
    return fail(connectFailed + u'\n' + cause);
  }

  logo->subShowStatus(QStringLiteral("初始化系统使用的基本数据..."));
  if (intLoadMsgAndSysPara() < 0) return fail(QStringLiteral("系统初始化出错，启动失败！"));
  switch (orvelt::shell::intEnsureFirstWorker(adminPassword)) {
    case orvelt::shell::kFirstWorkerRefused:
      return fail({});  // its one message has said why
    case -1:
      return fail(QStringLiteral("系统初始化出错，启动失败！"));
    default:
      break;
  }
  if (orvelt::ui::businessWindows().loadAcqBaseData() < 0)
    return fail(QStringLiteral("系统初始化出错，启动失败！"));
  desktop().startAutoUpdate();

  // The texts must be equal, so a client newer than the database's parameter 99 is refused just
  // like an older one.
  if (orvelt::shell::strClientVersionText() != varGetSysPara(99).toString()) {
    orvelt::PromptRequest box;
    box.type = u'E';
    box.icon = orvelt::PromptIcon::Error;
    box.title = QStringLiteral("蔚柘文献信息服务系统");
    box.text = QStringLiteral("客户端和服务端版本不一致。");
    orvelt::prompter().ask(box);
    return fail({});
  }

  logo->subShowStatus(QStringLiteral("用户登录"));
  logo->subSetMode(QStringLiteral("登录"));
  if (!g_strCommandLine.isEmpty()) {
    QString rest = g_strCommandLine;
    // The first slash splits the line, so later ones belong to the password: "li/a/b" gives user
    // "li" and password "a/b". Without a slash the password is empty.
    const qsizetype slash = rest.indexOf(u'/');
    const QString user = slash < 0 ? rest : rest.left(slash);
    const QString password = slash < 0 ? QString() : rest.mid(slash + 1);
    logo->cboUser->setEditText(user);
    logo->txtPwd->setText(password);
    // A successful login destroys the window inside the click, leaving logo dangling; the guarded
    // pointer turns null and shows it. After a failed login the window remains and is returned for
    // another try.
    QPointer<frmBMLogo> guard(logo);
    logo->cmdLogin_Click();
    if (!guard) return nullptr;  // logged in: the window has closed
  }
  logo->unsetCursor();
  return logo;
}

// Returns 0 after a failure as well, so the result tells nothing; the flag, set only when every
// checked load has succeeded, does.
int intInitCataModule() {
  auto fail = [] {
    intShowMsg(QStringLiteral("系统初始化出错，启动失败！"));
    desktop().endProgram();
    return 0;
  };
  if (intLoadBaseCodes() < 0) return fail();
  intLoadUserLocationWkr(1);
  if (intInitMarcIdxParam() < 0) return fail();
  if (intInitCataParam(0) < 0) return fail();
  if (orvelt::ui::optionsAndPrinting().loadComposeParam() < 0) return fail();
  orvelt::shell::markCataModuleInitialised();
  return 0;
}
