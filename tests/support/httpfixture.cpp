/*
 * Runs a scripted HTTP server on a thread of its own. The test's thread writes replies into a
 * table and reads the recorded requests, both under a mutex; the server's thread accepts sockets,
 * gathers bytes until a request is complete, records it, looks up its reply and sends it whole, in
 * pieces or broken as scripted. Sockets and timers belong to the server's thread, so starting,
 * clearing and stopping are blocking calls into it. A connection gets an answer to its first
 * request only.
 */
#include "support/httpfixture.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace orvelt::test {

namespace {

QByteArray reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// What one connection has read so far.
struct Pending {
  QByteArray buffer;
  bool answered = false;
};

}  // namespace

class HttpFixture::Server : public QObject {
 public:
  Server() : m_home(QThread::currentThread()) {
    // Moved first, and start() is run over there, so the QTcpServer and its sockets are made in
    // the thread that serves them.
    moveToThread(&m_thread);
    m_thread.start();
    // Blocks until start() returns, so m_port and m_listenError are settled by then and can be
    // read without the lock.
    QMetaObject::invokeMethod(
        this, [this] { start(); }, Qt::BlockingQueuedConnection);
  }
  ~Server() override {
    // Sockets have to be deleted in their own thread while its event loop still runs, so stop()
    // comes before quit().
    QMetaObject::invokeMethod(
        this, [this] { stop(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
  }

  bool listening() const { return m_port != 0; }
  quint16 port() const { return m_port; }
  QString listenError() const { return m_listenError; }

  void on(const QByteArray &method, const QByteArray &path, const Reply &reply) {
    QMutexLocker lock(&m_mutex);
    // Upper case here and in the lookup, so the method matches in any case; the path has to match
    // exactly.
    m_script.insert({method.toUpper(), path}, reply);
  }
  void clear() {
    {
      // Released before the blocking call below: the server's thread may be waiting for this mutex
      // in readFrom, and holding it would deadlock both.
      QMutexLocker lock(&m_mutex);
      m_script.clear();
      m_requests.clear();
    }
    QMetaObject::invokeMethod(
        this, [this] { dropConnections(); }, Qt::BlockingQueuedConnection);
  }
  QList<Request> requests() const {
    QMutexLocker lock(&m_mutex);
    return m_requests;
  }

 private:
  void start() {
    m_server = new QTcpServer(this);
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
      m_listenError = m_server->errorString();
      return;
    }
    m_port = m_server->serverPort();
    connect(m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *s = m_server->nextPendingConnection()) {
        // Taken from the QTcpServer, so that stop() finds the sockets among this object's own
        // children.
        s->setParent(this);
        m_pending.insert(s, Pending());
        connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
          m_pending.remove(s);
          s->deleteLater();
        });
      }
    });
  }
  void stop() {
    dropConnections();
    delete m_server;
    m_server = nullptr;
    // Sockets closed by their peers and waiting for their deferred delete.
    qDeleteAll(findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly));
    // Back to the thread that made it, which destroys it once this one ends.
    moveToThread(m_home);
  }
  void dropConnections() {
    const QList<QTcpSocket *> sockets = m_pending.keys();
    m_pending.clear();
    for (QTcpSocket *s : sockets) {
      // abort() can emit disconnected, whose handler would schedule the socket for a second
      // deletion; cutting the signals first leaves one.
      s->disconnect(this);
      s->abort();
      delete s;
    }
  }

  void readFrom(QTcpSocket *s) {
    auto it = m_pending.find(s);
    if (it == m_pending.end()) return;
    Pending &p = *it;
    p.buffer += s->readAll();
    if (p.answered) return;
    const qsizetype headEnd = p.buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    Request r;
    const QList<QByteArray> lines = p.buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    const QByteArray target = first.value(1);
    const qsizetype q = target.indexOf('?');
    // "/a?b=1" gives the path "/a" and the query "b=1".
    r.path = q < 0 ? target : target.left(q);
    r.query = q < 0 ? QByteArray() : target.mid(q + 1);
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      if (colon <= 0) continue;
      const QByteArray name = line.left(colon).trimmed();
      const QByteArray value = line.mid(colon + 1).trimmed();
      r.headers.append({name, value});
      if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": with headEnd 100 and a Content-Length of 20, the
    // request is whole at 124 bytes. Until then the next readyRead tries again.
    if (p.buffer.size() < headEnd + 4 + length) return;
    r.body = p.buffer.mid(headEnd + 4, length);
    p.answered = true;
    Reply reply;
    {
      QMutexLocker lock(&m_mutex);
      m_requests.append(r);
      auto found = m_script.constFind({r.method.toUpper(), r.path});
      // A script for the exact method wins over one for any method, which is kept under the empty
      // name.
      if (found == m_script.constEnd()) found = m_script.constFind({QByteArray(), r.path});
      if (found != m_script.constEnd()) {
        reply = *found;
      } else {
        reply.status = 404;
        reply.body.clear();
      }
    }
    // The request is already recorded; the socket stays open until the peer, clear() or the
    // destructor closes it.
    if (reply.kind == Reply::Kind::Never) return;
    // clear() can delete the socket during the delay; the pointer is then null and the answer is
    // dropped.
    QPointer<QTcpSocket> socket(s);
    auto answer = [this, socket, reply] {
      if (socket) respond(socket, reply);
    };
    if (reply.delayMs > 0)
      QTimer::singleShot(reply.delayMs, this, answer);
    else
      answer();
  }

  static QByteArray head(const Reply &reply, qint64 length, bool announce) {
    QByteArray h = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) +
                   "\r\nContent-Type: " + reply.contentType + "\r\nConnection: close\r\n";
    // Without a length the client learns where the body ends only from the connection's close.
    if (announce) h += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto &kv : reply.headers) h += kv.first + ": " + kv.second + "\r\n";
    return h + "\r\n";
  }

  void respond(QTcpSocket *s, const Reply &reply) {
    QByteArray body = reply.body;
    QByteArray out;
    switch (reply.kind) {
      case Reply::Kind::Whole:
        out = head(reply, body.size(), true);
        break;
      case Reply::Kind::Truncated:
        // The length is taken before the cut: with a body of 10 bytes and sendBytes 4, the client
        // is promised 10 and gets 4.
        out = head(reply, body.size(), true);
        body = body.left(reply.sendBytes);
        break;
      case Reply::Kind::Oversized:
        body = QByteArray(reply.sendBytes, 'x');
        out = head(reply, body.size(), reply.announceLength);
        break;
      case Reply::Kind::Garbage:
        break;
      case Reply::Kind::Never:
        return;
      case Reply::Kind::Reset: {
        s->write(head(reply, body.size(), true) + body.left(reply.sendBytes));
        s->flush();
        // What was written reaches the peer before the reset does.
        QPointer<QTcpSocket> socket(s);
        QTimer::singleShot(200, this, [socket] {
          if (!socket) return;
          // Linger on with a time of 0: closing then sends RST instead of the usual FIN.
          const linger hard{1, 0};
          ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                       sizeof hard);
          socket->abort();
        });
        return;
      }
    }
    if (reply.trickleMs <= 0) {
      s->write(out + body);
      // Lets the bytes already written go out before it closes, unlike abort().
      s->disconnectFromHost();
      return;
    }
    s->write(out);
    // A child of the socket, so it is destroyed with it and cannot fire afterwards.
    auto *timer = new QTimer(s);
    // Shared, so that what is left of the body carries over from tick to tick.
    auto rest = std::make_shared<QByteArray>(body);
    // At least 1, or the body would never shrink and the connection never close.
    const int piece = qMax(1, reply.trickleBytes);
    QPointer<QTcpSocket> socket(s);
    connect(timer, &QTimer::timeout, s, [socket, timer, rest, piece] {
      if (!socket) return;
      // The close takes a tick of its own: 5 bytes in pieces of 2 go as 2, 2 and 1, and the fourth
      // tick closes.
      if (rest->isEmpty()) {
        timer->stop();
        socket->disconnectFromHost();
        return;
      }
      socket->write(rest->left(piece));
      rest->remove(0, piece);
    });
    timer->start(reply.trickleMs);
  }

  QThread *m_home;
  QThread m_thread;
  QTcpServer *m_server = nullptr;
  quint16 m_port = 0;
  QString m_listenError;
  QHash<QTcpSocket *, Pending> m_pending;
  // Guards m_script and m_requests, which both threads use; m_pending and m_server are used only
  // by functions that run in the server's thread.
  mutable QMutex m_mutex;
  QHash<QPair<QByteArray, QByteArray>, Reply> m_script;
  QList<Request> m_requests;
};

HttpFixture::Reply HttpFixture::Reply::text(const QByteArray &body, int status,
                                            const QByteArray &contentType) {
  Reply r;
  r.body = body;
  r.status = status;
  r.contentType = contentType;
  return r;
}

HttpFixture::Reply HttpFixture::Reply::json(const QByteArray &body, int status) {
  return text(body, status, "application/json; charset=utf-8");
}

HttpFixture::Reply HttpFixture::Reply::truncated(const QByteArray &body, qint64 sendBytes) {
  Reply r = text(body);
  r.kind = Kind::Truncated;
  r.sendBytes = sendBytes;
  return r;
}

HttpFixture::Reply HttpFixture::Reply::oversized(qint64 bytes, bool announceLength) {
  Reply r;
  r.kind = Kind::Oversized;
  r.sendBytes = bytes;
  r.announceLength = announceLength;
  return r;
}

HttpFixture::Reply HttpFixture::Reply::garbage(const QByteArray &bytes) {
  Reply r;
  r.kind = Kind::Garbage;
  r.body = bytes;
  return r;
}

HttpFixture::Reply HttpFixture::Reply::never() {
  Reply r;
  r.kind = Kind::Never;
  return r;
}

HttpFixture::Reply HttpFixture::Reply::slow(const QByteArray &body, int delayMs, int trickleMs) {
  // trickleBytes keeps its default of 1, so a trickled body goes one byte a tick.
  Reply r = text(body);
  r.delayMs = delayMs;
  r.trickleMs = trickleMs;
  return r;
}

HttpFixture::Reply HttpFixture::Reply::reset(const QByteArray &body, qint64 sendBytes) {
  Reply r = text(body);
  r.kind = Kind::Reset;
  r.sendBytes = sendBytes;
  return r;
}

HttpFixture::Reply HttpFixture::Reply::redirect(const QByteArray &location, int status) {
  Reply r = text("", status);
  r.headers.append({"Location", location});
  return r;
}

QByteArray HttpFixture::Request::header(const QByteArray &name) const {
  // A header sent twice gives its first value.
  for (const auto &kv : headers)
    if (kv.first.compare(name, Qt::CaseInsensitive) == 0) return kv.second;
  return QByteArray();
}

HttpFixture::HttpFixture() : d(std::make_unique<Server>()) {
  // Not fatal: the test goes on, with port() at 0.
  EXPECT_TRUE(d->listening()) << "the HTTP fixture cannot listen on 127.0.0.1: "
                              << d->listenError().toStdString();
}

// Defined here, where Server is complete, as unique_ptr needs in order to delete it.
HttpFixture::~HttpFixture() = default;

bool HttpFixture::listening() const {
  return d->listening();
}

quint16 HttpFixture::port() const {
  return d->port();
}

QString HttpFixture::url(const QString &path) const {
  // The path is added after arg(), so a percent escape such as %20 in it is left alone.
  return QStringLiteral("http://127.0.0.1:%1").arg(d->port()) + path;
}

void HttpFixture::on(const QByteArray &method, const QByteArray &path, const Reply &reply) {
  d->on(method, path, reply);
}

void HttpFixture::clear() {
  d->clear();
}

QList<HttpFixture::Request> HttpFixture::requests() const {
  return d->requests();
}

int HttpFixture::hits(const QByteArray &path) const {
  int n = 0;
  for (const Request &r : d->requests())
    if (r.path == path) ++n;
  return n;
}

}  // namespace orvelt::test
