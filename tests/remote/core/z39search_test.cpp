/*
 * Runs whole searches against scripted fake clients and a fake window, with no network. A
 * SearchRun collects targets with add, start builds the Z39Search with a factory that hands out
 * the fakes, and the event loop then runs until the window is told of the end. The tests read the
 * outcome from what the window gathered (records, rows, statuses, messages) and from the calls the
 * clients noted. Scripts and settings must be in place before start, since the search begins
 * there.
 */
#include <gtest/gtest.h>

#include "common/environment.h"
#include "common/u8.h"
#include "marc/cataparam.h"
#include "marc/displayitem.h"
#include "marc/marcidxparam.h"
#include "marc/marcrecord.h"
#include "remote/core/z39fakes.h"
#include "support/z39peers.h"

using namespace z39test;
using orvelt::test::waitUntil;

namespace {

// The common record for fakes that need no special content. Its title, author and year are what
// the row checks expect to find.
const marctest::Fields kCnRecord = {{"001", "012000001"},
                                    {"200", u8("1 $a中国古代史$f张三著")},
                                    {"210", u8("  $a北京$c中华书局$d2001")}};

// The display items the rows show: title, author, call number, year.
void useDisplayItems() {
  g_arrTitleFieldCN = {"200a", ""};
  g_arrTitleFieldUS = {"245a", ""};
  // Eleven entries, because index 10 is the highest one set below.
  for (auto &f : g_arrDisplayItem) f = QVector<typIdxGroup>(11);
  // Both formats get the same CNMARC tags for these items, so a test record sent as USMARC still
  // fills its columns.
  for (int format : {0, 1}) {
    g_arrDisplayItem[format][2].strFields = "200f";
    g_arrDisplayItem[format][6].strFields = "690a";
    g_arrDisplayItem[format][10].strFields = "210d";
  }
}

// The defaults describe a plain UNIMARC record of level 0, for which the window's row shows no
// level text. The last member is the client's reason for refusing a record; empty means it was
// accepted.
Z39RecordBytes rec(const QByteArray &bytes, const QString &oid = kUnimarc, short level = 0) {
  return Z39RecordBytes{bytes, oid, level, QString()};
}

// One search over the scripted targets, run until it ends.
struct SearchRun {
  FakeWindow window;
  Z39SearchSettings settings;
  // Scripts are handed out in the order clients are made, not looked up by target name.
  QVector<Script> scripts;
  // Filled in the order of creation, so clients[0] is the first target's client as long as each
  // target makes one.
  QVector<FakeClient *> clients;
  QStringList names;
  QString addr;
  // Declared last so that it is destroyed first, while the window it was given still exists.
  std::unique_ptr<Z39Search> search;
  // Adds a target's name, script and address together, so the three lists stay in step. Each
  // address ends with @, which lets the next be appended to the same string. When an address is
  // given, db is not used.
  void add(const QString &name, Script s, const QString &db = "db",
           const QString &address = QString()) {
    names << name;
    scripts << std::move(s);
    if (address.isEmpty())
      addr += "127.0.0.1/210/" + db + "/u/p/@";
    else
      addr += address;
  }
  // The ASSERT lines return from this function only, so a caller that goes on to index the results
  // has to check for a fatal failure itself. The display items are set first because the rows are
  // built from them during the search.
  void start(bool wait = true) {
    useDisplayItems();
    int made = 0;
    // The counter is captured by value and lives in the closure, hence mutable. A client made
    // beyond the scripted ones gets an empty Script.
    search = std::make_unique<Z39Search>(window, settings, [this, made]() mutable {
      auto *c = new FakeClient(made < scripts.size() ? scripts[made] : Script{});
      ++made;
      clients << c;
      return c;
    });
    // The same query twice: first with its term as text, then with the term in hexadecimal ("78"
    // is x) for targets searched in Unicode.
    ASSERT_TRUE(search->start(addr, names, R"("x"/4////1/)", R"("78"/4////1/)"));
    if (wait) {
      ASSERT_TRUE(waitUntil([this] { return window.ended; }, 20000));
    }
  }
};

// The hit count is what the target claims; records are made one at a time by position, counted
// from 1. This lets a test claim three billion hits without holding them.
Script hitsOf(qint64 hits, std::function<Z39RecordBytes(int)> make = {}) {
  Script s;
  s.hits = hits;
  s.makeRecord = make ? make : [](int) { return rec(gbkRecord(kCnRecord)); };
  return s;
}

TEST(Z39Search, TargetsInTurnAfterTheLocalHitsWithStatusAndCounts) {
  SearchRun run;
  run.settings.calisUnicode = true;
  // The local hits take indexes 0 and 1, so the first target's records start at index 2.
  run.window.records.resize(2);  // two local hits
  run.window.rows.resize(2);
  run.add("Zebra/db", hitsOf(2));
  run.add("CALIS/ucs", hitsOf(1, [](int) { return rec(utf16Record(kCnRecord), kUnimarc, 3); }));
  run.start();
  ASSERT_EQ(run.window.records.size(), 5);
  EXPECT_EQ(run.window.rows[2][0], "Zebra/db 2" + u8("之") + "1");
  EXPECT_EQ(run.window.rows[3][0], "Zebra/db 2" + u8("之") + "2");
  EXPECT_EQ(run.window.rows[4][0], "CALIS/ucs 1" + u8("之") + "1");
  EXPECT_EQ(run.window.rows[2][1], "");
  EXPECT_EQ(run.window.rows[4][1], u8("简单记录 级别3"));
  EXPECT_EQ(run.window.records[2].intKind, MarcKindZ3950);
  // The result position counts from 1 within one target: index 3 holds the second Zebra hit. The
  // kind, in contrast, tells the targets apart by adding the target's index to MarcKindZ3950.
  EXPECT_EQ(run.window.records[3].intResultPos, 2);
  EXPECT_EQ(run.window.records[4].intKind, MarcKindZ3950 + 1);
  EXPECT_EQ(run.window.records[4].strDocType, "01");
  EXPECT_EQ(run.window.rows[4][4], u8("中国古代史"));
  EXPECT_EQ(run.window.rows[4][5], u8("张三著"));
  EXPECT_EQ(run.window.rows[4][8], "2001");
  // The GBK and the UTF-16 form of one record are one record.
  typMarcRecord &g = run.window.records[2];
  typMarcRecord &u = run.window.records[4];
  for (short item : {0, 1, 3, 8})
    EXPECT_EQ(strGetDisplayItem(g, item), strGetDisplayItem(u, item)) << item;
  EXPECT_EQ(run.window.counts, (QVector<int>{2, 1}));
  // With calisUnicode set, the CALIS target is asked for Unicode and gets the hexadecimal query,
  // while the other target still gets the plain one.
  EXPECT_EQ(run.clients[1]->lastCharset, "Unicode");
  EXPECT_EQ(run.clients[1]->lastQuery, R"("78"/4////1/)");
  EXPECT_EQ(run.clients[0]->lastQuery, R"("x"/4////1/)");
  EXPECT_EQ(run.clients[0]->calls.first(), "connect 127.0.0.1:210");
  // Only the presence of each status is checked, not the order in which they came.
  for (const char *s : {"Zebra/db正在连接", "Zebra/db已连接", "Zebra/db初始化成功",
                        "Zebra/db命中结果2条,等待返回结果...", "Zebra/db返回2之2",
                        "CALIS/ucs正在连接", "CALIS/ucs返回1之1"})
    EXPECT_TRUE(run.window.statuses.contains(u8(s))) << s;
  EXPECT_TRUE(run.window.messages.isEmpty()) << run.window.messages.join('|').toStdString();
  EXPECT_FALSE(run.search->blnSearching());
  // The first record is not shown: the local hits came first.
  EXPECT_EQ(run.window.shown, 0);
}

TEST(Z39Search, EdgeCases) {
  // Each case sets up its targets before the search starts and checks the window after it has
  // ended. Every case has its own SearchRun, so nothing carries over except the global display
  // items, which start sets again.
  struct Case {
    const char *what;
    std::function<void(SearchRun &)> setUp;
    std::function<void(SearchRun &)> check;
  };
  const QString fieldWith9 = u8("1 $a书名$9shu ming");
  const Case cases[] = {
      {"0 hits: the count, then the next target",
       [](SearchRun &r) {
         r.add("A/db", hitsOf(0));
         r.add("B/db", hitsOf(1));
       },
       [](SearchRun &r) {
         EXPECT_TRUE(r.window.statuses.contains(u8("A/db命中结果0条")));
         EXPECT_EQ(r.scripts[0].presents, 0);
         EXPECT_EQ(r.window.records.size(), 1);
         EXPECT_EQ(r.window.shown, 1);  // the window's first record is shown at once
       }},
      {"1000 hits without a question", [](SearchRun &r) { r.add("A/db", hitsOf(1000)); },
       [](SearchRun &r) {
         // 1000 is the last count fetched without asking; the next case has one more and gets the
         // question.
         EXPECT_TRUE(r.window.messages.isEmpty());
         EXPECT_EQ(r.window.records.size(), 1000);
       }},
      {"1001 hits: the question, OK fetches 1 to 1000",
       [](SearchRun &r) { r.add("A/db", hitsOf(1001)); },
       [](SearchRun &r) {
         // Messages are noted with a leading letter: Q for this question, E for a failure and W
         // for unreadable records, as the expected texts here show.
         ASSERT_EQ(r.window.messages.size(), 1);
         EXPECT_EQ(
             r.window.messages[0],
             u8("QA/db查询命中1001条，大于1000条。建议您添加更多的检索条件。是否显示前1000条？"));
         EXPECT_EQ(r.window.records.size(), 1000);
         EXPECT_EQ(r.window.records.last().intResultPos, 1000);
       }},
      {"hits past 32 bits: the count as the target gave it, the first 1000 fetched",
       [](SearchRun &r) { r.add("A/db", hitsOf(3000000000LL)); },
       [](SearchRun &r) {
         // 3000000000 is above 2147483647, the largest signed 32-bit value, so a narrower count
         // anywhere on the way would show a wrong number in the message or the status.
         ASSERT_EQ(r.window.messages.size(), 1);
         EXPECT_EQ(r.window.messages[0],
                   u8("QA/db查询命中3000000000条，大于1000条。建议您添加更多的检索条件。"
                      "是否显示前1000条？"));
         EXPECT_TRUE(r.window.statuses.contains(u8("A/db命中结果3000000000条,等待返回结果...")));
         EXPECT_EQ(r.window.records.size(), 1000);
         EXPECT_EQ(r.window.rows.last()[0], "A/db 1000" + u8("之") + "1000");
       }},
      {"1001 hits, Cancel: the next target",
       [](SearchRun &r) {
         // Answer 2 stands for Cancel. The other cases leave the fake window's own answer in
         // place, which lets the fetch go on.
         r.window.answer = [](const QString &) { return short(2); };
         r.add("A/db", hitsOf(1001));
         r.add("B/db", hitsOf(1));
       },
       [](SearchRun &r) {
         EXPECT_EQ(r.window.records.size(), 1);
         // The cancelled target keeps its index, so the only record present still carries the
         // second target's kind.
         EXPECT_EQ(r.window.records[0].intKind, MarcKindZ3950 + 1);
       }},
      {"PyMode 0: every $9 arrives as $A",
       [fieldWith9](SearchRun &r) {
         r.add("A/db", hitsOf(1, [fieldWith9](int) {
                 return rec(
                     gbkRecord({{"001", "1"}, {"200", fieldWith9}, {"701", u8(" 0$a张$9zhang")}}));
               }));
       },
       [](SearchRun &r) {
         const QString data = r.window.records[0].strData;
         EXPECT_FALSE(data.contains(QString(QChar(0x1F)) + "9"));
         // The count is case-sensitive, so the ordinary $a subfields are left out and just the two
         // converted ones, from 200 and 701, are found.
         EXPECT_EQ(data.count(QString(QChar(0x1F)) + "A"), 2);
       }},
      {"Z3950FilterField 700,,200 drops 700 only",
       [](SearchRun &r) {
         // The empty entry between the commas matters: 700 before it is filtered, while 200 after
         // it stays in the record.
         r.settings.filterFields = "700,,200";
         r.add(
             "A/db", hitsOf(1, [](int) {
               return rec(gbkRecord({{"001", "1"}, {"200", u8("1 $a题")}, {"700", u8(" 0$a张")}}));
             }));
       },
       [](SearchRun &r) {
         // The lookup walks on from a shared cursor, so it is reset before each one; otherwise the
         // search for 200 could begin past the field.
         subResetFieldCursor();
         EXPECT_TRUE(strGetNextField(r.window.records[0], "700").isEmpty());
         subResetFieldCursor();
         EXPECT_FALSE(strGetNextField(r.window.records[0], "200").isEmpty());
       }},
      {"jp_cat against JP_CAT, and ru_cat for other syntaxes",
       [](SearchRun &r) {
         r.add("A/jp", hitsOf(1), "jp_cat");
         r.add("B/JP", hitsOf(1), "JP_CAT");
         r.add("C/ru", hitsOf(1, [](int) { return rec(gbkRecord(kCnRecord), kUsmarc); }), "ru_cat");
       },
       [](SearchRun &r) {
         ASSERT_EQ(r.window.records.size(), 3);
         // The database name is compared with its case: jp_cat gives 03, while JP_CAT falls back
         // to 01, the usual value for this syntax. For ru_cat the name decides the type even
         // though the record came as USMARC.
         EXPECT_EQ(r.window.records[0].strDocType, "03");
         EXPECT_EQ(r.window.records[1].strDocType, "01");
         EXPECT_EQ(r.window.records[2].strDocType, "04");
         EXPECT_EQ(r.window.records[2].strMarcType, "U");
       }},
      {"a calis target disables GetFullMarc while it is searched",
       [](SearchRun &r) { r.add("calis/x", hitsOf(1)); },
       [](SearchRun &r) {
         // The window keeps each state it was given, because by the time of this check the button
         // is enabled again.
         EXPECT_TRUE(r.window.fullEnabledSeen.contains(false));
         EXPECT_TRUE(r.window.fullEnabled);  // again when the search ends
       }},
      {"a closed port, a refused database, a refused init: each said, each next",
       [](SearchRun &r) {
         Script closed = hitsOf(1);
         closed.connectStatus = 1;
         Script refusedDb = hitsOf(1);
         refusedDb.searchResult = false;
         refusedDb.searchError = "Database unavailable";
         Script refusedInit = hitsOf(1);
         refusedInit.initResult = false;
         r.window.records.resize(2);  // local hits stay
         r.window.rows.resize(2);
         r.add("A/db", closed);
         r.add("B/db", refusedDb);
         r.add("C/db", refusedInit);
       },
       [](SearchRun &r) {
         // One message for each failed target, in target order: a failure at connecting, searching
         // or initialising ends that target alone, and the search moves on.
         ASSERT_EQ(r.window.messages.size(), 3) << r.window.messages.join('|').toStdString();
         EXPECT_EQ(r.window.messages[0], u8("EError1  A/db连接失败"));
         EXPECT_EQ(r.window.messages[1], u8("EError109 Database unavailable B/db查询失败"));
         EXPECT_EQ(r.window.messages[2], u8("EError235 refused C/db初始化失败"));
         EXPECT_EQ(r.window.records.size(), 2);
       }},
      {"addresses that name no target fail with their message",
       [](SearchRun &r) {
         // The three faults are too few parts, an empty host and a port that is not a number. The
         // fourth target is sound and shows that the search still reaches it.
         r.add("A/db", hitsOf(1), "", "127.0.0.1/210/db@");
         r.add("B/db", hitsOf(1), "", "/210/db/u/p/@");
         r.add("C/db", hitsOf(1), "", "127.0.0.1/x21/db/u/p/@");
         r.add("D/db", hitsOf(1));
       },
       [](SearchRun &r) {
         ASSERT_EQ(r.window.messages.size(), 3);
         EXPECT_TRUE(r.window.messages[0].startsWith(u8("EA/db连接失败：站点地址不完整")));
         EXPECT_TRUE(r.window.messages[1].contains(u8("没有主机名")));
         EXPECT_TRUE(r.window.messages[2].contains("x21"));
         EXPECT_EQ(r.window.records.size(), 1);
       }},
      {"an answer of more records than its count and five: the next position follows",
       [](SearchRun &r) {
         Script s = hitsOf(3);
         // Ten records come back for the request at position 1. The request was for one, so six
         // (one and five more) are taken and the rest dropped; positions 2 and 3 then add one
         // each, which makes eight.
         s.answers[1] = QVector<Z39RecordBytes>(10, rec(gbkRecord(kCnRecord)));
         r.add("A/db", s);
       },
       [](SearchRun &r) {
         EXPECT_EQ(r.window.records.size(), 6 + 2);
         EXPECT_EQ(r.window.records.last().intResultPos, 3);
         EXPECT_FALSE(r.search->blnSearching());
       }},
      {"malformed records are skipped and counted",
       [](SearchRun &r) {
         Script s = hitsOf(4);
         s.answers[2] = {rec("00099nam  not a record")};
         // The record length in an ISO 2709 leader has five digits, so 99999 bytes is the most a
         // record can have.
         s.answers[3] = {rec(QByteArray(100000, 'x'))};
         r.add("A/db", s);
         Script u = hitsOf(2, [](int p) {
           QByteArray b = utf16Record(kCnRecord);
           // Cutting the first two bytes removes the byte order mark, and cutting the last byte
           // leaves half a UTF-16 unit.
           return rec(p == 1 ? b.mid(2) : b.left(b.size() - 1));  // no mark; odd count
         });
         r.settings.calisUnicode = true;
         r.add("CALIS/u", u);
       },
       [](SearchRun &r) {
         EXPECT_EQ(r.window.records.size(), 2);
         EXPECT_EQ(r.window.rejected, 4);
         // The row's second number counts the records taken, not the position: of four hits, 2 and
         // 3 were unreadable, so the hit at position 4 is shown as the second.
         EXPECT_EQ(r.window.rows[1][0], "A/db 4" + u8("之") + "2");
         // Each target says, when it is done, how many of its records could
         // not be read, which and why; the status counts them meanwhile.
         EXPECT_EQ(r.window.messages,
                   (QStringList{u8("WA/db有2条记录无法读取：第2条（记录格式错误）；"
                                   "第3条（记录超过ISO 2709的长度）"),
                                u8("WCALIS/u有2条记录无法读取：第1条（记录缺少Unicode标记）；"
                                   "第2条（记录的UTF-16字节数为奇数）")}));
         EXPECT_TRUE(r.window.statuses.contains(u8("A/db返回4之1，1条无法读取")));
         EXPECT_TRUE(r.window.statuses.contains(u8("A/db返回4之1，2条无法读取")));
       }},
      {"a record the client refused: said with its position, the next one taken",
       [](SearchRun &r) {
         Script s = hitsOf(2);
         // Empty bytes with a reason are how the client reports a record it would not pass on. The
         // reason reappears word for word in the message.
         s.answers[1] = {Z39RecordBytes{{}, kUnimarc, 0, u8("记录长度150000字节，超过99999字节")}};
         r.add("A/db", s);
       },
       [](SearchRun &r) {
         EXPECT_EQ(r.window.records.size(), 1);
         EXPECT_EQ(r.window.records[0].intResultPos, 2);
         EXPECT_EQ(r.window.messages,
                   QStringList{u8("WA/db有1条记录无法读取：第1条（记录长度150000字节，超过99999字节）")});
       }},
      {"a lone unreadable record leaves no waiting status",
       [](SearchRun &r) {
         Script s = hitsOf(1);
         s.answers[1] = {rec("not a record at all, too short")};
         r.add("A/db", s);
       },
       [](SearchRun &r) {
         // The last status has to be the final count, even though no record was added that could
         // have replaced the waiting text.
         EXPECT_EQ(r.window.statuses.last(), u8("A/db返回1之0，1条无法读取"));
         EXPECT_EQ(r.window.messages.size(), 1);
       }},
      {"a connection dropped mid-present keeps the rows, names the target, goes on",
       [](SearchRun &r) {
         Script s = hitsOf(5);
         // Positions 1 and 2 arrive before the failure at 3. They are kept, and with the one
         // record of the next target that makes three.
         s.failPresentAt = {3};
         r.add("A/db", s);
         r.add("B/db", hitsOf(1));
       },
       [](SearchRun &r) {
         // The reason stays in the caption.
         EXPECT_EQ(r.window.caption, u8("A/db提取marc失败：Connection lost"));
         EXPECT_EQ(r.window.records.size(), 3);
         EXPECT_EQ(r.window.records[2].intKind, MarcKindZ3950 + 1);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SearchRun run;
    c.setUp(run);
    run.start();
    // A fatal failure inside start returns from start alone; without this the check would index
    // results that may not be there.
    if (testing::Test::HasFatalFailure()) return;
    c.check(run);
  }
}

TEST(Z39Search, TheFullRecordReplacesTheBriefOneEvenWhenLate) {
  SearchRun run;
  run.settings.calisUnicode = false;
  // The brief records come as USMARC of level 2, so their type is U. The full one is sent without
  // 008, which makes the change of type visible.
  Script s = hitsOf(2, [](int) { return rec(gbkRecord(kCnRecord), kUsmarc, 2); });
  // The fake holds back its answer until answerFullNow, so the test decides when the late record
  // arrives.
  s.silentFull = true;
  s.fullAnswers[2] = {rec(gbkRecord({{"001", "9"},
                                     {"200", u8("1 $a中国古代史$f张三著")},
                                     {"690", u8("  $aK220")},
                                     {"905", u8("  $dK220$e12")}}))};
  run.add("CALIS/db", s);
  run.start();
  ASSERT_EQ(run.window.records.size(), 2);
  EXPECT_EQ(run.window.records[1].strMarcType, "U");
  // The pointer counts from 1 and completing from 0, so both lines mean the second record.
  run.window.pointer = 2;
  run.window.completing = 1;
  run.window.pending = true;
  // The arguments are the target's index and the position within its result, counted from 1.
  ASSERT_TRUE(run.search->requestFullRecord(0, 2));
  EXPECT_EQ(run.clients[0]->calls.last(), "full 2");
  // The window's own time-out has said so by now; the answer is still taken.
  waitUntil([] { return false; }, 50);
  EXPECT_TRUE(run.window.pending);
  run.clients[0]->answerFullNow();
  EXPECT_FALSE(run.window.pending);
  const typMarcRecord &r = run.window.records[1];
  EXPECT_EQ(r.strMarcType, "C");  // no 008
  EXPECT_EQ(r.strDocType, "02");  // as the brief form had it
  EXPECT_EQ(r.intKind, MarcKindZ3950);
  EXPECT_EQ(run.window.rows[1][1], u8("详细记录 级别2"));
  EXPECT_EQ(run.window.rows[1][3], "K220");
  // The window is told the title of the record that was replaced, and shows the record anew
  // because the pointer is still on it.
  EXPECT_EQ(run.window.taken, QStringList{u8("中国古代史")});
  EXPECT_EQ(run.window.shown, 2);
  // A full record that cannot be read is said at once; the brief one stays.
  run.clients[0]->script.fullAnswers[1] = {
      Z39RecordBytes{{}, kUnimarc, 0, u8("记录长度与头标不符")}};
  run.window.pointer = 1;
  run.window.completing = 0;
  run.window.pending = true;
  ASSERT_TRUE(run.search->requestFullRecord(0, 1));
  run.clients[0]->answerFullNow();
  EXPECT_EQ(run.window.messages.last(), u8("ECALIS/db第1条完整记录无法读取：记录长度与头标不符"));
  EXPECT_EQ(run.window.records[0].strMarcType, "U");
}

TEST(Z39Search, ClosingAsksEachConnectedClientAndDropsTheSilentOnes) {
  SearchRun run;
  run.add("A/db", hitsOf(1));
  run.add("B/db", hitsOf(1));
  run.add("C/db", hitsOf(1));
  // Changed after add but before start, so the third client never connects and is not among those
  // to close.
  run.scripts[2].connectStatus = 1;
  run.start();
  // The return value is the number of clients asked to close: the two connected ones.
  EXPECT_EQ(run.search->intCloseClients(), 2);
  // Tag 1 marks a client that was asked to close, and 2 one whose close was answered.
  EXPECT_EQ(run.clients[0]->Tag, "1");
  // One answers its close, the other never does.
  waitUntil([&] { return run.clients[0]->Tag == "2"; }, 2000);
  EXPECT_EQ(run.clients[0]->Tag, "2");
  // Put back to 1 to stand for a client whose answer never came, whatever the fake has done by
  // now.
  run.clients[1]->Tag = "1";
  run.search->closeTimer();
  EXPECT_EQ(run.clients[1]->calls.last(), "disconnect");
  // Nothing is left to ask: one client closed by itself and the other was disconnected by the
  // timer.
  EXPECT_EQ(run.search->intCloseClients(), 0);
}

}  // namespace
