#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "marc/cataparam.h"
#include "marc/marcidxparam.h"
#include "platform/gbk.h"
#include "platform/prompter.h"
#include "shell/firstworker.h"
#include "shell/frmbmlogo.h"
#include "shell/logincheck.h"
#include "version.h"

namespace orvelt::shell {
namespace {

bool s_cataInitialised = false;

// The updater's instruction file; the updater itself is started when it is
// installed beside the program.
int defaultStartAutoUpdate() {
  if (g_arrPath.size() != 11) return 0;
  const QString folder = varGetSysValue(14).toString() + QStringLiteral("Update/");
  QDir().mkpath(folder);
  QFile f(folder + QStringLiteral("ver.ini"));
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    const QString text = QStringLiteral("[sys]\r\nurl=") + varGetSysPara(2).toString() +
                         QStringLiteral("/cloud\r\nlocVer=") + varGetSysPara(99).toString() +
                         QStringLiteral("\r\nerror=0\r\n");
    f.write(gbk::encode(text));
  }
  const QString updater = orvelt::programHome() + QStringLiteral("/orvelt-update");
  if (QFile::exists(updater)) QProcess::startDetached(updater, {});
  return 0;
}

// The login window hands its first login and the program's end to start-up.
[[maybe_unused]] const bool s_loginHooksInstalled = [] {
  LoginWindowHooks &h = loginWindowHooks();
  h.setUpAfterFirstLogin = [] {
    if (!cataModuleInitialised()) intInitCataModule();
    if (startupNeighbours().initZ3950() < 0) intShowMsg(QStringLiteral("EBM006"));
  };
  h.loadRunWindows = [] { startupNeighbours().loadRunWindows(); };
  h.endProgram = [] { startupNeighbours().endProgram(); };
  return true;
}();

}  // namespace

StartupNeighbours &startupNeighbours() {
  static StartupNeighbours n;
  static bool filled = false;
  if (!filled) {
    filled = true;
    resetStartupNeighbours();
  }
  return n;
}

void resetStartupNeighbours() {
  StartupNeighbours &n = startupNeighbours();
  n.loadAcqBaseData = [] { return 0; };
  n.startAutoUpdate = defaultStartAutoUpdate;
  n.loadComposeParam = [] { return 0; };
  n.initZ3950 = [] { return 0; };
  n.loadRunWindows = [] {};
  n.endProgram = [] { LIB_DB_CloseAndEnd(); };
}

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

using orvelt::shell::startupNeighbours;

frmBMLogo *Main(QStringList arguments) {
  const QString adminPassword = orvelt::shell::takeAdminPasswordOption(arguments);
  // The command line is taken whole; a password in it is never logged.
  g_strCommandLine = arguments.join(u' ');

  auto *logo = new frmBMLogo;
  logo->show();
  logo->setCursor(Qt::WaitCursor);
  QApplication::processEvents();
  auto fail = [&](const QString &message) -> frmBMLogo * {
    if (!message.isEmpty()) intShowMsg(message);
    startupNeighbours().endProgram();
    delete logo;
    return nullptr;
  };

  logo->subShowStatus(QStringLiteral("取系统环境变量..."));
  if (intReadEnvironment() < 0 ||
      !QFile::exists(orvelt::programHome() + QStringLiteral("/orvelt.ini")))
    return fail(QStringLiteral("系统环境出错，启动失败！"));

  logo->subShowStatus(QStringLiteral("连接数据库..."));
  if (LIB_DB_Connect() < 0) {
    LIB_ReportError();
    return fail({});
  }

  logo->subShowStatus(QStringLiteral("初始化系统使用的基本数据..."));
  if (intLoadMsgAndSysPara() < 0) return fail(QStringLiteral("系统初始化出错，启动失败！"));
  if (orvelt::shell::intEnsureFirstWorker(adminPassword) < 0)
    return fail(QStringLiteral("系统初始化出错，启动失败！"));
  if (startupNeighbours().loadAcqBaseData() < 0)
    return fail(QStringLiteral("系统初始化出错，启动失败！"));
  startupNeighbours().startAutoUpdate();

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
    const qsizetype slash = rest.indexOf(u'/');
    const QString user = slash < 0 ? rest : rest.left(slash);
    const QString password = slash < 0 ? QString() : rest.mid(slash + 1);
    logo->cboUser->setEditText(user);
    logo->txtPwd->setText(password);
    QPointer<frmBMLogo> guard(logo);
    logo->cmdLogin_Click();
    if (!guard) return nullptr;  // logged in: the window has closed
  }
  logo->unsetCursor();
  return logo;
}

int intInitCataModule() {
  auto fail = [] {
    intShowMsg(QStringLiteral("系统初始化出错，启动失败！"));
    startupNeighbours().endProgram();
    return 0;
  };
  if (intLoadBaseCodes() < 0) return fail();
  intLoadUserLocationWkr(1);
  if (intInitMarcIdxParam() < 0) return fail();
  if (intInitCataParam(0) < 0) return fail();
  if (startupNeighbours().loadComposeParam() < 0) return fail();
  orvelt::shell::markCataModuleInitialised();
  return 0;
}
