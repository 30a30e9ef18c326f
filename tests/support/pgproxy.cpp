/*
 * Stands between a PostgreSQL client and its server on Unix sockets and drops a connection at a
 * chosen statement or commit. acceptLoop runs on one thread and gives each client a pump thread,
 * which opens a matching server connection and carries bytes both ways. cutAt and cutAtCommit set
 * the fault in members that the pumps share, so it strikes whichever connection reaches it first.
 * The loops poll for at most 50 ms at a time, so they notice m_stop soon.
 */
#include "pgproxy.h"

#include <QByteArray>
#include <QRegularExpression>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace orvelt::test {
namespace {

QString field(const QString &connInfo, const char *key, const QString &otherwise) {
  // Anchored to the start or a space, so the key matches only as a whole word: port in "host=/tmp
  // port=5433" gives 5433.
  const QRegularExpression re(QStringLiteral("(?:^|\\s)%1=(\\S+)").arg(QLatin1String(key)));
  const auto m = re.match(connInfo);
  return m.hasMatch() ? m.captured(1) : otherwise;
}

sockaddr_un address(const QString &path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const QByteArray p = path.toLocal8Bit();
  // Copies one byte less than the zeroed array holds, so the path keeps its ending null.
  std::strncpy(a.sun_path, p.constData(), sizeof(a.sun_path) - 1);
  return a;
}

bool sendAll(int fd, const char *data, qsizetype n) {
  while (n > 0) {
    // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into an
    // error here instead of a SIGPIPE that would end the process.
    const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
    if (w <= 0) return false;
    data += w;
    n -= w;
  }
  return true;
}

quint32 int32At(const QByteArray &b, qsizetype at) {
  const auto *u = reinterpret_cast<const unsigned char *>(b.constData() + at);
  return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

}  // namespace

PgProxy::PgProxy(const QString &serverConnInfo) {
  m_serverSocket = field(serverConnInfo, "host", QStringLiteral("/tmp")) +
                   QStringLiteral("/.s.PGSQL.") +
                   field(serverConnInfo, "port", QStringLiteral("5432"));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // A client given a directory as host looks in it for a socket of this name, so with the port
  // kept only the host has to change.
  const sockaddr_un a = address(m_dir.path() + QStringLiteral("/.s.PGSQL.") +
                                field(serverConnInfo, "port", QStringLiteral("5432")));
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 ||
      ::listen(fd, 16) != 0) {
    if (fd >= 0) ::close(fd);
    return;
  }
  m_listen = fd;
  m_acceptor = std::thread([this] { acceptLoop(); });
}

PgProxy::~PgProxy() {
  m_stop = true;
  // The acceptor goes first, since it adds to m_pumps; the listening socket is closed once nothing
  // polls it.
  if (m_acceptor.joinable()) m_acceptor.join();
  for (std::thread &t : m_pumps) t.join();
  if (m_listen >= 0) ::close(m_listen);
}

QString PgProxy::connInfo(const QString &serverConnInfo) const {
  QString out = serverConnInfo;
  const QString host = field(serverConnInfo, "host", QString());
  if (host.isEmpty()) return out + QStringLiteral(" host=") + m_dir.path();
  return out.replace(QStringLiteral("host=") + host, QStringLiteral("host=") + m_dir.path());
}

void PgProxy::cutAt(int nth) {
  m_statements = 0;
  m_cut = false;
  m_cutAt = nth;
}

void PgProxy::cutAtCommit(bool committed) {
  m_cut = false;
  // True lets the COMMIT reach the server and withholds its answer; false drops the connection
  // before the server sees it.
  m_commitPassed = committed;
  m_cutAfterCommit = true;
}

void PgProxy::acceptLoop() {
  while (!m_stop) {
    pollfd p{m_listen, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept(m_listen, nullptr, nullptr);
    if (client < 0) continue;
    m_pumps.emplace_back([this, client] { pump(client); });
  }
}

// Passes the server's bytes on as they come, and the client's message by
// message, counting the statements among them.
void PgProxy::pump(int client) {
  const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un a = address(m_serverSocket);
  if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
    if (server >= 0) ::close(server);
    ::close(client);
    return;
  }
  QByteArray pending;
  bool startup = true;  // the first messages carry no type byte
  char buffer[65536];
  bool open = true;
  // A COMMIT went through: the server's answers are held back until the
  // commit's own has come, then the connection is dropped.
  bool holding = false;
  QByteArray held;
  while (open && !m_stop) {
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(p, 2, 50) <= 0) continue;
    if (p[1].revents) {
      const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
      if (n <= 0) {
        open = false;
      } else if (holding) {
        // Gathered, not checked piece by piece, as the bytes looked for can be split over two
        // reads.
        held.append(buffer, n);
        // CommandComplete "COMMIT", or the end of what the server does
        // with the statements sent (ReadyForQuery) when it did not commit.
        if (held.contains(QByteArray("COMMIT\0", 7)) || held.contains(QByteArray("Z\0\0\0\x05", 5))) {
          m_cut = true;
          open = false;
        }
      } else if (!sendAll(client, buffer, n)) {
        open = false;
      }
    }
    if (!open || !p[0].revents) continue;
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    pending.append(buffer, n);
    for (;;) {
      const qsizetype head = startup ? 0 : 1;
      if (pending.size() < head + 4) break;
      // The length counts itself but not the type byte: a simple query of "SELECT 1" declares 13
      // (4, 8 and a null) and takes 14 bytes.
      const qsizetype size = head + qsizetype(int32At(pending, head));
      if (pending.size() < size) break;
      if (startup) {
        // An SSL or GSS request is answered first; then the start-up itself.
        const quint32 code = size >= 8 ? int32At(pending, 4) : 0;
        if (code != 80877103 && code != 80877104) startup = false;
      } else if ((pending[0] == 'Q' || pending[0] == 'E') && m_cutAt > 0 &&
                 ++m_statements == m_cutAt) {
        // Q is a simple query and E an execute, so a prepared statement counts when run, not when
        // parsed. With nth 2 the first passes and the second is never sent on; zero then disarms
        // the fault, so a later connection is not cut by it.
        m_cutAt = 0;
        m_cut = true;
        open = false;
        break;
      } else if ((pending[0] == 'Q' || pending[0] == 'P') && m_cutAfterCommit && !holding) {
        // A simple query's text, or a parse's after its statement name.
        QByteArray body = pending.mid(5, size - 5);
        // A parse holds a name, a null, then the text: "s1\0COMMIT\0" leaves "COMMIT\0".
        if (pending[0] == 'P') body = body.mid(body.indexOf('\0') + 1);
        body = body.left(body.indexOf('\0')).trimmed().toUpper();
        if (body == "COMMIT" || body.endsWith("; COMMIT")) {
          m_cutAfterCommit = false;
          if (!m_commitPassed) {
            m_cut = true;
            open = false;
            break;
          }
          // Set before the COMMIT is sent on below, so none of its answer reaches the client.
          holding = true;
        }
      }
      if (!sendAll(server, pending.constData(), size)) {
        open = false;
        break;
      }
      pending.remove(0, size);
    }
  }
  ::close(server);
  ::close(client);
}

}  // namespace orvelt::test
