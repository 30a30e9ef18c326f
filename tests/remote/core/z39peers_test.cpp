// The client against real peers beside yaz-ztest: the scripted server (a
// CNMARC target sending GBK and UTF-16 bytes and levels, slow or dropping
// in any phase, answering updates by script) and Zebra over records the
// test writes.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>

#include "common/u8.h"
#include "marc/iso2709.h"
#include "marc/marcrecord.h"
#include "remote/core/z39client.h"
#include "remote/core/z39fakes.h"
#include "remote/core/z39query.h"
#include "remote/core/z39search.h"
#include "remote/core/z39update.h"
#include "support/z39peers.h"
#include "support/z39servers.h"

using namespace orvelt::z39;
using namespace z39test;
using orvelt::test::ScriptedZ39Server;
using orvelt::test::waitUntil;

namespace {

const marctest::Fields kBook = {{"001", "012000001"},
                                {"010", "  $a7-101-00001-1"},
                                {"200", u8("1 $a中国古代史$f张三著")},
                                {"210", u8("  $a北京$c中华书局$d2001")}};
// Shares its 001 with kBook but has no 010, no 210 and no author, so the bytes that come back show
// which of the two forms was sent.
const marctest::Fields kBrief = {{"001", "012000001"}, {"200", u8("1 $a中国古代史")}};

QString fieldText(const typMarcRecord &r, const QString &tag) {
  // The cursor belongs to no particular record, as the reset takes none. Resetting it before each
  // lookup makes the search for a tag start afresh whatever was read before.
  subResetFieldCursor();
  return strGetNextField(r, tag);
}

// A CNMARC leader whose position 17 marks the level.
QString leaderOfLevel(char level) {
  QString l = marctest::kLeader;
  // Counted from zero, so this is the eighteenth character. A '3' here is what RecordLevel() is
  // expected to give back as 3.
  l[17] = QLatin1Char(level);
  return l;
}

// What one client said, in order.
struct Heard {
  QStringList events;
  bool result = false;
  // The starting values of hits, status and updateStatus are ones no test expects, so a signal
  // that never came cannot pass for a success, which is 0 for both statuses.
  qint64 hits = -1;
  qint32 status = -1, errorCode = 0;
  short updateStatus = -99;
  QString errorText, message;
  // The lambdas hold the address of this Heard, so it must stay where it is after attaching and
  // live for as long as the client may emit.
  void attach(Z39Client &c) {
    QObject::connect(&c, &Z39Client::OnConnect, [this](short s) {
      events << "connect";
      // OnPresent writes the same field, so status belongs to whichever of the two came last.
      status = s;
    });
    QObject::connect(&c, &Z39Client::OnInit,
                     [this](auto &, auto &, auto &, auto &, auto &, auto &, bool r, qint32 code,
                            const QString &text) {
                       events << "init";
                       // OnSearch overwrites result, errorCode and errorText too: after a search,
                       // the outcome of the init is gone.
                       result = r;
                       errorCode = code;
                       errorText = text;
                     });
    QObject::connect(
        &c, &Z39Client::OnSearch,
        [this](auto &, qint64 h, auto &, bool r, qint32 code, const QString &text, auto &) {
          events << "search";
          hits = h;
          result = r;
          errorCode = code;
          errorText = text;
        });
    QObject::connect(&c, &Z39Client::OnPresent,
                     [this](auto &, qint32, auto &, qint32 s, const QString &text) {
                       events << "present";
                       status = s;
                       errorText = text;
                     });
    QObject::connect(&c, &Z39Client::OnUpdate,
                     [this](auto &, const QString &m, short s, auto &, auto &, auto &) {
                       events << "update";
                       message = m;
                       updateStatus = s;
                     });
  }
  // Waits for the next event of the kind.
  bool next(const QString &e, int ms = 10000) {
    // Only events that arrive after this count end the wait. With one "present" already heard it
    // waits for the second, so a call to next has to follow its request directly, before anything
    // else turns the event loop. It relies on the client answering from the event loop and not
    // inside the request.
    const int before = int(events.count(e));
    return waitUntil([&] { return events.count(e) > before; }, ms);
  }
};

class Z39PeersTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scripted = new ScriptedZ39Server;
    // ADD_FAILURE does not stop the suite, which is why each test here begins by asserting that
    // the server has a port.
    if (!scripted->start()) ADD_FAILURE() << scripted->error().toStdString();
  }
  static void TearDownTestSuite() {
    delete scripted;
    scripted = nullptr;
  }
  // The server is shared by the whole suite; with a fresh log, index 0 of heard() is the running
  // test's own first request.
  void SetUp() override { scripted->clearLog(); }
  // A client through init, on the scripted server.
  std::unique_ptr<ZoomZ39Client> initialised(Heard &h, int timeout = 10,
                                             const QString &charset = QString()) {
    auto c = std::make_unique<ZoomZ39Client>();
    c->setTimeoutSeconds(timeout);
    // Attached before Connect, so that the connect event cannot be missed.
    h.attach(*c);
    c->Host = "127.0.0.1";
    c->Port = scripted->portText();
    EXPECT_TRUE(c->Connect());
    EXPECT_TRUE(h.next("connect"));
    EXPECT_TRUE(c->Init("cat01", "secret", charset, 1));
    // Checks only that an init answer came, not that it was good. The caller looks at h.result,
    // and the timeout test needs the client back after a failed init.
    EXPECT_TRUE(h.next("init"));
    return c;
  }
  static ScriptedZ39Server *scripted;
};
ScriptedZ39Server *Z39PeersTest::scripted = nullptr;

TEST_F(Z39PeersTest, ACnmarcTargetSendsGbkAndUtf16BytesThatParseToTheSameRecord) {
  ASSERT_TRUE(scripted->port());
  const QByteArray gbk = gbkRecord(kBook, leaderOfLevel('3'));
  const QByteArray ucs = utf16Record(kBook, leaderOfLevel('3'));
  // Database gbk gets two files, the full record and then the brief one; ucs gets only one, since
  // it is read in full form only.
  ASSERT_TRUE(scripted->setScript(
      QString("records gbk unimarc %1 %2\nrecords ucs unimarc %3\n")
          .arg(scripted->writeRecords("gbk", {gbk}),
               scripted->writeRecords("gbkbrief", {gbkRecord(kBrief, leaderOfLevel('3'))}),
               scripted->writeRecords("ucs", {ucs}))));
  QString texts[2];
  for (int unicode = 0; unicode < 2; ++unicode) {
    SCOPED_TRACE(unicode);
    Heard h;
    // The first pass asks for no charset and the second for "Unicode"; the pass also picks the
    // database, the query and the decoding below.
    auto c = initialised(h, 10, unicode ? "Unicode" : "");
    ASSERT_TRUE(h.result) << h.errorText.toStdString();
    ASSERT_TRUE(c->Search("t", "", unicode ? "ucs" : "gbk",
                          unicode ? R"("78"/4////1/)" : R"("x"/4////1/)"));
    ASSERT_TRUE(h.next("search"));
    ASSERT_TRUE(h.result) << h.errorText.toStdString();
    EXPECT_EQ(h.hits, 1);
    ASSERT_TRUE(c->PresentFull("t", "", 1, 1));
    ASSERT_TRUE(h.next("present"));
    ASSERT_EQ(h.status, 0) << h.errorText.toStdString();
    EXPECT_EQ(c->RecordSyntax(), kUnimarc);
    // The bytes come back exactly as written, with the byte order mark still on the UTF-16 record;
    // turning them into text is left to strRecordText.
    EXPECT_EQ(c->RecordBytes(), unicode ? ucs : gbk);
    EXPECT_EQ(c->RecordLevel(), 3);
    texts[unicode] = Z39Search::strRecordText(c->RecordBytes(), unicode);
  }
  typMarcRecord a, b;
  ASSERT_EQ(intParseIso2709(texts[0], a), 0);
  ASSERT_EQ(intParseIso2709(texts[1], b), 0);
  // The encodings differ, so the two records are compared after parsing: by their number of fields
  // and by the text of each tag in kBook.
  EXPECT_EQ(a.intFieldCount, b.intFieldCount);
  for (const char *tag : {"001", "010", "200", "210"})
    EXPECT_EQ(fieldText(a, tag), fieldText(b, tag)) << tag;

  // The brief form is what the target gives for "B"; the user and password
  // went in the init.
  Heard h;
  auto c = initialised(h);
  ASSERT_TRUE(c->Search("t", "", "gbk", R"("x"/4////1/)"));
  ASSERT_TRUE(h.next("search"));
  // The same database as the first pass, but through Present instead of PresentFull, so the second
  // file is what should arrive.
  ASSERT_TRUE(c->Present("t", "", 1, 1, ""));
  ASSERT_TRUE(h.next("present"));
  EXPECT_EQ(c->RecordBytes(), gbkRecord(kBrief, leaderOfLevel('3')));
  const auto presents = scripted->heard("present");
  // The log runs across all three connections: a full present from each pass of the loop and then
  // the brief one. The first entry is therefore a request for "F" and the last one for "B".
  ASSERT_GE(presents.size(), 3);
  EXPECT_EQ(presents[0].value("eset"), "F");
  EXPECT_EQ(presents.last().value("eset"), "B");
  const auto inits = scripted->heard("init");
  ASSERT_FALSE(inits.isEmpty());
  EXPECT_EQ(inits[0].value("user"), "cat01");
  EXPECT_EQ(inits[0].value("password"), "secret");
}

TEST_F(Z39PeersTest, ASlowPhaseTimesOutByNameAndADropMidPresentIsAFailure) {
  ASSERT_TRUE(scripted->port());
  const QString records = scripted->writeRecords("one", {gbkRecord(kBook)});
  struct Case {
    const char *phase;
    const char *said;
  };
  // Each phase is delayed by 4 seconds against a client timeout of 1 second, and each has its own
  // message, so the text shows which phase gave up.
  for (const Case &k :
       {Case{"init", "初始化超时"}, Case{"search", "查询超时"}, Case{"present", "提取记录超时"}}) {
    SCOPED_TRACE(k.phase);
    ASSERT_TRUE(scripted->setScript(
        QString("records db unimarc %1\ndelay %2 4000\n").arg(records, k.phase)));
    Heard h;
    QElapsedTimer t;
    t.start();
    auto c = initialised(h, 1);
    // For "init" the timeout has already happened inside initialised(), so there is nothing more
    // to ask and the checks below apply at once.
    if (QString(k.phase) != "init") {
      ASSERT_TRUE(h.result) << h.errorText.toStdString();
      ASSERT_TRUE(c->Search("t", "", "db", R"("x"/4////1/)"));
      ASSERT_TRUE(h.next("search"));
      if (QString(k.phase) == "present") {
        ASSERT_TRUE(h.result);
        ASSERT_TRUE(c->Present("t", "", 1, 1, ""));
        ASSERT_TRUE(h.next("present"));
        EXPECT_NE(h.status, 0);
      }
    }
    // A timed-out init or search must leave result false. The present case is exempt: its result
    // is still true from the search that worked, and its failure shows in status.
    EXPECT_FALSE(h.result && QString(k.phase) != "present");
    EXPECT_EQ(h.errorText, u8(k.said));
    // Below the server's delay of 4000 ms, so the client gave up by itself and did not wait for
    // the late answer. The clock started before the connection, so the earlier phases count as
    // well.
    EXPECT_LT(t.elapsed(), 3500);
  }

  // Brief records come ten to a present, each answered on its own, after
  // the one record a target not heard yet is first asked for; the next
  // present drops the connection: a failure with its reason.
  ASSERT_TRUE(scripted->setScript(
      QString("records db unimarc %1\nhits db 25\ndrop present 2\n").arg(records)));
  // Clears the requests of the timeout cases, so that the count of presents below covers this
  // connection alone.
  scripted->clearLog();
  Heard h;
  auto c = initialised(h);
  ASSERT_TRUE(c->Search("t", "", "db", R"("x"/4////1/)"));
  ASSERT_TRUE(h.next("search"));
  EXPECT_EQ(h.hits, 25);
  // Ten calls cost two requests on the wire: one for a single record, then one for ten.
  for (int position = 1; position <= 10; ++position) {
    ASSERT_TRUE(c->Present("t", "", position, 1, ""));
    ASSERT_TRUE(h.next("present"));
    EXPECT_EQ(h.status, 0) << position;
    // Although ten records came in one answer from the server, each Present hands over just the
    // one asked for.
    EXPECT_FALSE(c->NextRecord());
  }
  const auto presents = scripted->heard("present");
  ASSERT_EQ(presents.size(), 2);
  EXPECT_EQ(presents[0].value("number"), "1");
  EXPECT_EQ(presents[1].value("number"), "10");
  // Position 11 is outside the block of ten already fetched, so it needs a third request, and the
  // script lets only two through.
  ASSERT_TRUE(c->Present("t", "", 11, 1, ""));
  ASSERT_TRUE(h.next("present"));
  EXPECT_NE(h.status, 0);
  EXPECT_FALSE(h.errorText.isEmpty());
}

// A target claiming more hits than 32 bits hold: the count as it came.
TEST_F(Z39PeersTest, AHitCountPast32BitsArrivesWhole) {
  ASSERT_TRUE(scripted->port());
  ASSERT_TRUE(scripted->setScript(
      QString("records db unimarc %1\nhits db 3000000000\n")
          .arg(scripted->writeRecords("many", {gbkRecord(kBook)}))));
  Heard h;
  auto c = initialised(h);
  ASSERT_TRUE(c->Search("t", "", "db", R"("x"/4////1/)"));
  ASSERT_TRUE(h.next("search"));
  ASSERT_TRUE(h.result) << h.errorText.toStdString();
  // 3,000,000,000 is above 2,147,483,647, the largest signed 32-bit value; squeezed into one it
  // would read as -1,294,967,296.
  EXPECT_EQ(h.hits, 3000000000LL);
}

// Records whose bytes cannot be a record of the window are refused before
// anything decodes them, with why; the good ones of the same answer stay.
TEST_F(Z39PeersTest, RecordsTooLongOrDisagreeingWithTheirLeaderAreRefused) {
  ASSERT_TRUE(scripted->port());
  const QByteArray good = gbkRecord(kBook);
  QByteArray tooLong = good;
  // Inserted past the leader, whose length field stays as it was, so this record is over the limit
  // and also disagrees with its leader. The message expected for it is the one about the limit.
  tooLong.insert(30, QByteArray(150000, 'x'));
  QByteArray lies = gbkRecord(kBook);
  // The first five bytes of an ISO 2709 record state its length in digits. Here they claim 99999
  // while the record keeps its real size, so only the comparison of the two can catch it.
  lies.replace(0, 5, "99999");
  QByteArray noLength = gbkRecord(kBook);
  // Letters in place of the digits leave no length to compare, which has a refusal text of its
  // own.
  noLength.replace(0, 5, "abcde");
  ASSERT_TRUE(scripted->setScript(
      QString("records db unimarc %1\n")
          .arg(scripted->writeRecords("bad", {good, tooLong, lies, noLength, good}))));
  struct Case {
    int position;
    QString refusal;
  };
  // The good record stands at both ends: position 5 shows that the three refused before it do not
  // spoil what follows.
  const Case cases[] = {
      {1, ""},
      {2, u8("记录长度%1字节，超过99999字节的上限").arg(tooLong.size())},
      {3, u8("记录长度%1字节，与头标所记的99999字节不符").arg(lies.size())},
      {4, u8("记录头标的长度不是数字")},
      {5, ""},
  };
  // Only one file is written for the database, so the brief and the full request are held to the
  // same answers.
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full);
    Heard h;
    auto c = initialised(h);
    ASSERT_TRUE(c->Search("t", "", "db", R"("x"/4////1/)"));
    ASSERT_TRUE(h.next("search"));
    for (const Case &k : cases) {
      SCOPED_TRACE(k.position);
      ASSERT_TRUE(full ? c->PresentFull("t", "", k.position, 1)
                       : c->Present("t", "", k.position, 1, ""));
      ASSERT_TRUE(h.next("present"));
      // A refused record is not a failed present: the status stays 0, the reason is in
      // RecordRefusal() and RecordBytes() is empty.
      ASSERT_EQ(h.status, 0) << h.errorText.toStdString();
      EXPECT_EQ(c->RecordRefusal(), k.refusal);
      EXPECT_EQ(c->RecordBytes(), k.refusal.isEmpty() ? good : QByteArray());
    }
  }
}

// A target's record syntax, once heard, is asked for in the first request
// of every later connection to it.
TEST_F(Z39PeersTest, TheTargetsRecordSyntaxIsAskedForInTheFirstRequest) {
  ASSERT_TRUE(scripted->port());
  // No other test here uses a database named syn, so what they heard from theirs does not touch
  // this name.
  ASSERT_TRUE(scripted->setScript(
      QString("records syn unimarc %1\nhits syn 30\n")
          .arg(scripted->writeRecords("syn", {gbkRecord(kBook)}))));
  for (int connection = 0; connection < 2; ++connection) {
    SCOPED_TRACE(connection);
    // Makes presents[0] the first request of this connection and not of the one before.
    scripted->clearLog();
    Heard h;
    auto c = initialised(h);
    ASSERT_TRUE(c->Search("t", "", "syn", R"("x"/4////1/)"));
    ASSERT_TRUE(h.next("search"));
    ASSERT_TRUE(c->Present("t", "", 1, 1, ""));
    ASSERT_TRUE(h.next("present"));
    ASSERT_EQ(h.status, 0) << h.errorText.toStdString();
    EXPECT_EQ(c->RecordSyntax(), kUnimarc);
    const auto presents = scripted->heard("present");
    ASSERT_FALSE(presents.isEmpty());
    // Only the second connection is checked, since the first has not heard the target's syntax
    // when it sends its first request.
    if (connection == 1) {
      EXPECT_EQ(presents[0].value("syntax"), kUnimarc.toLatin1());
    }
  }
}

TEST_F(Z39PeersTest, UpdatesAreSentWholeAndTheirAnswersMapped) {
  ASSERT_TRUE(scripted->port());
  const QString accepted = u8("I0000012345提交成功");
  const QString refused = u8("E该记录已存在");
  const QString simple = u8("E该记录为简编记录");
  // The script's lines answer the updates in order, one each. The answers are written as hex,
  // which lets a GBK answer and UTF-8 ones stand in the same script.
  ASSERT_TRUE(scripted->setScript(QString("update accept %1\nupdate refuse 224 %2\n"
                                          "update refuse 224 %3\nupdate drop\n")
                                      .arg(ScriptedZ39Server::hex(accepted.toUtf8()),
                                           ScriptedZ39Server::hex(gbk::encode(refused)),
                                           ScriptedZ39Server::hex(simple.toUtf8()))));
  Heard h;
  auto c = initialised(h);
  ASSERT_TRUE(h.result);
  // UTF-16 with NULs goes whole.
  const QByteArray record = QByteArray("\x34\x00\x35\x00\x1d\x00", 6);
  // Returns false before anything is sent, so it uses up no line of the script and does not appear
  // among the updates counted below.
  EXPECT_FALSE(c->Update("CALIS", 1, 1, 0, "S", 1)) << "nothing to send yet";
  c->SetRecordSize(int(record.size()));
  // The record is set once. The later updates go out without setting it again, so the client has
  // to keep it from one to the next.
  for (int i = 0; i < record.size(); ++i) c->SetRecordByte(i, uchar(record[i]));
  c->SetRecordSyntax(kUnimarc);
  c->LibraryCode = "0100000000";
  ASSERT_TRUE(c->Update("CALIS", 1, 1, 0, "S", 1));
  ASSERT_TRUE(h.next("update"));
  EXPECT_EQ(h.updateStatus, 0);
  EXPECT_EQ(h.message, accepted);
  ASSERT_TRUE(c->Update("CALIS", 1, 2, 1, "X", 0));
  ASSERT_TRUE(h.next("update"));
  EXPECT_EQ(h.updateStatus, kUpdateRefused);
  EXPECT_EQ(h.message, refused);  // sent as GBK
  ASSERT_TRUE(c->Update("CALIS", 1, 1, 0, "S", 1));
  ASSERT_TRUE(h.next("update"));
  // The server refuses this one with the same code as the one before; only the text differs. That
  // text alone turns the status into kUpdateNotSent, and it is read from ErrorText.
  EXPECT_EQ(h.updateStatus, kUpdateNotSent);
  EXPECT_EQ(c->ErrorText, simple);
  ASSERT_TRUE(c->Update("CALIS", 1, 1, 0, "J", 1));
  ASSERT_TRUE(h.next("update"));
  // The connection drops with no answer from the target, yet the status is the same as for a
  // refusal; the message starting with "EError" tells them apart.
  EXPECT_EQ(h.updateStatus, kUpdateRefused);
  EXPECT_TRUE(h.message.startsWith("EError")) << h.message.toStdString();

  const auto updates = scripted->heard("update");
  ASSERT_EQ(updates.size(), 4);
  EXPECT_EQ(updates[0].value("record"), record);
  EXPECT_EQ(updates[0].value("syntax"), kUnimarc.toLatin1());
  EXPECT_EQ(updates[0].value("db"), "CALIS");
  // The note carries the call's last four arguments and the library code: (2, 1, "X", 0) in the
  // second update gives kind=2, serial=1, level=X, check=0.
  EXPECT_EQ(updates[0].value("note"), "kind=1;serial=0;level=S;check=1;library=0100000000");
  EXPECT_EQ(updates[1].value("note"), "kind=2;serial=1;level=X;check=0;library=0100000000");
  EXPECT_EQ(updates[3].value("note"), "kind=1;serial=0;level=J;check=1;library=0100000000");
}

TEST_F(Z39PeersTest, ASilentUpdateTimesOut) {
  ASSERT_TRUE(scripted->port());
  ASSERT_TRUE(scripted->setScript("update silent\n"));
  Heard h;
  auto c = initialised(h, 1);
  // A size and a syntax are enough for Update to go out; the content does not matter, as the
  // server never answers.
  c->SetRecordSize(3);
  c->SetRecordSyntax(kUsmarc);
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(c->Update("CALIS", 1, 2, 0, "", 1));
  ASSERT_TRUE(h.next("update", 5000));
  EXPECT_EQ(h.updateStatus, kUpdateTimedOut);
  // Together the bounds show that the 1 second timeout ended the wait: at least 900 ms, with some
  // slack for the clock, and well before the 5000 ms that next would allow.
  EXPECT_GE(t.elapsed(), 900);
  EXPECT_LT(t.elapsed(), 3000);
}

TEST(Z39Zebra, AQuoteInATitleFindsTheRecordAndMarcComesBack) {
  const QString quoted = u8("The \"quoted\" title");
  // Two records with their title in 245 and one with it in 200. Only the first holds the quoted
  // word, so a query that works finds exactly one.
  const QVector<QByteArray> records = {
      gbk::encode(marctest::isoText({{"001", "US1"}, {"245", "10$a" + quoted + "$bsub"}}, false,
                                    "00000nam  2200000   4500")),
      gbk::encode(marctest::isoText({{"001", "US2"}, {"245", "10$aAnother title"}}, false,
                                    "00000nam  2200000   4500")),
      gbkRecord({{"001", "CN1"}, {"200", "1 $aA history of China"}})};
  orvelt::test::ZebraServer zebra;
  ASSERT_TRUE(zebra.start(records)) << zebra.error().toStdString();
  ZoomZ39Client c;
  Heard h;
  h.attach(c);
  c.Host = "127.0.0.1";
  c.Port = zebra.portText();
  // Connect is not called here, and the init answer is still expected: Init has to open the
  // connection by itself.
  ASSERT_TRUE(c.Init("", "", "", 1));
  ASSERT_TRUE(h.next("init"));
  ASSERT_TRUE(h.result) << h.errorText.toStdString();
  // The title goes in with its quotes. Terms in the query are themselves enclosed in quotes, so
  // the builder has to keep the inner ones from ending the term early.
  const Z39Query q = buildZ39Query({{quoted, "4", 2, u8("题名")}}, false);
  ASSERT_TRUE(c.Search("t", "", "Default", q.strQuery));
  ASSERT_TRUE(h.next("search"));
  ASSERT_TRUE(h.result) << h.errorText.toStdString();
  EXPECT_EQ(h.hits, 1);
  // Zebra answers SUTRS when no syntax is asked: the client asks for USMARC.
  ASSERT_TRUE(c.Present("t", "", 1, 1, ""));
  ASSERT_TRUE(h.next("present"));
  ASSERT_EQ(h.status, 0) << h.errorText.toStdString();
  EXPECT_EQ(c.RecordSyntax(), kUsmarc);
  typMarcRecord r;
  ASSERT_EQ(intParseIso2709(gbk::decode(c.RecordBytes()), r), 0);
  EXPECT_TRUE(fieldText(r, "245").contains(quoted));
  // A CNMARC title is indexed too.
  ASSERT_TRUE(c.Search("t", "", "Default", R"("history"/4////1/ "Another"/4////1/ or)"));
  ASSERT_TRUE(h.next("search"));
  EXPECT_EQ(h.hits, 2);
}

// One present of 1,000 brings each record once: the first connection to
// Zebra learns its syntax from one record, the next asks for it at once.
TEST(Z39Zebra, OnePresentOfAThousandSendsEachRecordOnce) {
  QVector<QByteArray> records;
  // Each title contains "Book", so the search below hits all 1,000 and one present can ask for the
  // whole set.
  for (int i = 1; i <= 1000; ++i)
    records << gbk::encode(marctest::isoText(
        {{"001", "US" + QString::number(i)}, {"245", "10$aBook " + QString::number(i)}}, false,
        "00000nam  2200000   4500"));
  orvelt::test::ZebraServer zebra;
  ASSERT_TRUE(zebra.start(records)) << zebra.error().toStdString();
  // The records each present of the log sent ("1+1000": from record 1,
  // 1,000 of them).
  const auto sent = [&zebra] {
    qint64 n = 0;
    static const QRegularExpression present(R"(Present\b.*\b\d+\+(\d+))");
    for (const QString &line : zebra.log().split('\n')) {
      const QRegularExpressionMatch m = present.match(line);
      // Adds up the second number of each match: lines "1+1" and "1+1000" give 1001. Other lines
      // of the log are skipped.
      if (m.hasMatch()) n += m.captured(1).toLongLong();
    }
    return n;
  };
  for (int connection = 0; connection < 2; ++connection) {
    SCOPED_TRACE(connection);
    // The log goes on growing over both connections, so each is measured from where it stood at
    // the start.
    const qint64 before = sent();
    ZoomZ39Client c;
    Heard h;
    h.attach(c);
    c.Host = "127.0.0.1";
    c.Port = zebra.portText();
    ASSERT_TRUE(c.Init("", "", "", 1));
    ASSERT_TRUE(h.next("init"));
    ASSERT_TRUE(h.result) << h.errorText.toStdString();
    ASSERT_TRUE(c.Search("t", "", "Default", R"("book"/4////1/)"));
    ASSERT_TRUE(h.next("search"));
    ASSERT_EQ(h.hits, 1000);
    ASSERT_TRUE(c.Present("t", "", 1, 1000, ""));
    ASSERT_TRUE(h.next("present", 30000));
    ASSERT_EQ(h.status, 0) << h.errorText.toStdString();
    int got = 0;
    // The first record is already current when the present is answered, so it is counted before
    // NextRecord() moves on; a plain while loop would miss it.
    do {
      EXPECT_EQ(c.RecordSyntax(), kUsmarc);
      got += c.RecordLength() > 0 ? 1 : 0;
    } while (c.NextRecord());
    EXPECT_EQ(got, 1000);
    // The log may lag behind the answer the client already has, so the count is given up to 3
    // seconds to reach 1,000.
    ASSERT_TRUE(waitUntil([&] { return sent() - before >= 1000; }, 3000));
    // The first connection may send 1 + 1000 = 1001 records, the one that taught it the syntax
    // being fetched again with the rest. The second already knows the syntax and gets no such
    // allowance.
    EXPECT_LE(sent() - before, connection == 0 ? 1001 : 1000);
  }
}

}  // namespace
