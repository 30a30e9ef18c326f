// The download queue against a loopback server: the states of each kind of
// reply in their order, the files it leaves, time-outs, stops, keys and the
// bound on a body's length.

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "common/environment.h"
#include "extensions/core/httpdownload.h"
#include "platform/gbk.h"
#include "support/httpfixture.h"
#include "support/testenv.h"

using orvelt::test::HttpFixture;

namespace {

// One StateChanged emission in the order received. The key is empty for the two states that belong
// to the whole queue, 0 at its start and 8 at its end.
struct Event {
  QString key;
  int state, fileLength, downloadLength;
};

// Joins the events into one line that a test can compare at once. Only states 2, 3 and 4 carry
// their lengths, so {2, 2500, 0} becomes "2(2500,0)" while a failure is just "7" and its lengths
// go unchecked.
QString text(const QList<Event> &events) {
  QStringList out;
  for (const Event &e : events) {
    QString s = QString::number(e.state);
    if (e.state == 2 || e.state == 3 || e.state == 4)
      s += QStringLiteral("(%1,%2)").arg(e.fileLength).arg(e.downloadLength);
    out << s;
  }
  return out.join(u' ');
}

// ASSERT_TRUE needs a function returning void. When it fails it leaves only this helper, and the
// calling test runs on.
void writeOld(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("old page");
}

// Builds a raw chunked reply with no Content-Length, in pieces of 700 bytes whose sizes are
// written in hexadecimal. A body of 2500 bytes gives three chunks marked 2bc and one marked 190,
// since mid() shortens the last piece to the 400 bytes left.
QByteArray chunked(const QByteArray &body) {
  QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"
                   "Connection: close\r\n\r\n";
  for (qsizetype at = 0; at < body.size(); at += 700) {
    const QByteArray piece = body.mid(at, 700);
    out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
  }
  // The chunk of size zero ends the body; without it the client would see a reply cut short.
  return out + "0\r\n\r\n";
}

// Runs one download queue against a server shared by the whole suite. Each test gets a fresh
// folder, queue and event list, because googletest builds a new fixture object for each; the
// server's routes and hit counts outlast a test, so SetUp clears them.
class Queue : public testing::Test {
 protected:
  static void SetUpTestSuite() { s_http = new HttpFixture; }
  static void TearDownTestSuite() {
    delete s_http;
    s_http = nullptr;
  }
  void SetUp() override {
    s_http->clear();
    // Ticks come by hand: a test must not hang on the machine's speed.
    cHttpDownload::setTickIntervalMs(3600 * 1000);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // folder.
    ASSERT_TRUE(m_dir.isValid());
    QObject::connect(&q, &cHttpDownload::StateChanged, &q,
                     [this](const QString &key, int s, int f, int d) {
                       // The event is recorded before the hook runs, so a hook that stops the
                       // queue finds its own trigger already in the list.
                       events << Event{key, s, f, d};
                       if (onState) onState(s);
                     });
  }
  // Both settings are static and would carry over into the next test, so they are put back here. A
  // bound of 0 selects the built-in kMaxBodyBytes.
  void TearDown() override {
    cHttpDownload::setTickIntervalMs(1000);
    cHttpDownload::setMaxBodyBytes(0);
  }

  QString file(const QString &name) const { return m_dir.filePath(name); }
  // Runs the event loop until the latest event is the queue's closing state 8. The events must be
  // cleared before a second run, or the old 8 satisfies the wait at once.
  bool finished(int ms = 10000) {
    return QTest::qWaitFor([&] { return !events.isEmpty() && events.last().state == 8; }, ms);
  }
  // Picks one entry's events in their order; an empty key picks the queue's own.
  QList<Event> of(const QString &key) const {
    QList<Event> out;
    for (const Event &e : events)
      if (e.key == key) out << e;
    return out;
  }

  static HttpFixture *s_http;
  QTemporaryDir m_dir;
  cHttpDownload q;
  QList<Event> events;
  // Optional hook called with each state from inside the signal handler, so it can act on the
  // queue while a download is under way.
  std::function<void(int)> onState;
};
HttpFixture *Queue::s_http = nullptr;

TEST_F(Queue, EachKindOfReplyEndsItsEntryWithItsStatesAndFile) {
  const QByteArray body(2500, 'b');
  QByteArray varied;
  for (int i = 0; i < 2500; ++i) varied += char('a' + i % 26);
  struct Case {
    const char *name;
    HttpFixture::Reply reply;
    bool async;
    const char *states;
    QByteArray file;  // "-": no file
  };
  // With a known length, progress comes in steps of 1024 bytes: 2500 bytes give 1024, 2048 and
  // 2500, then 2500 once more before state 4. One-call entries skip states 2 and 3. They end in 4
  // with both lengths equal or, when the body lacks the marker "<items>", in 7 without a file.
  // Empty states are checked separately below, and "*" leaves the file unexamined.
  const Case cases[] = {
      {"with length", HttpFixture::Reply::text(body), false,
       "1 2(2500,0) 3(2500,1024) 3(2500,2048) 3(2500,2500) 3(2500,2500) 4(2500,2500)", body},
      {"chunked", HttpFixture::Reply::garbage(chunked(varied)), false, "", varied},
      {"one-call marker", HttpFixture::Reply::text("<items>"), true, "1 4(7,7)", "<items>"},
      {"one-call blanks", HttpFixture::Reply::text("     "), true, "1 7", "-"},
      {"one-call without marker", HttpFixture::Reply::text("<item/>"), true, "1 7", "-"},
      {"error status", HttpFixture::Reply::text("missing", 404), false, "1 7", "-"},
      {"cut short", HttpFixture::Reply::truncated(body, 1000), false, "", "*"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Every case reuses the path "/r" and the key "k". Without clearing the queue the key would be
    // refused as a duplicate, and without clearing the events the last run's 8 would end the wait.
    s_http->clear();
    events.clear();
    q.Clear();
    const QString target = file(QString::fromLatin1(c.name));
    s_http->on("GET", "/r", c.reply);
    ASSERT_EQ(q.AddHttpDownload("k", s_http->url("/r"), target, 80, c.async, 0), 0);
    q.StartDownload();
    ASSERT_TRUE(finished());
    // The least a run can give is 0, one state of the entry and 8.
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events.first().state, 0);
    EXPECT_EQ(events.last().state, 8);
    const QList<Event> mine = of("k");
    if (QByteArray(c.name) == "chunked") {
      // No length announced: the body is written all the same and reported.
      ASSERT_GE(mine.size(), 4);
      EXPECT_EQ(text(mine.mid(0, 2)), "1 2(0,0)");
      EXPECT_EQ(text(mine.mid(mine.size() - 2)), "3(0,2500) 4(2500,2500)");
    } else if (QByteArray(c.name) == "cut short") {
      EXPECT_EQ(mine.last().state, 7);
    } else {
      EXPECT_EQ(text(mine), c.states);
    }
    QFile f(target);
    if (c.file == "-") {
      EXPECT_FALSE(f.exists());
    } else if (c.file != "*") {
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), c.file);
    }
    EXPECT_FALSE(q.StillExecuting());
  }
}

TEST_F(Queue, FailuresEndTheirEntryAndTheQueueGoesOn) {
  // A port nothing listens on: take one and let it go.
  quint16 closed = 0;
  {
    HttpFixture gone;
    closed = gone.port();
  }
  s_http->on("GET", "/ok", HttpFixture::Reply::text("fine"));
  ASSERT_EQ(q.AddHttpDownload("refused", QStringLiteral("http://127.0.0.1:%1/x").arg(closed),
                              file("a"), 80, false, 0),
            0);
  // The folders in this path do not exist, so the file cannot be created although the server would
  // answer.
  ASSERT_EQ(q.AddHttpDownload("unwritable", s_http->url("/ok"), file("no/such/folder/f"), 80,
                              false, 0),
            0);
  ASSERT_EQ(q.AddHttpDownload("unwritable one-call", s_http->url("/ok"), file("no/such/f"), 80,
                              true, 0),
            0);
  ASSERT_EQ(q.AddHttpDownload("last", QString(s_http->url("/ok")).replace('/', '\\'),
                              file("last"), 80, false, 0),
            0);
  // Items are numbered from one, so the fourth entry added is item(4).
  EXPECT_EQ(q.item(4).source, s_http->url("/ok"));  // backslashes became slashes
  q.StartDownload();
  ASSERT_TRUE(finished());
  EXPECT_EQ(text(of("refused")), "1 7");
  // Only the final state is compared here; what the entry reports before the file fails is left
  // open.
  EXPECT_EQ(of("unwritable").last().state, 7);
  EXPECT_EQ(text(of("unwritable one-call")), "1 7");
  EXPECT_EQ(text(of("last")), "1 2(4,0) 3(4,4) 3(4,4) 4(4,4)");
  EXPECT_EQ(of("").size(), 2);  // 0 and one 8, after the last entry's own state
  // Failed entries count as completed too: three of these four end in state 7.
  EXPECT_EQ(q.CompletedCount(), 4);
}

TEST_F(Queue, NoAnswerTimesOutOnTheTickAfterItsSecondsThenTheNextEntryStarts) {
  s_http->on("GET", "/never", HttpFixture::Reply::never());
  s_http->on("GET", "/ok", HttpFixture::Reply::text("fine"));
  ASSERT_EQ(q.AddHttpDownload("slow", s_http->url("/never"), file("s"), 80, false, 3), 0);
  ASSERT_EQ(q.AddHttpDownload("next", s_http->url("/ok"), file("n"), 80, false, 0), 0);
  q.StartDownload();
  // The request must have reached the server before any tick, so that the ticks count against a
  // running entry.
  ASSERT_TRUE(QTest::qWaitFor([&] { return s_http->hits("/never") == 1; }, 5000));
  // With a limit of 3, ticks one to three leave the entry waiting and the fourth ends it with
  // state 6.
  for (int tick = 1; tick <= 3; ++tick) q.m_TimeoutTimer_Timer();
  EXPECT_EQ(text(of("slow")), "1");
  q.m_TimeoutTimer_Timer();
  EXPECT_EQ(text(of("slow")), "1 6");
  ASSERT_TRUE(finished());
  EXPECT_EQ(of("next").last().state, 4);
  q.m_TimeoutTimer_Timer();  // a finished queue ignores ticks
  q.m_RetryTimer_Timer();
  EXPECT_EQ(events.last().state, 8);
  // Still one request: neither the time-out nor the retry tick asked again.
  EXPECT_EQ(s_http->hits("/never"), 1);
}

TEST_F(Queue, StopMidBodyEndsWithoutCompletionClosesTheFileAndSendsNoRetry) {
  // The body trickles in 1500 bytes at a time, so the first progress step comes long before the
  // 20000 bytes are complete.
  HttpFixture::Reply slow = HttpFixture::Reply::slow(QByteArray(20000, 's'), 0, 30);
  slow.trickleBytes = 1500;
  s_http->on("GET", "/slow", slow);
  ASSERT_EQ(q.AddHttpDownload("k", s_http->url("/slow"), file("s"), 80, false, 0), 0);
  ASSERT_EQ(q.AddHttpDownload("k2", s_http->url("/slow"), file("s2"), 80, false, 0), 0);
  // The stop is called from within the progress signal, while the queue is still working on the
  // body, so it has to cope with being stopped from its own handler.
  onState = [&](int s) {
    if (s == 3) q.StopDownload();
  };
  q.StartDownload();
  // A stopped queue never sends state 8, so finished() would only run into its limit;
  // StillExecuting() is watched instead.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !q.StillExecuting(); }, 10000));
  onState = nullptr;
  // Twelve retry ticks and a further 200 ms of event loop give a repeated request or the second
  // entry its chance to appear. Both entries use the same path, so one hit rules out either.
  for (int tick = 0; tick < 12; ++tick) q.m_RetryTimer_Timer();
  QTest::qWait(200);
  EXPECT_EQ(text(events), "0 1 2(20000,0) 3(20000,1024)");
  EXPECT_EQ(s_http->hits("/slow"), 1);
  QFile f(file("s"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Append));  // not held open any more
  // Just the one step reported before the stop was written.
  EXPECT_EQ(f.size(), 1024);
  // The stopped entry counts as completed; the second, never started, does not.
  EXPECT_EQ(q.CompletedCount(), 1);
}

TEST_F(Queue, KeysAreUniqueAndAnEmptyQueueRaisesNothing) {
  // Starting with no entries gives neither the opening 0 nor the closing 8.
  q.StartDownload();
  EXPECT_TRUE(events.isEmpty());
  EXPECT_FALSE(q.StillExecuting());
  // An empty key is a key like any other: accepted once, refused the second time.
  EXPECT_EQ(q.AddHttpDownload("", "http://a/", "/tmp/x", 80, false, 0), 0);
  EXPECT_EQ(q.AddHttpDownload("", "http://b/", "/tmp/y", 80, false, 0),
            cHttpDownload::kErrDuplicateKey);
  EXPECT_EQ(q.AddHttpDownload("K", "http://b/", "/tmp/y", 80, false, 0), 0);
  // The plain number pins the value of kErrDuplicateKey, so a change of the constant shows up
  // here.
  EXPECT_EQ(q.AddHttpDownload("K", "http://b/", "/tmp/y", 80, false, 0), 11000);
  EXPECT_EQ(cHttpDownload::duplicateKeyText(), QString::fromUtf8("关键值重复"));
  // Refused entries are not added, which leaves two of the four.
  EXPECT_EQ(q.DownloadListCount(), 2);
}

TEST_F(Queue, OneCallBodyIsSavedInGbk) {
  const QString body = QString::fromUtf8("<items>编目</items>");
  s_http->on("GET", "/g", HttpFixture::Reply::text(body.toUtf8()));
  ASSERT_EQ(q.AddHttpDownload("g", s_http->url("/g"), file("g"), 80, true, 0), 0);
  q.StartDownload();
  ASSERT_TRUE(finished());
  // The reported lengths count characters, not bytes: this body has 17 characters, against 21
  // bytes as sent in UTF-8 and 19 as saved in GBK.
  EXPECT_EQ(text(of("g")), QStringLiteral("1 4(%1,%1)").arg(body.size()));
  QFile f(file("g"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), gbk::encode(body));
}

// A body longer than the bound, announced or arriving, ends its entry with
// state 7 and a line in the daily log and leaves no part of it behind; a
// file the entry never began stays, and the queue goes on.
TEST_F(Queue, ABodyPastTheBoundIsStoppedLoggedAndRemoved) {
  orvelt::test::TempHome home;
  ASSERT_EQ(intReadEnvironment(), 0);
  // The bound is inclusive: the body of 3000 bytes passes, those of 5000 do not.
  cHttpDownload::setMaxBodyBytes(3000);
  QByteArray varied;
  for (int i = 0; i < 5000; ++i) varied += char('a' + i % 26);
  s_http->on("GET", "/announced", HttpFixture::Reply::text(varied));
  s_http->on("GET", "/chunked", HttpFixture::Reply::garbage(chunked(varied)));
  s_http->on("GET", "/unannounced", HttpFixture::Reply::oversized(5000, false));
  s_http->on("GET", "/fits", HttpFixture::Reply::text(varied.left(3000)));
  // The announced length alone is enough to refuse the body, before the target is opened, so this
  // older file must survive.
  writeOld(file("announced"));
  // The key serves as path and file name as well, which lets the checks below work from the key
  // alone.
  for (const char *key : {"announced", "chunked", "unannounced", "fits"})
    ASSERT_EQ(q.AddHttpDownload(key, s_http->url(QString("/") + key), file(key), 80, false, 0),
              0);
  q.StartDownload();
  ASSERT_TRUE(finished());
  // Put back early to check that 0 brings the default bound back.
  cHttpDownload::setMaxBodyBytes(0);
  EXPECT_EQ(cHttpDownload::maxBodyBytes(), cHttpDownload::kMaxBodyBytes);

  EXPECT_EQ(text(of("announced")), "1 7");
  QFile old(file("announced"));
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "old page");
  // These two give no length in advance, so the excess shows only as bytes arrive. Progress may be
  // reported up to 3000, and the part already written must be gone afterwards.
  for (const char *key : {"chunked", "unannounced"}) {
    SCOPED_TRACE(key);
    const QList<Event> mine = of(key);
    ASSERT_FALSE(mine.isEmpty());
    EXPECT_EQ(mine.last().state, 7);
    for (const Event &e : mine) EXPECT_LE(e.downloadLength, 3000);
    EXPECT_FALSE(QFile::exists(file(key)));
  }
  EXPECT_EQ(of("fits").last().state, 4);
  EXPECT_EQ(QFileInfo(file("fits")).size(), 3000);

  QFile log(home.file("LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + "_Log.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The log is kept in GBK and has to be decoded before the Chinese text can be found in it.
  const QString day = gbk::decode(log.readAll());
  for (const char *key : {"announced", "chunked", "unannounced"})
    EXPECT_EQ(day.count(QString::fromUtf8("下载的内容超过3000字节，已停止并删除：") +
                        s_http->url(QString("/") + key)),
              1)
        << day.toStdString();
  EXPECT_FALSE(day.contains(s_http->url("/fits")));
  // The path table is global and the fixture's TearDown leaves it alone, so this test clears it
  // itself.
  g_arrPath.clear();
}

}  // namespace
