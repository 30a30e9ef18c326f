// Creating work spaces by a query, on SQLite and PostgreSQL against a
// seeded catalogue: blank, typed statements (the template, its endings,
// refusals, names with apostrophes, the guard against other work spaces,
// second statements and writes from inside the query) and the eight
// built-in queries, each checked against the member set it must give.

#include "workspacetest.h"

#include "workspace/core/builtinqueries.h"
#include "workspace/core/typedstatement.h"
#include "workspace/core/workspacecreate.h"

using namespace wstest;
namespace ws = orvelt::workspace;
using Fill = ws::WorkSpaceCreation::Fill;
using Outcome = ws::WorkSpaceCreated::Outcome;

namespace {

QString no(int n) {
  return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
}

class Creation : public WorkSpaceTest {
 protected:
  // Records 1-12 with a status and a cataloguing date, as heads only.
  void seedHeads() {
    for (int i = 1; i <= 12; ++i)
      sql(QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type, marc_use_flag, cata_date) "
                         "VALUES ('%1', 'C', '%2', '%3')")
              .arg(no(i), i % 3 == 0 ? "2" : "3",
                   i <= 6 ? today.toString("yyyy-MM-dd") : QStringLiteral("2001-05-06")));
  }
  static void key(int rec, const char *group, const char *code, const QString &content) {
    sql(QStringLiteral("INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_data_code, "
                       "marc_idx_cont) VALUES ('%1', '%2', '%3', %4)")
            .arg(no(rec), QLatin1String(group), QLatin1String(code), strSqlQuote(content)));
  }
  static void callNo(int rec, const char *cls, const QString &callNo) {
    sql(QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES (%1, '%2', "
                       "'%3')")
            .arg(strSqlQuote(callNo), QLatin1String(cls), no(rec)));
  }
  static QStringList members(const QString &name) {
    return cells(QStringLiteral("SELECT marc_rec_no FROM workspace_detl WHERE cata_no = %1 "
                                "ORDER BY marc_rec_no")
                     .arg(strSqlQuote(name)));
  }
  static QStringList numbers(std::initializer_list<int> ns) {
    QStringList out;
    for (int n : ns) out << no(n);
    return out;
  }
  static ws::WorkSpaceCreated create(const QString &name, Fill fill, const QString &statement = {},
                                     int entry = 0) {
    ws::WorkSpaceCreation c;
    c.name = name;
    c.remark = u8("备注");
    c.fill = fill;
    c.statement = statement;
    c.builtInEntry = entry;
    c.writeLog = fill != Fill::Free;
    return ws::createWorkSpace(c);
  }
  // The template with a FROM and WHERE part, ended as the dialog leaves it.
  static QString typed(const QString &from, const QString &ending = QStringLiteral(");\r\n")) {
    return QStringLiteral("INSERT INTO workspace_detl(cata_no,marc_rec_no)\r\n(SELECT DISTINCT "
                          "'") +
           u8("工作区") + QStringLiteral("', marc_rec_no\r\nFROM ") + from + ending;
  }
  // Nothing of a creation is left: no work space, no member, no log.
  void expectNothingStored() {
    EXPECT_TRUE(workSpaceRows().isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM workspace_detl"), 0);
    EXPECT_TRUE(logRows("20021").isEmpty());
  }
};

TEST_P(Creation, BlankAndTypedStatementsGiveTheirMembersUnderTheNewNameOnly) {
  seedHeads();
  // Blank: the row, no members, log 20021 naming it.
  ws::WorkSpaceCreated r = create(u8("空白"), Fill::Blank);
  ASSERT_EQ(r.outcome, Outcome::Created) << g_strErrText.toStdString();
  EXPECT_EQ(workSpaceRows(), QStringList{u8("空白|A01|%1|备注|1").arg(daysAgo(0))});
  EXPECT_TRUE(members(u8("空白")).isEmpty());
  EXPECT_EQ(logRows("20021"), QStringList{u8("~|空白|~")});

  struct Case {
    const char *name;
    QString text;
    QStringList expected;
  } cases[] = {
      // The template with its ");" and one line break: the name in place.
      {"模板", typed("marc \r\nwhere marc_use_flag='2'"), numbers({3, 6, 9, 12})},
      // An apostrophe in the name is doubled where it stands.
      {"O'Brien", typed("marc WHERE marc_rec_no<'0000000003'"), numbers({1, 2})},
      // Another work space's name in the query: the rows go to the new one.
      {"别名", QStringLiteral("insert into WORKSPACE_DETL ( marc_rec_no , cata_no ) select "
                              "marc_rec_no, 'other' from marc where marc_rec_no='0000000004'"),
       numbers({4})},
      {"他人", QStringLiteral("INSERT INTO workspace_detl(cata_no,marc_rec_no) SELECT DISTINCT "
                              "'other', marc_rec_no FROM marc WHERE marc_rec_no>'0000000010'"),
       numbers({11, 12})},
      // No row found: made, empty.
      {"无行", typed("marc WHERE 1=0"), {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    r = create(u8(c.name), Fill::Typed, c.text);
    ASSERT_EQ(r.outcome, Outcome::Created) << g_strErrText.toStdString();
    EXPECT_EQ(members(u8(c.name)), c.expected);
    EXPECT_EQ(r.members, c.expected.size());
  }
  EXPECT_TRUE(members("other").isEmpty());
  EXPECT_EQ(count("SELECT count(*) FROM workspace WHERE cata_no = 'other'"), 0);

  // The free-statement dialog: its fixed head and the tail, no log.
  r = create(u8("自由"), Fill::Free, QStringLiteral("marc WHERE marc_rec_no='0000000007'"));
  ASSERT_EQ(r.outcome, Outcome::Created) << g_strErrText.toStdString();
  EXPECT_EQ(members(u8("自由")), numbers({7}));
  EXPECT_EQ(logRows("20021").size(), 6);
}

TEST_P(Creation, RefusedAndFailingStatementsStoreNothingAndSayWhy) {
  seedHeads();
  const QStringList before = snapshot();
  struct Case {
    const char *name;
    QString text;
    Outcome outcome;
    const char *refusal;  // nullptr: the database's own error
  } cases[] = {
      // Two line breaks after ";": one goes, the ";" stays, the database refuses.
      {"两行", typed("marc", QStringLiteral(");\r\n\r\n")), Outcome::Failed, nullptr},
      {"列名", typed("marc WHERE lastUpdate > 0"), Outcome::Refused, "E语句中含有“UPDATE”，不能执行!"},
      {"删除", typed("marc WHERE x='Delete'"), Outcome::Refused, "E语句中含有“DELETE”，不能执行!"},
      {"第二条",
       QStringLiteral("INSERT INTO workspace_detl(cata_no,marc_rec_no) SELECT 'a', marc_rec_no "
                      "FROM marc; INSERT INTO workspace_detl(cata_no,marc_rec_no) VALUES "
                      "('x','1')"),
       Outcome::Refused, "E只能输入一条语句!"},
      {"另一表", QStringLiteral("INSERT INTO workspace(cata_no) SELECT 'x' FROM marc"),
       Outcome::Refused, "E语句须以INSERT INTO workspace_detl(cata_no,marc_rec_no)开头!"},
      {"括号", typed("marc WHERE (1=1", QStringLiteral(");")), Outcome::Refused,
       "E语句中的括号不配对!"},
      {"非查询",
       QStringLiteral("INSERT INTO workspace_detl(cata_no,marc_rec_no) CREATE TABLE t (a int)"),
       Outcome::Refused, "E INSERT INTO workspace_detl(cata_no,marc_rec_no)之后须为一个查询!"},
      {"三列", typed("marc", QStringLiteral(")")).replace("marc_rec_no\r\n", "marc_rec_no, 1\r\n"),
       Outcome::Failed, nullptr},
      {"无此表", typed("no_such_table"), Outcome::Failed, nullptr},
      // A comment at the query's end takes nothing with it.
      {"注释", typed("marc -- )", QStringLiteral("\r\n)")), Outcome::Created, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    const ws::WorkSpaceCreated r = create(u8(c.name), Fill::Typed, c.text);
    EXPECT_EQ(r.outcome, c.outcome) << r.refusal.toStdString() << g_strErrText.toStdString();
    if (r.outcome == Outcome::Created) {
      ASSERT_EQ(ws::intDeleteWorkSpace(u8(c.name)), 0);
      sql("DELETE FROM log_detl");
      continue;
    }
    if (c.refusal) {
      EXPECT_EQ(r.refusal, u8(c.refusal));
    }
    if (r.outcome == Outcome::Failed) {
      EXPECT_FALSE(g_strErrText.isEmpty());
      LIB_ReportError();
      EXPECT_EQ(shownTexts(), QStringList{msg("ECM012")});
    }
    EXPECT_EQ(snapshot(), before);
    expectNothingStored();
  }
}

TEST_P(Creation, AWriteFromInsideTheQueryIsRefusedByTheReadOnlyFrame) {
  seedHeads();
  const QStringList before = snapshot();
  QStringList attempts;
  if (pg()) {
    sql("CREATE SEQUENCE ws_test_seq");
    attempts = {
        // A function that runs a statement of its own.
        QStringLiteral("query_to_xml(chr(85)||'PDATE marc SET m_title=''x''', true, false, '')"),
        // Switching the frame off from inside it.
        QStringLiteral("set_config('transaction_read_only', 'off', true)"),
        // A sequence moved on.
        QStringLiteral("nextval('ws_test_seq')"),
    };
  } else {
    // SQLite has no function that writes; the frame must still leave the
    // connection writable and the query's own reads whole.
    attempts = {QStringLiteral("(SELECT count(*) FROM marc)")};
  }
  for (const QString &a : attempts) {
    SCOPED_TRACE(a.toStdString());
    const QString text = QStringLiteral(
                             "INSERT INTO workspace_detl(cata_no,marc_rec_no) SELECT DISTINCT '") +
                         u8("工作区") + QStringLiteral("', marc_rec_no FROM marc WHERE ") + a +
                         QStringLiteral(" IS NOT NULL");
    const ws::WorkSpaceCreated r = create(u8("只读"), Fill::Typed, text);
    if (pg()) {
      // Refused by the reader's rights or failed by the read-only frame:
      // either way nothing is made.
      EXPECT_NE(r.outcome, Outcome::Created);
      EXPECT_EQ(snapshot(), before);
      expectNothingStored();
    } else {
      ASSERT_EQ(r.outcome, Outcome::Created)
          << r.refusal.toStdString() << g_strErrText.toStdString();
      EXPECT_EQ(members(u8("只读")).size(), 12);
    }
  }
  // Whatever happened, the connection writes again afterwards.
  ASSERT_EQ(create(u8("之后"), Fill::Blank).outcome, Outcome::Created) << g_strErrText.toStdString();
  EXPECT_EQ(cells("SELECT count(*) FROM marc WHERE m_title = 'x'"), QStringList{"0"});
}

TEST_P(Creation, BuiltInQueriesCollectTheRecordsTheyAreFor) {
  seedHeads();
  // Call numbers: scheme 1 (中图法) and 2 (科图法).
  callNo(1, "1", "L123");
  callNo(2, "1", "B12");
  callNo(3, "1", "a12");
  callNo(4, "1", "12");
  callNo(5, "1", "Z9");
  callNo(6, "1", "[1");
  callNo(7, "2", "12.3");
  callNo(8, "2", "A1");
  callNo(9, "2", "/x");
  callNo(10, "1", "Y7");
  // Child rows of records 1-10 (call numbers above), copies and the rest.
  copy(no(11), "P0001");
  // ISBN keys: 1 the same in 010 and 020, 2 and 3 share one, 4 alone; 5
  // shares with 6, which is not yet catalogued (status 2).
  key(1, "05", "010a", "9787501300011");
  key(1, "05", "020a", "9787501300011");
  key(2, "05", "010a", "9787501300022");
  key(3, "05", "010a", "9787501300022");
  key(4, "05", "010a", "9787501300044");
  key(5, "05", "020a", "9787501300055");
  key(6, "05", "010a", "9787501300055");
  // Hong Kong, Macao, Taiwan: any field of group 05; not other groups.
  key(7, "05", "011a", "972123");
  key(8, "05", "010a", "9789620001");
  key(9, "02", "200a", "9789620001");
  key(10, "05", "010a", "99965123");
  key(11, "05", "022a", "9579876");
  // CALIS control numbers: 1, 2, 8, 12; 2 uploaded; a log row without a
  // record number names none.
  for (int r : {1, 2, 8, 12}) key(r, "06", "099a", QStringLiteral("CAL%1").arg(r));
  sql("INSERT INTO log_detl (log_type, marc_rec_no) VALUES ('20015', '0000000002')");
  sql("INSERT INTO log_detl (log_type, marc_rec_no) VALUES ('20015', NULL)");

  const QList<QStringList> expected = {
      numbers({1, 3, 4, 6, 10}),         // 0
      numbers({8, 9}),                   // 1
      numbers({12}),                     // 2
      numbers({1, 2, 3, 5, 6}),          // 3
      numbers({1}),                      // 4: 5 and 6 share only with a record of status 2
      numbers({7, 8, 10, 11}),           // 5
      numbers({1, 8, 12}),               // 6
      numbers({1}),                      // 7: this year's only
  };
  ASSERT_EQ(ws::builtInQueryTexts().size(), ws::kBuiltInQueryCount);
  for (int e = 0; e < ws::kBuiltInQueryCount; ++e) {
    SCOPED_TRACE(ws::builtInQueryTexts()[e].toStdString());
    const QString name = QStringLiteral("B%1'").arg(e);
    const ws::WorkSpaceCreated r = create(name, Fill::BuiltIn, {}, e);
    ASSERT_EQ(r.outcome, Outcome::Created) << g_strErrText.toStdString();
    EXPECT_EQ(members(name), expected[e]);
  }
  // Entry 2 over a record without any child row but the eight tables' own.
  struct Child {
    const char *table;
    const char *columns;
  } children[] = {{"order_record", "marc_rec_no"},        {"order_check", "chk_batch_no, marc_rec_no"},
                  {"m_peri_ord_detl", "marc_rec_no"},     {"peri_ord_detl", "marc_rec_no"},
                  {"bk_prsn_exch_lst", "marc_rec_no"},    {"prsn_exch_detl", "marc_rec_no"}};
  for (const Child &c : children) {
    SCOPED_TRACE(c.table);
    const QString values = QString::fromLatin1(c.columns).contains(u',')
                               ? QStringLiteral("'B', '%1'").arg(no(12))
                               : QStringLiteral("'%1'").arg(no(12));
    sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(QLatin1String(c.table), QLatin1String(c.columns), values));
    const QString name = QStringLiteral("C-%1").arg(QLatin1String(c.table)).left(20);
    ASSERT_EQ(create(name, Fill::BuiltIn, {}, 2).outcome, Outcome::Created);
    EXPECT_TRUE(members(name).isEmpty());
    sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(c.table)));
  }
}

TEST_P(Creation, AMissingSchemeAndATakenNameStoreNothing) {
  seedHeads();
  callNo(1, "1", "L1");
  const typSelectResult schemes = g_arrClsScheme;
  // Without 中图法: entry 0 says so; 科图法 still there.
  for (int i = 0; i < g_arrClsScheme.lngRecordCount; ++i)
    if (g_arrClsScheme.text(1, i) == u8("中图法")) g_arrClsScheme.arrCell[1][i + 2] = u8("其它法");
  ws::WorkSpaceCreated r = create(u8("无中图法"), Fill::BuiltIn, {}, 0);
  g_arrClsScheme = schemes;
  EXPECT_EQ(r.outcome, Outcome::Refused);
  EXPECT_EQ(r.refusal, u8("E分类法代码表中没有“中图法”，不能查找错误的索书号!"));
  expectNothingStored();

  // No entry chosen: made, empty.
  r = create(u8("无项"), Fill::BuiltIn, {}, -1);
  ASSERT_EQ(r.outcome, Outcome::Created);
  EXPECT_TRUE(members(u8("无项")).isEmpty());
  ASSERT_EQ(ws::intDeleteWorkSpace(u8("无项")), 0);
  sql("DELETE FROM log_detl");

  ASSERT_EQ(create(u8("已有"), Fill::Blank).outcome, Outcome::Created);
  r = create(u8("已有"), Fill::BuiltIn, {}, 0);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  LIB_ReportError();
  EXPECT_EQ(shownTexts().last(), u8("工作区名称重复!"));
  EXPECT_TRUE(members(u8("已有")).isEmpty());
  EXPECT_EQ(logRows("20021").size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, Creation, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
