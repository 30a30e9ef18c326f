#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "common/pagefetch.h"
#include "support/httpfixture.h"

using namespace orvelt;
using orvelt::test::HttpFixture;
using Reply = HttpFixture::Reply;

namespace {

const char *failureName(FetchFailure f) {
  switch (f) {
    case FetchFailure::None:
      return "None";
    case FetchFailure::BadAddress:
      return "BadAddress";
    case FetchFailure::NoConnection:
      return "NoConnection";
    case FetchFailure::TimedOut:
      return "TimedOut";
    case FetchFailure::HttpError:
      return "HttpError";
    case FetchFailure::Incomplete:
      return "Incomplete";
    case FetchFailure::TooLarge:
      return "TooLarge";
    case FetchFailure::TooManyRedirects:
      return "TooManyRedirects";
    case FetchFailure::RedirectRefused:
      return "RedirectRefused";
  }
  return "?";
}

// One server for the suite; each case scripts the paths it asks for.
class Fetch : public testing::Test {
 protected:
  static void SetUpTestSuite() { server = new HttpFixture; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override { server->clear(); }

  static FetchResult get(const QString &path, int timeoutMs = 2000, qint64 maxBytes = -1) {
    FetchRequest r;
    r.address = server->url(path);
    r.timeoutMs = timeoutMs;
    r.maxBytes = maxBytes;
    return fetch(r);
  }

  static HttpFixture *server;
};
HttpFixture *Fetch::server = nullptr;

TEST_F(Fetch, EachReplyEndsWithItsOwnKindOfFailure) {
  const QByteArray page = QString::fromUtf8("<html>服务器内部错误</html>").toUtf8();
  server->on("GET", "/whole", Reply::text("abc"));
  server->on("GET", "/empty", Reply::text(""));
  server->on("GET", "/error500", Reply::text(page, 500, "text/html; charset=utf-8"));
  server->on("GET", "/error404", Reply::text("gone", 404));
  server->on("GET", "/truncated", Reply::truncated(QByteArray(1000, 'a'), 400));
  // A body cut by a reset a moment after its bytes went.
  server->on("GET", "/reset", Reply::reset(QByteArray(1000, 'a'), 400));
  // Redirects: followed within bounds, refused to other schemes.
  server->on("GET", "/moved", Reply::redirect("/whole"));
  server->on("GET", "/loop", Reply::redirect("/loop"));
  server->on("GET", "/to-file", Reply::redirect("file:///etc/passwd"));
  server->on("GET", "/to-ftp", Reply::redirect("ftp://127.0.0.1/x", 301));
  server->on("GET", "/big", Reply::oversized(5000));
  server->on("GET", "/big-unannounced", Reply::oversized(5000, false));
  server->on("GET", "/fits", Reply::oversized(4096));
  // A peer that answers no HTTP at all cannot be told from one that hangs
  // up: Qt sees the connection closed before a reply.
  server->on("GET", "/not-http", Reply::garbage("SSH-2.0-OpenSSH_9.2\r\n\r\n"));
  server->on("GET", "/never", Reply::never());
  server->on("GET", "/late", Reply::slow("late", 1500));
  // Bytes keep coming, each within the time-out of the one before, but the
  // whole takes longer than the time-out.
  server->on("GET", "/trickle", Reply::slow(QByteArray(60, 't'), 0, 50));
  struct Case {
    const char *path;
    FetchFailure failure;
    int status;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"/whole", FetchFailure::None, 200, "abc"},
      {"/empty", FetchFailure::None, 200, ""},
      {"/error500", FetchFailure::HttpError, 500, page},
      {"/error404", FetchFailure::HttpError, 404, "gone"},
      {"/unscripted", FetchFailure::HttpError, 404, ""},
      {"/truncated", FetchFailure::Incomplete, 200, ""},
      {"/reset", FetchFailure::Incomplete, 200, ""},
      {"/moved", FetchFailure::None, 200, "abc"},
      {"/loop", FetchFailure::TooManyRedirects, 302, ""},
      {"/to-file", FetchFailure::RedirectRefused, 302, ""},
      {"/to-ftp", FetchFailure::RedirectRefused, 301, ""},
      {"/big", FetchFailure::TooLarge, 200, ""},
      {"/big-unannounced", FetchFailure::TooLarge, 200, ""},
      {"/fits", FetchFailure::None, 200, QByteArray(4096, 'x')},
      {"/not-http", FetchFailure::NoConnection, 0, ""},
      {"/never", FetchFailure::TimedOut, 0, ""},
      {"/late", FetchFailure::TimedOut, 0, ""},
      {"/trickle", FetchFailure::TimedOut, 200, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // A short time-out only where it is what the case is about.
    const int timeoutMs = c.failure == FetchFailure::TimedOut ? 600 : 10000;
    const FetchResult r = get(QString::fromLatin1(c.path), timeoutMs, 4096);
    EXPECT_STREQ(failureName(r.failure), failureName(c.failure)) << r.error.toStdString();
    EXPECT_EQ(r.ok, c.failure == FetchFailure::None);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.bytes, c.bytes);
    EXPECT_EQ(r.ok, r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.ok, strFetchFailureText(r).isEmpty());
  }
  // Each failure says what happened in its own words.
  EXPECT_EQ(strFetchFailureText(get("/reset")), QString::fromUtf8("返回数据不完整"));
  EXPECT_EQ(strFetchFailureText(get("/loop")), QString::fromUtf8("重定向次数过多"));
  EXPECT_EQ(strFetchFailureText(get("/to-file")),
            QString::fromUtf8("服务器重定向到不能访问的地址：file:///etc/passwd"));
  // The error page is also decoded, for a caller that shows it.
  EXPECT_EQ(get("/error500").text, QString::fromUtf8("<html>服务器内部错误</html>"));
}

TEST_F(Fetch, AddressesThatCannotBeFetched) {
  struct Case {
    QString address;
    FetchFailure failure;
  };
  const Case cases[] = {
      {"ftp://127.0.0.1/x", FetchFailure::BadAddress},
      {"file:///etc/passwd", FetchFailure::BadAddress},
      {"", FetchFailure::BadAddress},
      {"http://127.0.0.1:1/closed", FetchFailure::NoConnection},
  };
  for (const Case &c : cases) {
    FetchRequest req;
    req.address = c.address;
    const FetchResult r = fetch(req);
    EXPECT_STREQ(failureName(r.failure), failureName(c.failure)) << c.address.toStdString();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
  }
}

TEST_F(Fetch, PostSendsItsBodyAndNoHeadersOfItsOwn) {
  server->on("POST", "/search.action", Reply::json("{}"));
  FetchRequest req;
  // Encoded bytes other than letters, digits and "-._~" reach the server
  // as written.
  req.address = server->url("/search.action?keyword=%E4%B8%AD%09%20x&page=1");
  req.post = true;
  FetchResult r = fetch(req);
  EXPECT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.bytes, "{}");
  req.body = "a=1&b=%E4";
  r = fetch(req);
  EXPECT_TRUE(r.ok) << r.error.toStdString();

  const QList<HttpFixture::Request> seen = server->requests();
  ASSERT_EQ(seen.size(), 2);
  for (const HttpFixture::Request &s : seen) {
    EXPECT_EQ(s.method, "POST");
    EXPECT_EQ(s.path, "/search.action");
    EXPECT_EQ(s.query, "keyword=%E4%B8%AD%09%20x&page=1");
    EXPECT_EQ(s.header("Content-Type"), "");
  }
  EXPECT_EQ(seen[0].body, "");
  EXPECT_EQ(seen[0].header("Content-Length"), "0");
  EXPECT_EQ(seen[1].body, "a=1&b=%E4");
  // A GET to a path scripted only for POST is not answered by that script.
  EXPECT_EQ(get("/search.action").status, 404);
}

TEST_F(Fetch, TheBoundsHaveDefaultsAndEachCallMaySetItsOwn) {
  EXPECT_EQ(fetchTimeoutMs(), 30000);
  EXPECT_EQ(fetchMaxBytes(), 8 * 1024 * 1024);
  // Nine megabytes pass no default fetch, announced or not.
  server->on("GET", "/nine", Reply::oversized(9 * 1024 * 1024));
  server->on("GET", "/nine-unannounced", Reply::oversized(9 * 1024 * 1024, false));
  EXPECT_EQ(fetchPage(server->url("/nine")).failure, FetchFailure::TooLarge);
  EXPECT_EQ(fetchPage(server->url("/nine-unannounced")).failure, FetchFailure::TooLarge);
  // A call's own bound, larger or smaller than the default.
  EXPECT_TRUE(get("/nine", 60000, 10 * 1024 * 1024).ok);
  server->on("GET", "/small", Reply::text("0123456789"));
  EXPECT_EQ(get("/small", 2000, 9).failure, FetchFailure::TooLarge);
  EXPECT_TRUE(get("/small", 2000, 10).ok);

  // The default time-out, changed, applies to calls that set none: a reply
  // a second late is past it.
  server->on("GET", "/late", Reply::slow("late", 1000));
  const int old = fetchTimeoutMs();
  setFetchTimeoutMs(300);
  const FetchResult late = fetchPage(server->url("/late"));
  setFetchTimeoutMs(old);
  EXPECT_EQ(late.failure, FetchFailure::TimedOut);
  EXPECT_TRUE(get("/late", 5000).ok);
}

// A download read as it arrives: a cut reply ends in onError, never in
// onFinished with part of the file.
TEST_F(Fetch, AStreamedReplyCutShortIsAFailure) {
  server->on("GET", "/whole", Reply::text(QByteArray(1000, 'w')));
  server->on("GET", "/truncated", Reply::truncated(QByteArray(1000, 'a'), 400));
  server->on("GET", "/reset", Reply::reset(QByteArray(1000, 'a'), 400));
  for (const char *path : {"/whole", "/truncated", "/reset"}) {
    SCOPED_TRACE(path);
    StreamingGet get;
    QByteArray body;
    QString error;
    bool finished = false;
    get.onBytes = [&] { body += get.read(1 << 20); };
    get.onError = [&](const QString &why) { error = why; };
    get.onFinished = [&] {
      body += get.read(1 << 20);
      finished = true;
    };
    ASSERT_TRUE(get.start(server->url(QString::fromLatin1(path)), 10));
    QElapsedTimer t;
    t.start();
    while (get.running() && t.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool whole = QByteArray(path) == "/whole";
    EXPECT_EQ(finished, whole) << error.toStdString();
    EXPECT_EQ(error.isEmpty(), whole);
    if (whole) {
      EXPECT_EQ(body, QByteArray(1000, 'w'));
    }
  }
}

}  // namespace
