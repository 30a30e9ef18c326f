#pragma once
// A proxy between libpq and the PostgreSQL test cluster on a Unix socket of
// its own, which can drop the connection at the Nth statement a client sends
// (a simple query or an execute of the extended protocol): it closes both
// sides without passing that statement on, as a lost network would. Or it
// drops it at the next COMMIT: before the server has it, or once the
// server has committed and before its answer reaches the client (a commit
// whose answer was lost).

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace orvelt::test {

class PgProxy {
 public:
  // Forwards to the server of the connection string (its host is a socket
  // folder); ok() tells whether it listens.
  explicit PgProxy(const QString &serverConnInfo);
  ~PgProxy();
  PgProxy(const PgProxy &) = delete;
  PgProxy &operator=(const PgProxy &) = delete;

  bool ok() const { return m_listen >= 0; }
  // serverConnInfo with the host replaced by the proxy's folder.
  QString connInfo(const QString &serverConnInfo) const;

  // Counts statements from now on; the nth (from 1) is dropped with its
  // connection, once.
  void cutAt(int nth);
  void disarm() {
    m_cutAt = 0;
    m_cutAfterCommit = false;
  }
  // The connection is dropped at the next COMMIT sent: after the server has
  // committed, before its answer reaches the client (committed true), or
  // before the COMMIT reaches the server (false).
  void cutAtCommit(bool committed);
  bool cut() const { return m_cut; }

 private:
  void acceptLoop();
  void pump(int client);

  QTemporaryDir m_dir;
  QString m_serverSocket;
  int m_listen = -1;
  std::atomic<int> m_cutAt{0};
  std::atomic<int> m_statements{0};
  std::atomic<bool> m_cut{false};
  std::atomic<bool> m_cutAfterCommit{false};
  std::atomic<bool> m_commitPassed{true};
  std::atomic<bool> m_stop{false};
  std::thread m_acceptor;
  std::vector<std::thread> m_pumps;
};

}  // namespace orvelt::test
