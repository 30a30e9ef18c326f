#pragma once
// Z39.50 peers for the tests, each on a free loopback port and stopped by
// its process id (or closed) when the object goes: YAZ's test server, and a
// listener that takes connections and never answers; Zebra and the
// scripted server are in z39servers.h. A peer that cannot be
// started is a failure that says why, never a skipped test.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include "support/z39servers.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvelt::test {

// Runs the event loop until done() or ms pass; done()'s last answer.
inline bool waitUntil(const std::function<bool()> &done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // As the program's event loop does: a window closed from the test's
    // own code (outside any event loop) is deleted too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(2);
  }
  return true;
}

class YazTestServer {
 public:
  YazTestServer() {
    const QString exe = QStandardPaths::findExecutable("yaz-ztest");
    if (exe.isEmpty()) {
      ADD_FAILURE() << "yaz-ztest (package yaz) is needed for the Z39.50 tests";
      return;
    }
    for (int attempt = 0; attempt < 5 && !m_port; ++attempt) {
      const quint16 port = freeLoopbackPort();
      m_process.start(
          exe, {"-l", m_dir.filePath("ztest.log"), QStringLiteral("tcp:127.0.0.1:%1").arg(port)});
      if (!m_process.waitForStarted()) break;
      const bool up = waitUntil(
          [port] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(200);
          },
          3000);
      if (up && m_process.state() == QProcess::Running)
        m_port = port;
      else
        stop();
    }
    if (!m_port) ADD_FAILURE() << "yaz-ztest did not start on a loopback port";
  }
  ~YazTestServer() { stop(); }
  quint16 port() const { return m_port; }
  QString portText() const { return QString::number(m_port); }
  void stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.kill();
    m_process.waitForFinished(5000);
  }

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  quint16 m_port = 0;
};

// Listens on a loopback port and never accepts: the connection is made by
// the system, and nothing is ever answered.
class SilentListener {
 public:
  SilentListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(m_fd, 16) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
      ADD_FAILURE() << "no loopback listener could be made";
      return;
    }
    m_port = ntohs(a.sin_port);
  }
  ~SilentListener() {
    if (m_fd >= 0) ::close(m_fd);
  }
  quint16 port() const { return m_port; }
  QString portText() const { return QString::number(m_port); }

 private:
  int m_fd = -1;
  quint16 m_port = 0;
};

}  // namespace orvelt::test
