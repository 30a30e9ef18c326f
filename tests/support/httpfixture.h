#pragma once
// A loopback HTTP server for the tests of everything that fetches pages:
// replies scripted by method and path, every request recorded, and replies
// that come slowly, truncated, cut by a reset, oversized, as
// garbage, as redirects or never. It listens
// on a free port of 127.0.0.1 and serves from a thread of its own, so the
// code under test may wait on it however it waits. One server may serve a
// whole suite: clear() forgets the script and the recorded requests.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace orvelt::test {

class HttpFixture {
 public:
  struct Reply {
    enum class Kind {
      Whole,      // status, headers and body, then the connection closes
      Truncated,  // Content-Length of the whole body, then `sendBytes` of it, then close
      Oversized,  // a body of `sendBytes` bytes ("x"), its length announced or not
      Garbage,    // `body` sent as it stands, no HTTP around it, then close
      Never,      // the request is read and nothing ever answers
      // Content-Length of the whole body, `sendBytes` of it, and a moment
      // later a reset (RST), as a peer that fails mid-body sends
      Reset,
    };
    Kind kind = Kind::Whole;
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // added after the standard ones
    int delayMs = 0;                               // waits this long before answering at all
    int trickleMs = 0;  // above 0: the body goes in pieces of `trickleBytes`, this far apart
    int trickleBytes = 1;
    qint64 sendBytes = 0;        // Truncated, Oversized, Reset
    bool announceLength = true;  // Oversized: with a Content-Length header

    // The usual scripted answers.
    static Reply text(const QByteArray &body, int status = 200,
                      const QByteArray &contentType = "text/plain; charset=utf-8");
    static Reply json(const QByteArray &body, int status = 200);
    static Reply truncated(const QByteArray &body, qint64 sendBytes);
    static Reply oversized(qint64 bytes, bool announceLength = true);
    static Reply garbage(const QByteArray &bytes);
    static Reply never();
    static Reply slow(const QByteArray &body, int delayMs, int trickleMs = 0);
    static Reply reset(const QByteArray &body, qint64 sendBytes);
    // A redirect to `location` (as it stands: a path, or an address).
    static Reply redirect(const QByteArray &location, int status = 302);
  };

  struct Request {
    QByteArray method;  // as sent, "GET", "POST"
    QByteArray path;    // without the query, still percent-encoded
    QByteArray query;   // after "?", still percent-encoded; "" when none
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // A header's value, its name compared without case; "" when absent.
    QByteArray header(const QByteArray &name) const;
  };

  // Listens at once; a test that cannot get a port fails with the reason.
  HttpFixture();
  ~HttpFixture();
  HttpFixture(const HttpFixture &) = delete;
  HttpFixture &operator=(const HttpFixture &) = delete;

  bool listening() const;
  quint16 port() const;
  // "http://127.0.0.1:port" followed by the path (which may carry a query).
  QString url(const QString &path = QString()) const;

  // The reply to requests of the method ("" any method) and path (without
  // the query). A later script for the same pair replaces the earlier one;
  // an unscripted request gets "404 Not Found" with an empty body.
  void on(const QByteArray &method, const QByteArray &path, const Reply &reply);
  // Forgets the script and the recorded requests, and drops open connections.
  void clear();

  // The requests read so far, in the order they came.
  QList<Request> requests() const;
  int hits(const QByteArray &path) const;

 private:
  class Server;
  std::unique_ptr<Server> d;
};

}  // namespace orvelt::test
