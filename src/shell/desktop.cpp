/*
 * Carries out the shell's requests to the process and the desktop. Callers reach the current
 * Desktop through desktop(), and setDesktop() swaps it, so whatever is installed first serves
 * every later call. SystemDesktop itself keeps no state: each method builds a local QProcess or
 * passes the request on to the login window, the updater or the database shutdown.
 */
#include "shell/desktop.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "common/db.h"
#include "common/environment.h"
#include "extensions/core/updater.h"
#include "platform/provided.h"
#include "shell/frmbmlogo.h"

namespace orvelt::shell {

namespace {

Provided<Desktop, SystemDesktop> s_desktop;

}  // namespace

Desktop &desktop() {
  return s_desktop.get();
}
void setDesktop(std::unique_ptr<Desktop> replacement) {
  s_desktop.install(std::move(replacement));
}

bool SystemDesktop::startProgram(const QString &program, const QStringList &arguments,
                                 const QMap<QString, QString> &environment) {
  QProcess p;
  p.setProgram(program);
  p.setArguments(arguments);
  if (!environment.isEmpty()) {
    // setProcessEnvironment replaces the child's whole environment, so the entries are laid over a
    // copy of this process's own; otherwise the child would lose PATH and the rest.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it)
      env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
  }
  return p.startDetached();
}

QString SystemDesktop::startDetached(const QString &program, const QStringList &arguments) {
  QProcess p;
  p.setProgram(program);
  p.setArguments(arguments);
  return p.startDetached() ? QString() : p.errorString();
}

void SystemDesktop::relogin(const QString &statusText) {
  frmBMLogo::runTimerRelogin(statusText);
}

bool SystemDesktop::menuRelogin() {
  return frmBMLogo::runMenuRelogin();
}

int SystemDesktop::startAutoUpdate() {
  // Without exactly 11 entries in g_arrPath the updater is not called and the answer is 0.
  if (g_arrPath.size() != 11) return 0;
  return orvelt::extensions::intStartAutoUpdate(
      QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}

void SystemDesktop::endProgram() {
  LIB_DB_CloseAndEnd();
}

}  // namespace orvelt::shell
