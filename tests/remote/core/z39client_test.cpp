#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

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
  QStringList events;
  short connectStatus = -1;
  bool initResult = false, searchResult = false;
  qint32 hits = -1, presentStatus = -1, recordCount = 0, errorCode = 0;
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
        [this](auto &, qint32 h, auto &, bool r, qint32 code, const QString &text, auto &) {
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
    if (f.open(QIODevice::ReadOnly) && f.readAll().startsWith("z39client")) ++n;
  }
  return n;
}
int fdCount() {
  return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

class Z39ClientTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ztest = new orvelt::test::YazTestServer; }
  static void TearDownTestSuite() {
    delete ztest;
    ztest = nullptr;
  }
  // Connects c to the test server and through init, each answer heard.
  static void connectAndInit(ZoomZ39Client &c, Heard &h) {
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
  EXPECT_GT(c.RecordLength(), 24);
  typMarcRecord r;
  const QByteArray bytes = c.RecordBytes();
  EXPECT_EQ(intParseIso2709(gbk::decode(bytes), r), 0);
  EXPECT_TRUE(c.RecordSyntax().startsWith("1.2.840.10003.5.")) << c.RecordSyntax().toStdString();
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
  h.events.clear();
  ASSERT_NO_FATAL_FAILURE(connectAndInit(c, h));
  ASSERT_TRUE(c.Search("t", "", "Default", R"("7"/4////1/)"));
  ASSERT_TRUE(waitUntil([&] { return h.heard("search"); }));
  EXPECT_TRUE(h.searchResult) << h.errorText.toStdString();
  EXPECT_EQ(h.hits, 7);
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
    EXPECT_FALSE(c.Search("t", "", "Default", R"("a"/4////1/ and)"));
    EXPECT_TRUE(c.ErrorText.contains(QString::fromUtf8("运算符")));
  }
}

TEST_F(Z39ClientTest, ASilentTargetTimesOutEachPhaseAndLeavesNothingBehind) {
  orvelt::test::SilentListener silent;
  ASSERT_TRUE(silent.port());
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
    EXPECT_GE(t.elapsed(), 900);
    // A second one, withdrawn while it waits: Disconnect returns at once and
    // nothing is reported afterwards.
    EXPECT_EQ(threadCount(), 1);
    h.events.clear();
    ASSERT_TRUE(c.Init("", "", "", 1));
    waitUntil([] { return false; }, 100);
    t.restart();
    c.Disconnect();
    EXPECT_LT(t.elapsed(), 100);
    waitUntil([] { return false; }, 1500);
    EXPECT_TRUE(h.events.isEmpty()) << h.events.join(',').toStdString();
  }
  EXPECT_TRUE(waitUntil([&] { return threadCount() == 0; }, 3000));
  EXPECT_LE(fdCount(), fdsBefore);
}

}  // namespace
