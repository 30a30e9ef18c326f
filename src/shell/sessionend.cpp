/*
 * Moves the end of a session out of the signal handler and into the event loop: the handler writes
 * the signal's number to one end of a socket pair, and a notifier on the other end reads it and
 * runs subEndSession. A desktop log-out request keeps the recoveries too, but does not end the
 * program.
 */
#include "shell/sessionend.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "common/errorreport.h"
#include "common/ui/recordwindows.h"
#include "shell/desktop.h"

namespace orvelt::shell {

namespace {

int g_wake[2] = {-1, -1};

// Only what is safe in a signal handler: one byte down the pipe.
void onSignal(int signal) {
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
}

}  // namespace

void subEndSession(int signal) {
  const int kept = ui::recordWindows().keepRecoveries();
  LIB_WriteLogFile(QStringLiteral("subEndSession"),
                   QStringLiteral("收到结束信号 %1，已保留%2条尚未保存的记录，下次启动时恢复")
                       .arg(signal)
                       .arg(kept));
  desktop().endProgram();
}

void installSessionEnd() {
  static bool installed = false;
  // A call before the application object exists leaves installed false, so a later call can still
  // do the work.
  if (installed || !QCoreApplication::instance()) return;
  installed = true;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_wake) == 0) {
    auto *notifier =
        new QSocketNotifier(g_wake[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
      unsigned char byte = 0;
      if (::read(g_wake[0], &byte, 1) == 1) subEndSession(byte);
    });
    // The handlers come last, once the pair and its notifier exist; if socketpair fails, the
    // signals keep their former effect.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(s, &action, nullptr);
  }
#ifndef QT_NO_SESSIONMANAGER
  if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    QObject::connect(gui, &QGuiApplication::commitDataRequest, gui,
                     [](QSessionManager &) { ui::recordWindows().keepRecoveries(); });
#endif
}

}  // namespace orvelt::shell
