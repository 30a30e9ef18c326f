/*
 * Drives the Z39.50 client through connect, init, search, present and close, against a test
 * server, a closed port, a listener that never answers and a name lookup that hangs. A Heard is
 * attached to a client's signals; the test then issues a request, waits with waitUntil for the
 * matching event and checks the recorded values. A request's return value only says whether it was
 * accepted, and the outcome arrives later as a signal. Client threads and open descriptors are
 * counted through /proc, so those checks need Linux.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <memory>

#include "marc/iso2709.h"
#include "platform/gbk.h"
#include "remote/core/z39client.h"
#include "support/z39peers.h"

using namespace orvelt::z39;
using orvelt::test::waitUntil;

namespace {

// What one client said, in order.
struct Heard {
  // Names of the signals in order of arrival. Clearing the list makes the next wait depend on new
  // signals, while the value fields keep what was last stored.
  QStringList events;
  // Starts at -1, so a status of 0 can only have come from a signal.
  short connectStatus = -1;
  bool initResult = false, searchResult = false;
  qint64 hits = -1;
  // Init and search both store errorCode, and present shares errorText with them, so these hold
  // the outcome of the latest phase heard.
  qint32 presentStatus = -1, recordCount = 0, errorCode = 0;
  QString errorText;
  short closeCode = -1;
  void attach(Z39Client &c) {
    QObject::connect(&c, &Z39Client::OnConnect, [this](short s) {
      events << "connect";
      connectStatus = s;
    });
    QObject::connect(&c, &Z39Client::OnInit,
                     [this](auto &, auto &, auto &, auto &, auto &, auto &, bool r, qint32 code,
                            const QString &text) {
                       events << "init";
                       initResult = r;
                       errorCode = code;
                       errorText = text;
                     });
    QObject::connect(
        &c, &Z39Client::OnSearch,
        [this](auto &, qint64 h, auto &, bool r, qint32 code, const QString &text, auto &) {
          events << "search";
          hits = h;
          searchResult = r;
          errorCode = code;
          errorText = text;
        });
    QObject::connect(&c, &Z39Client::OnPresent,
                     [this](auto &, qint32 n, auto &, qint32 status, const QString &text) {
                       events << "present";
                       recordCount = n;
                       presentStatus = status;
                       errorText = text;
                     });
    QObject::connect(&c, &Z39Client::OnClose, [this](short code, short) {
      events << "close";
      closeCode = code;
    });
  }
  bool heard(const QString &e) const { return events.contains(e); }
};

// The client threads alive (each is named so).
int threadCount() {
  int n = 0;
  const QDir tasks("/proc/self/task");
  for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(tasks.filePath(t + "/comm"));
    // The comm file ends in a newline, so the name is matched as a prefix. A thread that ends
    // between the listing and the open is simply not counted.
    if (f.open(QIODevice::ReadOnly) && f.readAll().startsWith("z39client")) ++n;
  }
  return n;
}
// Counts this process's open descriptors. The entries are symbolic links, and those of sockets
// point to no real file; QDir::System is what makes the listing include them.
int fdCount() {
  return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// One server serves the whole suite, created before its first test and deleted after its last.
// Tests that use it assert port() first, so a zero port ends them there instead of in a later
// wait.
class Z39ClientTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ztest = new orvelt::test::YazTestServer; }
  static void TearDownTestSuite() {
    delete ztest;
    ztest = nullptr;
  }
  // Connects c to the test server and through init, each answer heard.
  static void connectAndInit(ZoomZ39Client &c, Heard &h) {
    // A failed ASSERT returns from this helper only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(c.Connect()) << c.ErrorText.toStdString();
    ASSERT_TRUE(waitUntil([&] { return h.heard("connect"); }));
    EXPECT_EQ(h.connectStatus, 0);
    ASSERT_TRUE(c.Init("", "", "", 1));
    ASSERT_TRUE(waitUntil([&] { return h.heard("init"); }));
    ASSERT_TRUE(h.initResult) << h.errorText.toStdString();
  }
  static orvelt::test::YazTestServer *ztest;
};
orvelt::test::YazTestServer *Z39ClientTest::ztest = nullptr;

TEST_F(Z39ClientTest, SearchesPresentsAndClosesAgainstTheTestServer) {
  ASSERT_TRUE(ztest->port());
  ZoomZ39Client c;
  Heard h;
  h.attach(c);
  c.Host = "127.0.0.1";
  c.Port = ztest->portText();
  ASSERT_NO_FATAL_FAILURE(connectAndInit(c, h));
  // The test server answers a number as the first term with that many hits.
  ASSERT_TRUE(c.Search("t", "", "Default", R"("12"/4////1/)"));
  ASSERT_TRUE(waitUntil([&] { return h.heard("search"); }));
  ASSERT_TRUE(h.searchResult) << h.errorText.toStdString();
  EXPECT_EQ(h.hits, 12);
  ASSERT_TRUE(c.Present("t", "", 3, 1, ""));
  ASSERT_TRUE(waitUntil([&] { return h.heard("present"); }));
  ASSERT_EQ(h.presentStatus, 0) << h.errorText.toStdString();
  EXPECT_EQ(h.recordCount, 1);
  // An ISO 2709 record opens with a 24-character leader, so a longer record holds more than its
  // leader.
  EXPECT_GT(c.RecordLength(), 24);
  typMarcRecord r;
  const QByteArray bytes = c.RecordBytes();
  EXPECT_EQ(intParseIso2709(gbk::decode(bytes), r), 0);
  // This prefix is the Z39.50 object identifier arc for record syntaxes; 1.2.840.10003.5.10 is
  // MARC 21, for instance. The test accepts whichever syntax the server chose.
  EXPECT_TRUE(c.RecordSyntax().startsWith("1.2.840.10003.5.")) << c.RecordSyntax().toStdString();
  // One record was presented and the calls above read that one, so there is none to move on to.
  EXPECT_FALSE(c.NextRecord());
  ASSERT_TRUE(c.Close("0", 0));
  ASSERT_TRUE(waitUntil([&] { return h.heard("close"); }));
  EXPECT_EQ(h.closeCode, 0);
}

// The upload closes after its answer and the cataloguer may upload again
// at once: the close still under way gives way to the new connection, whose
// session is not cut by the late close.
TEST_F(Z39ClientTest, AConnectRightAfterACloseConnectsAnew) {
  ASSERT_TRUE(ztest->port());
  ZoomZ39Client c;
  Heard h;
  h.attach(c);
  c.Host = "127.0.0.1";
  c.Port = ztest->portText();
  ASSERT_NO_FATAL_FAILURE(connectAndInit(c, h));
  ASSERT_TRUE(c.Close("", 0));
  // The close is not waited for. Without this clearing, the first session's "connect" and "init"
  // would satisfy the waits of the second at once.
  h.events.clear();
  ASSERT_NO_FATAL_FAILURE(connectAndInit(c, h));
  ASSERT_TRUE(c.Search("t", "", "Default", R"("7"/4////1/)"));
  ASSERT_TRUE(waitUntil([&] { return h.heard("search"); }));
  EXPECT_TRUE(h.searchResult) << h.errorText.toStdString();
  EXPECT_EQ(h.hits, 7);
  // The whole list is compared, so a "close" reported by the first session during the second would
  // fail here.
  EXPECT_EQ(h.events, (QStringList{"connect", "init", "search"}));
}

TEST_F(Z39ClientTest, RefusalsArriveAsTheirPhasesFailures) {
  ASSERT_TRUE(ztest->port());
  {  // a closed port
    ZoomZ39Client c;
    Heard h;
    h.attach(c);
    c.Host = "127.0.0.1";
    c.Port = QString::number(orvelt::test::freeLoopbackPort());
    // Connect accepts the request although nothing listens on the port; the refusal arrives as a
    // non-zero status in OnConnect.
    ASSERT_TRUE(c.Connect());
    ASSERT_TRUE(waitUntil([&] { return h.heard("connect"); }));
    EXPECT_NE(h.connectStatus, 0);
  }
  {  // a database the server does not have
    ZoomZ39Client c;
    Heard h;
    h.attach(c);
    c.Host = "127.0.0.1";
    c.Port = ztest->portText();
    ASSERT_TRUE(c.Init("", "", "", 1));
    ASSERT_TRUE(waitUntil([&] { return h.heard("init"); }));
    ASSERT_TRUE(c.Search("t", "", "nosuchbase", R"("5"/4////1/)"));
    ASSERT_TRUE(waitUntil([&] { return h.heard("search"); }));
    EXPECT_FALSE(h.searchResult);
    EXPECT_NE(h.errorCode, 0);
    EXPECT_FALSE(h.errorText.isEmpty());
  }
  {  // addresses that name no target: refused before anything is sent
    // An empty host, a port that is not a number and a port above 65535. Connect returns false
    // with ErrorText set, so no signal needs to be awaited.
    const QStringList bad[] = {{"", "210"}, {"127.0.0.1", "x"}, {"127.0.0.1", "70000"}};
    for (const QStringList &a : bad) {
      ZoomZ39Client c;
      c.Host = a[0];
      c.Port = a[1];
      EXPECT_FALSE(c.Connect()) << a.join('/').toStdString();
      EXPECT_FALSE(c.ErrorText.isEmpty());
    }
  }
  {  // a malformed query: the search is not sent
    ZoomZ39Client c;
    // The query ends in "and" with no right-hand operand, and the error text has to speak of the
    // operator.
    EXPECT_FALSE(c.Search("t", "", "Default", R"("a"/4////1/ and)"));
    EXPECT_TRUE(c.ErrorText.contains(QString::fromUtf8("运算符")));
  }
}

TEST_F(Z39ClientTest, ASilentTargetTimesOutEachPhaseAndLeavesNothingBehind) {
  orvelt::test::SilentListener silent;
  ASSERT_TRUE(silent.port());
  // Taken once the listener is open, so its descriptors belong to the baseline and only what the
  // client leaves behind can raise the later count.
  const int fdsBefore = fdCount();
  {
    ZoomZ39Client c;
    c.setTimeoutSeconds(1);
    Heard h;
    h.attach(c);
    c.Host = "127.0.0.1";
    c.Port = silent.portText();
    ASSERT_TRUE(c.Connect());
    ASSERT_TRUE(waitUntil([&] { return h.heard("connect"); }));
    EXPECT_EQ(h.connectStatus, 0);  // the system takes the connection
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(c.Init("", "", "", 1));
    ASSERT_TRUE(waitUntil([&] { return h.heard("init"); }, 5000));
    EXPECT_FALSE(h.initResult);
    EXPECT_EQ(h.errorText, QString::fromUtf8("初始化超时"));
    // Shows that the one-second limit really ran; 900 ms leaves room for coarse timers.
    EXPECT_GE(t.elapsed(), 900);
    // A second one, withdrawn while it waits: Disconnect returns at once and
    // nothing is reported afterwards.
    EXPECT_EQ(threadCount(), 1);
    h.events.clear();
    ASSERT_TRUE(c.Init("", "", "", 1));
    // The predicate never holds, so this only lets 100 ms pass and the init is still waiting when
    // Disconnect comes.
    waitUntil([] { return false; }, 100);
    t.restart();
    c.Disconnect();
    EXPECT_LT(t.elapsed(), 100);
    // 1.5 s outlasts the withdrawn init's limit of 1 s, so a time-out still pending would have
    // been heard by now.
    waitUntil([] { return false; }, 1500);
    EXPECT_TRUE(h.events.isEmpty()) << h.events.join(',').toStdString();
  }
  // The thread may end a little after its client is destroyed, so the count is polled.
  EXPECT_TRUE(waitUntil([&] { return threadCount() == 0; }, 3000));
  EXPECT_LE(fdCount(), fdsBefore);
}

// A connect whose name lookup hangs ends in the connect's time-out, and the
// client goes at once: its protocol thread finishes the lookup on its own
// and ends.
TEST_F(Z39ClientTest, AHangingNameLookupIsBoundedAndNeverWaitedFor) {
  // The lookup can outlive the client that started it, so the lambda holds its state by shared
  // pointer and not by reference to locals.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto asked = std::make_shared<QStringList>();
  auto mutex = std::make_shared<QMutex>();
  ZoomZ39Client::setHostLookup([release, asked, mutex](const QString &host) {
    {
      // The list is written on the thread that runs the lookup and read by the test, so both sides
      // lock.
      QMutexLocker lock(mutex.get());
      *asked << host;
    }
    // Waits for the release, but for 500 steps of 10 ms at most, so a test that stops early does
    // not leave the thread blocked for good.
    for (int i = 0; i < 500 && !*release; ++i) QThread::msleep(10);
    return QList<QHostAddress>{};
  });
  {
    auto c = std::make_unique<ZoomZ39Client>();
    c->setTimeoutSeconds(1);
    Heard h;
    h.attach(*c);
    c->Host = "hangs.example";
    c->Port = "210";
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(waitUntil([&] { return h.heard("connect"); }, 5000));
    EXPECT_GE(t.elapsed(), 900);
    // The lower bound shows that the one-second limit ran, the upper one that the connect did not
    // wait for the lookup, which can take 5 s.
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_NE(h.connectStatus, 0);
    EXPECT_EQ(c->ErrorText, QString::fromUtf8("连接超时"));
    {
      QMutexLocker lock(mutex.get());
      EXPECT_EQ(asked->value(0), "hangs.example");
    }
    // The time-out has been reported, yet the thread is still inside the lookup.
    EXPECT_EQ(threadCount(), 1);
    t.restart();
    c.reset();
    EXPECT_LT(t.elapsed(), 100);
  }
  // An init without a connect before looks the name up itself, on the
  // same terms.
  {
    auto c = std::make_unique<ZoomZ39Client>();
    c->setTimeoutSeconds(1);
    Heard h;
    h.attach(*c);
    c->Host = "hangs.example";
    c->Port = "210";
    ASSERT_TRUE(c->Init("", "", "", 1));
    // Long enough for the lookup to begin and well short of the one-second limit, so the client is
    // destroyed in mid-lookup.
    waitUntil([] { return false; }, 200);
    QElapsedTimer t;
    t.start();
    c.reset();
    EXPECT_LT(t.elapsed(), 100);
  }
  *release = true;
  EXPECT_TRUE(waitUntil([&] { return threadCount() == 0; }, 3000));
  // The hook is static and shared by all clients, so it is emptied for the tests that follow.
  ZoomZ39Client::setHostLookup({});
}

// Proxy login and password cannot be used; each client says so once.
TEST_F(Z39ClientTest, TheProxyLoginWarningComesOnceAClient) {
  const quint16 closed = orvelt::test::freeLoopbackPort();
  int warnings[2] = {0, 0};
  std::unique_ptr<ZoomZ39Client> clients[2];
  for (int k = 0; k < 2; ++k) {
    clients[k] = std::make_unique<ZoomZ39Client>();
    ZoomZ39Client &c = *clients[k];
    // k is captured by value because each handler must keep its own index after the loop has moved
    // on. The counters are declared before the clients and so outlive them.
    QObject::connect(&c, &Z39Client::OnWarning, [&warnings, k](const QString &text) {
      EXPECT_TRUE(text.contains(QString::fromUtf8("代理"))) << text.toStdString();
      ++warnings[k];
    });
    c.Host = "127.0.0.1";
    c.Port = "210";
    c.ProxyEnabled = true;
    c.ProxyServer = "127.0.0.1";
    c.ProxyServerPort = closed;
    c.ProxyLogin = "proxyuser";
    c.ProxyLoginPassword = "proxypw";
  }
  for (int round = 0; round < 2; ++round)
    for (auto &c : clients) {
      Heard h;
      h.attach(*c);
      ASSERT_TRUE(c->Connect());
      ASSERT_TRUE(waitUntil([&] { return h.heard("connect"); }));
    }
  // Each client connected twice. A warning on every connect would give 2, and one flag shared by
  // both clients would leave the second at 0.
  EXPECT_EQ(warnings[0], 1);
  EXPECT_EQ(warnings[1], 1);
}

}  // namespace
