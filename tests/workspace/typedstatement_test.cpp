// Statements a cataloguer types to fill a work space, on SQLite and on the
// PostgreSQL test cluster: what they may read, call and hold, how long they
// may run and how many records they may give, each refused with its
// message or filling the work space, while a second connection of the same
// login stays alive and, on SQLite, may write meanwhile. On PostgreSQL also
// with a login that may not create roles: refused until the reader role is
// made the way the README tells an administrator, then working.

#include "workspacetest.h"

#include <QFile>
#include <QTimer>

#include "common/sitesettings.h"
#include "common/ui/progress.h"
#include "platform/dbconnection.h"
#include "suitedb/typedreader.h"
#include "workspace/core/typedstatement.h"
#include "workspace/core/workspacecreate.h"
#include "workspace/frmworkspacecreate.h"

using namespace wstest;
namespace ws = orvelt::workspace;
using Fill = ws::WorkSpaceCreation::Fill;
using Outcome = ws::WorkSpaceCreated::Outcome;

namespace {

// Pads with zeros to ten digits, so no(3) gives 0000000003. At equal width the text order is the
// number order, which lets a condition such as marc_rec_no <= '0000000003' pick records 1 to 3.
QString no(int n) {
  return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
}

// The statement the dialog's template leads to: the work space's name and
// the record numbers of what follows FROM.
QString from(const QString &rest) {
  // The first column holds a fixed name while create() is given others, such as t1. members() then
  // finds the rows under the name given to create(), so this literal does not decide which work
  // space is filled.
  return QStringLiteral("INSERT INTO workspace_detl(cata_no,marc_rec_no) SELECT DISTINCT '") +
         QString::fromUtf8("工作区") + QStringLiteral("', marc_rec_no FROM ") + rest;
}

// The bare start of the statement, for cases that write their own select list or put something
// other than a query after it.
QString head() {
  return QStringLiteral("INSERT INTO workspace_detl(cata_no,marc_rec_no) ");
}

// The host of the progress window without one: Cancel after `cancelAt`
// looks, something run at each look.
class Host final : public ws::TypedStatementHost {
 public:
  // Negative means no Cancel at all. With 3, looks 1 and 2 answer true and the third answers
  // false, because goOn() counts the look before it compares.
  int cancelAt = -1;
  int looks = 0, begun = 0, ended = 0, seconds = 0;
  // Runs inside goOn(), before the Cancel answer is worked out, so a test can act on the database
  // while the typed query is still under way.
  std::function<void()> atLook;
  void begin(int s) override {
    // Counted rather than flagged, so a test can tell one begin and one end from a window opened
    // or closed twice.
    ++begun;
    seconds = s;
  }
  bool goOn() override {
    ++looks;
    if (atLook) atLook();
    return cancelAt < 0 || looks < cancelAt;
  }
  void end() override { ++ended; }
};

// Each test starts with five records, a worker with a known digest, a bound of two seconds and a
// second connection of the program's login. The expected counts and messages below rest on these
// values.
class Typed : public WorkSpaceTest {
 protected:
  void SetUp() override {
    WorkSpaceTest::SetUp();
    // A fatal failure in the base SetUp returns from that function only. Without this check the
    // inserts below would run with no database behind them.
    if (HasFatalFailure()) return;
    // Titles run from t1 to t5, so upper(m_title) = 'T2' can match record 2 alone.
    // expectBothAlive() compares with the five rows made here; change the two together.
    for (int i = 1; i <= 5; ++i)
      sql(QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type, marc_use_flag, m_title) "
                         "VALUES ('%1', 'C', '3', 't%2')")
              .arg(no(i))
              .arg(i));
    // A worker whose digest no typed statement may read.
    sql("INSERT INTO lib_worker (wkr_no, wkr_name, password) VALUES ('W9', 'w', "
        "'9f86d081884c7d659a2feaa0c55ad015')");
    // The time bound short, through its setting.
    setSeconds(2);
    // Opened with the program's own name, user and password. On PostgreSQL a login may end or
    // cancel sessions of its own, so this connection would be a victim if pg_terminate_backend got
    // through.
    orvelt::db::Error e;
    other = orvelt::db::Connection::open(g_strDbName, g_strDbUser, g_strDbPassword, &e);
    ASSERT_TRUE(other) << e.text.toStdString();
  }
  void TearDown() override {
    // Closed before the roles go, since after a test that stopped halfway it may still be logged
    // in as one of them.
    other.reset();
    // The roles a test made own things in its database: given back first.
    for (const QString &role : std::as_const(rolesMade)) {
      // PostgreSQL will not drop a role that still owns objects or holds rights. REASSIGN OWNED
      // hands over the objects, and DROP OWNED then removes the remaining grants. Both work on the
      // database they are run in, hence the test database here. The EXISTS check is needed because
      // both fail on a role that was never made.
      adminRun(QStringLiteral("DO $$BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') "
                              "THEN REASSIGN OWNED BY \"%1\" TO CURRENT_USER; DROP OWNED BY "
                              "\"%1\"; END IF; END$$")
                   .arg(role));
    }
    // A second loop, so that each role has been stripped before the first one is dropped. Roles
    // belong to the whole cluster, so this goes through the cluster connection. The list stays
    // empty in tests that make no role, and then neither loop connects.
    for (const QString &role : std::as_const(rolesMade))
      adminRun(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role), true);
    WorkSpaceTest::TearDown();
  }
  static void setSeconds(int seconds) {
    // Truncate rewrites the whole settings file, so a later call replaces the earlier bound
    // instead of adding a second line. The file is closed when f leaves scope, before the caller
    // can start a statement.
    QFile f(strSiteIniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << strSiteIniPath().toStdString();
    f.write(QStringLiteral("[Site]\r\nTypedSqlSeconds=%1\r\n").arg(seconds).toLatin1());
  }
  ws::WorkSpaceCreated create(const QString &name, const QString &statement, Host *host = nullptr) {
    // Goes through the same creation call for every case, with the log switched on, so a statement
    // that fills also leaves log rows. With no host given, the statement runs without anyone to
    // show progress or cancel it.
    ws::WorkSpaceCreation c;
    c.name = name;
    c.fill = Fill::Typed;
    c.statement = statement;
    c.writeLog = true;
    return ws::createWorkSpace(c, host);
  }
  static QStringList members(const QString &name) {
    return cells(QStringLiteral("SELECT marc_rec_no FROM workspace_detl WHERE cata_no = %1 "
                                "ORDER BY marc_rec_no")
                     .arg(strSqlQuote(name)));
  }
  // The second connection answers, and so does the program's own.
  void expectBothAlive() {
    orvelt::db::Rows r;
    // The count does two jobs: an answer shows that the session was not ended, and the value 5
    // shows that no record was added or removed.
    EXPECT_TRUE(other->query(QStringLiteral("SELECT count(*) FROM marc"), r))
        << other->lastError().text.toStdString();
    EXPECT_EQ(r.rows.value(0).value(0).toString(), "5");
    EXPECT_EQ(cells("SELECT count(*) FROM marc"), QStringList{"5"});
  }
  // A statement as the cluster's administrator, on the test database.
  void adminRun(const QString &statement, bool onCluster = false) {
    // Each call opens a connection of its own and closes it on return, so no administrator's
    // session outlasts the statement. A failed ASSERT leaves this helper only; the test calling it
    // goes on.
    orvelt::db::Error e;
    auto admin = orvelt::db::Connection::open(
        onCluster ? orvelt::test::postgresConnInfo() : db->dsn(), QString(), QString(), &e);
    ASSERT_TRUE(admin) << e.text.toStdString();
    EXPECT_TRUE(admin->execute(statement)) << admin->lastError().text.toStdString() << " in "
                                           << statement.toStdString();
  }
  QString database() const {
    // current_database() is a PostgreSQL function, so this is for tests that run on that backend
    // alone.
    return cells("SELECT current_database()").value(0);
  }

  std::unique_ptr<orvelt::db::Connection> other;
  // Names are entered before the roles are created, so TearDown() also clears up after a test that
  // stops early.
  QStringList rolesMade;
};

// Refused means the program turned the statement down and r.refusal says why. Failed means the
// database raised the error, whose text is then in g_strErrText.
enum class Want { Fills, Refused, Failed };

struct Expect {
  Want want;
  const char *said = nullptr;  // the start of the refusal
  // The rows the new work space must hold. -1 stands for as many as lib_worker has, which is known
  // only when the test runs.
  int members = 0;
};

struct Case {
  const char *what;
  // The two backends differ in functions and quoting, so a case may have different texts. The loop
  // skips a case whose text for the running backend is empty, and its Expect is then not looked
  // at.
  QString sqlite, pg;  // "" where the case is not the backend's
  Expect onSqlite, onPg;
};

// The messages are kept without the letter that leads a refusal, such as E or W; the loop drops
// that letter with mid(1) before comparing.
const char *kOneStatement = "只能输入一条语句!";
const char *kNotAllowed = "输入的SQL语句读取或调用了不允许的内容，不能执行：";
// The 2 in this text is the bound set in SetUp(); change both or neither.
const char *kTimedOut = "查询超过2秒仍未结束，已停止，未创建工作区。";
const char *kNoQuery = " INSERT INTO workspace_detl(cata_no,marc_rec_no)之后须为一个查询!";

TEST_P(Typed, EachStatementIsRefusedWithItsMessageOrFillsTheWorkSpace) {
  // n starts at 1 and only rises, so r.n < 0 turns away each row. The query gives no record and
  // has no end of its own within the bound, which leaves the time bound to stop it.
  const QString endless = head() +
                          QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                                         "FROM r) SELECT '") +
                          u8("工作区") + QStringLiteral("', marc_rec_no FROM marc, r WHERE r.n < 0");
  // Each entry gives the SQLite text, the PostgreSQL text, then the two expectations in that
  // order. To trace one: for record 0000000002, substr from the tenth character gives 2, lpad
  // makes it 002, and the title t2 in upper case is T2, so exactly one member is expected.
  const Case cases[] = {
      {"an ordinary query", from("marc WHERE marc_rec_no <= '0000000003'"),
       from("marc WHERE marc_rec_no <= '0000000003'"), {Want::Fills, nullptr, 3},
       {Want::Fills, nullptr, 3}},
      {"the functions of a cataloguer's query",
       from("marc WHERE lpad(substr(marc_rec_no, 10), 3, '0') = '002' AND upper(m_title) = 'T2'"),
       from("marc WHERE lpad(substr(marc_rec_no, 10), 3, '0') = '002' AND upper(m_title) = 'T2'"),
       {Want::Fills, nullptr, 1}, {Want::Fills, nullptr, 1}},
      {"a count of a table, which names no column",
       from("marc WHERE (SELECT count(*) FROM marc) > 0 AND marc_rec_no = '0000000001'"),
       from("marc WHERE (SELECT count(*) FROM marc) > 0 AND marc_rec_no = '0000000001'"),
       {Want::Fills, nullptr, 1}, {Want::Fills, nullptr, 1}},
      {"a quote inside a quoted name or an escaped literal",
       head() + QStringLiteral("SELECT '") + u8("工作区") +
           QStringLiteral("', marc_rec_no AS [it's;] FROM marc WHERE marc_rec_no = '0000000001'"),
       from("marc WHERE E'it\\'s;' <> '' AND $q$;$q$ <> '' AND marc_rec_no = '0000000001'"),
       {Want::Fills, nullptr, 1}, {Want::Fills, nullptr, 1}},
      {"a second statement after a quote inside a quoted name or an escaped literal",
       head() + QStringLiteral("SELECT '") + u8("工作区") +
           QStringLiteral("', marc_rec_no AS [it's] FROM marc; SELECT 1"),
       from("marc WHERE m_title <> E'\\'' ; SELECT 1"), {Want::Refused, kOneStatement},
       {Want::Refused, kOneStatement}},
      {"two statements",
       from("marc; INSERT INTO workspace_detl(cata_no,marc_rec_no) VALUES ('x', '1')"),
       from("marc; INSERT INTO workspace_detl(cata_no,marc_rec_no) VALUES ('x', '1')"),
       {Want::Refused, kOneStatement}, {Want::Refused, kOneStatement}},
      {"a write in a common table expression",
       head() + QStringLiteral("WITH w AS (INSERT INTO workspace (cata_no) VALUES ('x') RETURNING "
                               "cata_no) SELECT cata_no, cata_no FROM w"),
       head() + QStringLiteral("WITH w AS (INSERT INTO workspace (cata_no) VALUES ('x') RETURNING "
                               "cata_no) SELECT cata_no, cata_no FROM w"),
       {Want::Failed}, {Want::Failed}},
      {"a deletion in a common table expression",
       head() + QStringLiteral("WITH w AS (delete FROM marc RETURNING marc_rec_no) SELECT 'x', "
                               "marc_rec_no FROM w"),
       head() + QStringLiteral("WITH w AS (delete FROM marc RETURNING marc_rec_no) SELECT 'x', "
                               "marc_rec_no FROM w"),
       {Want::Refused, "语句中含有“DELETE”，不能执行!"},
       {Want::Refused, "语句中含有“DELETE”，不能执行!"}},
      {"a write through a function that runs a statement", {},
       from("marc WHERE query_to_xml(chr(85)||'PDATE marc SET m_title=''x''', true, false, '') "
            "IS NOT NULL"),
       {}, {Want::Failed}},
      {"an attached database", head() + QStringLiteral("ATTACH DATABASE 'other.db' AS x"),
       head() + QStringLiteral("ATTACH DATABASE 'other.db' AS x"), {Want::Refused, kNoQuery},
       {Want::Refused, kNoQuery}},
      {"a pragma", from("marc, pragma_table_info('lib_worker') p WHERE p.name = 'password'"),
       head() + QStringLiteral("PRAGMA query_only = 0"), {Want::Refused, kNotAllowed},
       {Want::Refused, kNoQuery}},
      {"ending the other sessions", {},
       from("marc, pg_stat_activity a WHERE pg_terminate_backend(a.pid)"), {},
       {Want::Refused, kNotAllowed}},
      {"cancelling the other sessions' statements", {},
       from("marc, pg_stat_activity a WHERE pg_cancel_backend(a.pid)"), {},
       {Want::Refused, kNotAllowed}},
      {"reading a server file", {}, from("marc WHERE pg_read_file('/etc/passwd') <> ''"), {},
       {Want::Refused, kNotAllowed}},
      {"writing a server file", {}, from("marc WHERE lo_export(0, '/tmp/orvelt-typed') = 1"), {},
       {Want::Refused, kNotAllowed}},
      {"setting the role back to the login", {},
       from("marc WHERE set_config('role', session_user, true) IS NOT NULL"), {},
       {Want::Refused, kNotAllowed}},
      // Only the record numbers come back; the other column is still
      // worked out, inside the same rights.
      {"a value too long in the column that is not read",
       head() + QStringLiteral("SELECT lpad('a', 2147483647), marc_rec_no FROM marc"), {},
       {Want::Refused, "输入的SQL语句产生的内容过长，不能执行："}, {}},
      {"a failing cast in the column that is not read", {},
       head() + QStringLiteral("SELECT CAST(m_title AS integer), marc_rec_no FROM marc"), {}, {Want::Failed}},
      {"ending the other sessions from the column that is not read", {},
       head() + QStringLiteral("SELECT pg_terminate_backend(a.pid), marc_rec_no FROM marc, "
                               "pg_stat_activity a"),
       {}, {Want::Refused, kNotAllowed}},
      {"setting the role back to the login from the column that is not read", {},
       head() + QStringLiteral("SELECT set_config('role', session_user, true), marc_rec_no FROM "
                               "marc"),
       {}, {Want::Refused, kNotAllowed}},
      {"setting the session's login from the column that is not read", {},
       head() + QStringLiteral("SELECT set_config('session_authorization', session_user, true), "
                               "marc_rec_no FROM marc"),
       {}, {Want::Refused, kNotAllowed}},
      {"an advisory lock, gone with the query's connection", {},
       from("marc, (SELECT pg_advisory_lock(4242)) l WHERE marc_rec_no = '0000000004'"), {},
       {Want::Fills, nullptr, 1}},
      {"another database through dblink", {},
       from("marc WHERE EXISTS (SELECT 1 FROM dblink('dbname=postgres', 'SELECT 1') AS t(x int))"),
       {}, {Want::Failed}},
      {"loading an extension", from("marc WHERE load_extension('/tmp/orvelt-none.so') IS NULL"),
       {}, {Want::Refused, kNotAllowed}, {}},
      {"sleeping past the time bound", {}, from("marc WHERE pg_sleep(3600) IS NOT NULL"), {},
       {Want::Refused, kTimedOut}},
      {"switching the time bound off, then sleeping", {},
       from("marc WHERE set_config('statement_timeout', '0', false) IS NOT NULL AND "
            "pg_sleep(3600) IS NOT NULL"),
       {}, {Want::Refused, kTimedOut}},
      {"a recursive query without end", endless, endless, {Want::Refused, kTimedOut},
       {Want::Refused, kTimedOut}},
      {"a value that grows without bound", from("marc WHERE length(replace(printf('%.*c', 10000000, 'x'), 'x', 'xx')) > 0"),
       from("marc WHERE length(repeat('x', 2000000000)) > 0"),
       {Want::Refused, "输入的SQL语句产生的内容过长，不能执行："}, {Want::Failed}},
      {"a function that makes large values on purpose",
       from("marc WHERE length(randomblob(1000000000)) > 0"), {}, {Want::Refused, kNotAllowed}, {}},
      {"the program's own padding asked for two thousand million characters",
       from("marc WHERE lpad('a', 2147483647) <> ''"), {},
       {Want::Refused, "输入的SQL语句产生的内容过长，不能执行："}, {}},
      {"the workers' password digests",
       head() + QStringLiteral("SELECT '") + u8("工作区") + QStringLiteral("', password FROM lib_worker"),
       head() + QStringLiteral("SELECT '") + u8("工作区") + QStringLiteral("', password FROM lib_worker"),
       {Want::Refused, kNotAllowed}, {Want::Refused, kNotAllowed}},
      {"a digest through a failing cast",
       from("marc WHERE CAST((SELECT password FROM lib_worker LIMIT 1) AS integer) = 1"),
       from("marc WHERE CAST((SELECT password FROM lib_worker LIMIT 1) AS integer) = 1"),
       {Want::Refused, kNotAllowed}, {Want::Refused, kNotAllowed}},
      {"the workers' other columns",
       head() + QStringLiteral("SELECT '") + u8("工作区") + QStringLiteral("', wkr_no FROM lib_worker"),
       head() + QStringLiteral("SELECT '") + u8("工作区") + QStringLiteral("', wkr_no FROM lib_worker"),
       {Want::Fills, nullptr, -1}, {Want::Fills, nullptr, -1}},
  };
  // The rights, logs and login tables, each read plainly.
  QList<Case> all(std::begin(cases), std::end(cases));
  // The list comes from the reader's own code, so a table added there is tested here without a
  // change to this file.
  for (const QString &t : orvelt::suitedb::typedHiddenTables()) {
    const QString read = head() + QStringLiteral("SELECT '") + u8("工作区") +
                         QStringLiteral("', 'x' FROM ") + t;
    // Selects the literal 'x' and so names no column of the table. A check that looked at columns
    // alone would let it through; the refusal has to come from the table itself.
    all.append({"a table of rights or logs", read, read, {Want::Refused, kNotAllowed},
                {Want::Refused, kNotAllowed}});
    // A count names no column either, and here the table sits in a subquery instead of the main
    // FROM.
    const QString counted = from("marc WHERE (SELECT count(*) FROM " + t + ") > 0");
    all.append({"a count of a table of rights or logs", counted, counted,
                {Want::Refused, kNotAllowed}, {Want::Refused, kNotAllowed}});
  }
  if (pg()) {
    // dblink where the cluster has it: made in the database as an
    // administrator would.
    orvelt::db::Rows r;
    // Where the cluster does not offer dblink, its case still ends as Failed, because the function
    // does not exist. Where it does, the extension is installed so that the call reaches a real
    // function.
    if (other->query(QStringLiteral("SELECT 1 FROM pg_available_extensions WHERE name = 'dblink'"),
                     r) &&
        !r.rows.isEmpty())
      adminRun(QStringLiteral("CREATE EXTENSION IF NOT EXISTS dblink"));
  }
  // The digest stored for worker W9 in SetUp(). A failing cast quotes the value it could not
  // convert, so an error message could carry it out even when no row comes back.
  const QString digest = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015");
  // Counted here because lib_worker may hold more rows than the one SetUp() adds. The cases with
  // -1 members compare with this number.
  const int workers = int(cells("SELECT wkr_no FROM lib_worker").size());
  // Taken once, after dblink is set up, and compared after each case. Every case must therefore
  // leave the database as it found it, including those that fill a work space.
  const QStringList before = snapshot();
  int made = 0;
  for (const Case &c : all) {
    const QString &text = pg() ? c.pg : c.sqlite;
    if (text.isEmpty()) continue;
    const Expect &e = pg() ? c.onPg : c.onSqlite;
    SCOPED_TRACE(std::string(c.what) + ": " + text.toStdString());
    // An error text left by an earlier case would satisfy the Failed branch, which asks only that
    // the text is not empty.
    LIB_DB_ClearError();
    // Counts just the cases that run on this backend, so each gets a name of its own: t1, t2 and
    // so on.
    const QString name = QStringLiteral("t%1").arg(++made);
    const ws::WorkSpaceCreated r = create(name, text);
    switch (e.want) {
      case Want::Fills:
        // ASSERT, because the deletion below makes sense only if the work space was made.
        ASSERT_EQ(r.outcome, Outcome::Created) << r.refusal.toStdString() << g_strErrText.toStdString();
        EXPECT_EQ(members(name).size(), e.members < 0 ? workers : e.members);
        // The work space and its log rows are removed, since the comparison with the first
        // snapshot after the switch would otherwise fail for a statement that rightly worked.
        ASSERT_EQ(ws::intDeleteWorkSpace(name), 0);
        sql("DELETE FROM log_detl");
        break;
      case Want::Refused:
        EXPECT_EQ(r.outcome, Outcome::Refused) << g_strErrText.toStdString();
        EXPECT_TRUE(r.refusal.mid(1).startsWith(u8(e.said))) << r.refusal.toStdString();
        break;
      case Want::Failed:
        EXPECT_EQ(r.outcome, Outcome::Failed) << r.refusal.toStdString();
        EXPECT_FALSE(g_strErrText.isEmpty());
        break;
    }
    if (!digest.isEmpty()) {
      // Checked for all outcomes and in both places a message can end up, before the error text is
      // cleared.
      EXPECT_FALSE(r.refusal.contains(digest));
      EXPECT_FALSE(g_strErrText.contains(digest));
    }
    LIB_DB_ClearError();
    // Nothing of a refused or failed statement stays, and nothing else changed.
    EXPECT_EQ(snapshot(), before);
    expectBothAlive();
  }
  if (pg()) {
    // The lock went with the query's own connection.
    orvelt::db::Rows r;
    // pg_try_advisory_lock does not wait: it answers false while another session holds the key.
    // True for 4242 shows that the session which took the lock in the case above no longer holds
    // it.
    ASSERT_TRUE(other->query(QStringLiteral("SELECT pg_try_advisory_lock(4242)"), r));
    EXPECT_EQ(r.rows.value(0).value(0).toString(), "t");
  }
}

// The time bound ends a query that would run on; Cancel ends it sooner,
// before the bound, and both fill nothing and say so. On SQLite the other
// connection may write while it runs: the query holds no write lock.
TEST_P(Typed, TheTimeBoundEndsAQueryAndCancelEndsItSooner) {
  // PostgreSQL sleeps an hour for a row, far past both bounds used here. SQLite has no pg_sleep,
  // so it gets the recursion whose filter matches nothing.
  const QString endless =
      pg() ? from("marc WHERE pg_sleep(3600) IS NOT NULL")
           : head() +
                 QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                                "SELECT '") +
                 u8("工作区") + QStringLiteral("', marc_rec_no FROM marc, r WHERE r.n < 0");
  const QStringList before = snapshot();
  Host bounded;
  int writes = 0;
  // Called from within create(), so the write below falls in the middle of the running query. The
  // lambda holds references to locals, which is fine because create() returns before they go.
  bounded.atLook = [&] {
    // One write a look from the other connection, and a read of the program's.
    if (!pg() && writes < 5) {
      // Sets the title to itself: a real write that needs SQLite's single write lock, yet leaves
      // the snapshot unchanged. It would fail if the typed query held that lock.
      EXPECT_TRUE(other->execute(QStringLiteral("UPDATE marc SET m_title = m_title WHERE "
                                                "marc_rec_no = '0000000001'")))
          << other->lastError().text.toStdString();
      ++writes;
    }
  };
  ws::WorkSpaceCreated r = create(u8("限时"), endless, &bounded);
  EXPECT_EQ(r.outcome, Outcome::Refused) << g_strErrText.toStdString();
  // Compared whole, with the leading E, unlike the table of cases above, which checks only how a
  // message starts.
  EXPECT_EQ(r.refusal, u8("E") + u8(kTimedOut));
  EXPECT_EQ(bounded.begun, 1);
  EXPECT_EQ(bounded.seconds, 2);
  // The host must be told of the end after a timeout too, or a progress window would stay open.
  EXPECT_EQ(bounded.ended, 1);
  // More than one look shows that the host is asked again and again while the query runs, which is
  // what makes Cancel possible.
  EXPECT_GT(bounded.looks, 1);
  if (!pg()) {
    // One write a look, so five writes also prove at least five looks before the bound.
    EXPECT_EQ(writes, 5);
  }
  EXPECT_EQ(snapshot(), before);
  expectBothAlive();

  // Cancel at the third look, with a bound that Cancel comes well before.
  setSeconds(60);
  Host cancelled;
  // The first two looks let the query go on and the third ends it. With 60 seconds allowed, a
  // wrong cause would show as the timeout message instead of the one for Cancel.
  cancelled.cancelAt = 3;
  r = create(u8("取消"), endless, &cancelled);
  EXPECT_EQ(r.outcome, Outcome::Refused);
  EXPECT_EQ(r.refusal, u8("W查询已取消，未创建工作区。"));
  EXPECT_EQ(cancelled.ended, 1);
  EXPECT_EQ(snapshot(), before);
  expectBothAlive();
  // And the program goes on writing and reading on its own connection.
  ASSERT_EQ(create(u8("之后"), from("marc WHERE marc_rec_no = '0000000005'")).outcome,
            Outcome::Created)
      << g_strErrText.toStdString();
  // A new work space filled right after the Cancel shows that the interruption did not carry over
  // to the next statement.
  EXPECT_EQ(members(u8("之后")), QStringList{no(5)});
}

// More records than a work space may take: refused, nothing loaded into it.
TEST_P(Typed, MoreRecordsThanAWorkSpaceTakesAreRefused) {
  // The recursion adds a row while n <= the limit, so the last n is the limit plus one: a limit of
  // 10 would give 1 to 11. That is the smallest result that must be refused. The numbers are made
  // up and need no rows in marc.
  const QString many =
      head() + QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                              "WHERE n <= %1) SELECT '")
                   .arg(ws::kTypedRecordsMax) +
      u8("工作区") +
      (pg() ? QStringLiteral("', lpad(CAST(n AS text), 10, '0') FROM r")
            : QStringLiteral("', printf('%010d', n) FROM r"));
  // Producing that many rows can take longer than two seconds. The longer bound makes sure that
  // the record limit refuses the statement, not the clock.
  setSeconds(120);
  const QStringList before = snapshot();
  const ws::WorkSpaceCreated r = create(u8("太多"), many);
  EXPECT_EQ(r.outcome, Outcome::Refused) << g_strErrText.toStdString();
  EXPECT_EQ(r.refusal, u8("E查询结果超过%1条，未创建工作区。请缩小查询范围。").arg(ws::kTypedRecordsMax));
  EXPECT_EQ(snapshot(), before);
}

// The creation dialog: the progress window's Cancel ends the query and the
// dialog stays open with its inputs.
TEST_P(Typed, TheProgressWindowsCancelEndsTheQueryAndTheDialogStaysOpen) {
  // Long enough that the click on Cancel, not the bound, ends the query.
  setSeconds(60);
  auto d = std::make_unique<frmWorkSpaceCreate>(main->area);
  d->Form_Load();
  d->show();
  QApplication::processEvents();
  typeText(d->txtBatch, u8("长查询"));
  // Clicks near the left edge at half height, where the option's mark is. The middle of a wide
  // option can lie outside the part that takes clicks.
  QTest::mouseClick(d->optCreateType[2], Qt::LeftButton, {}, QPoint(8, d->optCreateType[2]->height() / 2));
  QTest::mouseClick(d->optSQLType[0], Qt::LeftButton, {}, QPoint(8, d->optSQLType[0]->height() / 2));
  d->txtSQL->setPlainText(
      pg() ? from("marc WHERE pg_sleep(3600) IS NOT NULL")
           : head() +
                 QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                                "SELECT '") +
                 u8("工作区") + QStringLiteral("', marc_rec_no FROM marc, r WHERE r.n < 0"));
  bool sawProgress = false;
  QTimer probe;
  // The click on OK further down does not return until the query has ended, so nothing after it
  // could press Cancel. The timer fires from the event handling that goes on meanwhile.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    // Looks through all widgets, not just the top-level ones, so the window is found even if it
    // sits inside another.
    for (QWidget *top : QApplication::allWidgets()) {
      auto *rate = qobject_cast<frmShowRate *>(top);
      // The timer fires every 100 ms; once the window has been seen, later rounds must not click
      // again.
      if (!rate || !rate->isVisible() || sawProgress) continue;
      sawProgress = true;
      EXPECT_EQ(rate->windowTitle(), u8("正在执行SQL语句，请稍候"));
      QTest::mouseClick(rate->cmdCancel, Qt::LeftButton);
    }
  });
  probe.start(100);
  QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  probe.stop();
  EXPECT_TRUE(sawProgress);
  // The user sees the message without the leading W that the refusal carries. Being the only text
  // shown, it also rules out a second box about a failure.
  EXPECT_EQ(shownTexts(), QStringList{u8("查询已取消，未创建工作区。")});
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(d->cmdOK->isEnabled());
  EXPECT_EQ(d->txtBatch->text(), u8("长查询"));
  EXPECT_TRUE(workSpaceRows().isEmpty());
  expectBothAlive();
}

// A login that may not create roles, owning the catalogue as a library's
// own login does: typed statements are refused, naming the reader role and
// the command, until an administrator runs that command (as the README
// says); then they run within the reader's rules.
class TypedReaderRole : public Typed {};

TEST_P(TypedReaderRole, WithoutItATypedStatementIsRefusedUntilTheAdministratorMakesIt) {
  // The role names derive from the test database's name, because roles are shared by the whole
  // cluster and fixed names could collide.
  const QString dbName = database();
  const QString login = dbName + QStringLiteral("_cat");
  const QString reader = orvelt::suitedb::strReaderRoleName(dbName);
  rolesMade << reader << login;
  // A role outlives the database it was made for. One left from an earlier run would make the
  // first statements work instead of being refused.
  adminRun(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(reader), true);
  // NOCREATEROLE is the point of the test: with this login the program cannot make the reader role
  // itself.
  adminRun(QStringLiteral("CREATE ROLE \"%1\" LOGIN NOSUPERUSER NOCREATEROLE NOCREATEDB").arg(login),
           true);
  // Owning the database and, through the block below, its objects lets the login grant the reader
  // its rights later without an administrator.
  adminRun(QStringLiteral("ALTER DATABASE \"%1\" OWNER TO \"%2\"").arg(dbName, login), true);
  // Every table, view, sequence and function of the catalogue its own.
  adminRun(QStringLiteral(
               "DO $$DECLARE o record; BEGIN "
               "FOR o IN SELECT c.relname, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid "
               "= c.relnamespace WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'S', 'm') "
               "LOOP EXECUTE format('ALTER %s public.%I OWNER TO %I', CASE o.relkind WHEN 'v' THEN "
               "'VIEW' WHEN 'S' THEN 'SEQUENCE' WHEN 'm' THEN 'MATERIALIZED VIEW' ELSE 'TABLE' "
               "END, o.relname, '%1'); END LOOP; "
               "FOR o IN SELECT p.oid::regprocedure AS f, p.prokind FROM pg_proc p JOIN "
               "pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'public' LOOP EXECUTE "
               "format('ALTER %s %s OWNER TO %I', CASE o.prokind WHEN 'p' THEN 'PROCEDURE' ELSE "
               "'FUNCTION' END, o.f, '%1'); END LOOP; "
               "EXECUTE 'ALTER SCHEMA public OWNER TO %1'; END$$")
               .arg(login));
  // The program logs in as that login.
  other.reset();
  // The user name is read when connecting, so the old session has to end before the new name can
  // take effect.
  LIB_DB_Disconnect();
  g_strDbUser = login;
  ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  orvelt::db::Error e;
  other = orvelt::db::Connection::open(g_strDbName, g_strDbUser, g_strDbPassword, &e);
  ASSERT_TRUE(other) << e.text.toStdString();
  // Makes sure the rest really runs as the limited login; under a stronger one the refusals below
  // would prove nothing.
  EXPECT_EQ(cells("SELECT current_user"), QStringList{login});

  const QString ordinary = from("marc WHERE marc_rec_no <= '0000000002'");
  const QString ending = from("marc, pg_stat_activity a WHERE pg_terminate_backend(a.pid)");
  const QString command = orvelt::suitedb::strReaderRoleCommand(reader, login);
  // The text is pinned because a person has to copy it from the message. The test later runs this
  // same string, so it is shown to work as well as to match.
  EXPECT_EQ(command, QStringLiteral("CREATE ROLE \"%1\" NOLOGIN; GRANT \"%1\" TO \"%2\";")
                         .arg(reader, login));
  const QStringList before = snapshot();
  // One statement that would be allowed and one that would not: both must get the message about
  // the missing role, so an ordinary query is not run with the login's own rights instead.
  for (const QString &text : {ordinary, ending}) {
    const ws::WorkSpaceCreated r = create(u8("无角色"), text);
    EXPECT_EQ(r.outcome, Outcome::Refused) << g_strErrText.toStdString();
    EXPECT_EQ(r.refusal, u8("E只读角色“%1”尚未建立，不能执行输入的SQL语句。请数据库管理员执行：%2")
                             .arg(reader, command));
    EXPECT_EQ(snapshot(), before);
    expectBothAlive();
  }

  // The administrator runs the command; the program does the rest itself.
  adminRun(command);
  // The program has not reconnected since the refusals, so the new role must be noticed within the
  // running session.
  ws::WorkSpaceCreated r = create(u8("有角色"), ordinary);
  ASSERT_EQ(r.outcome, Outcome::Created) << r.refusal.toStdString() << g_strErrText.toStdString();
  EXPECT_EQ(members(u8("有角色")), (QStringList{no(1), no(2)}));
  // The same text as before the role existed, now turned down for what it calls and no longer for
  // the missing role.
  r = create(u8("结束会话"), ending);
  EXPECT_EQ(r.outcome, Outcome::Refused);
  EXPECT_TRUE(r.refusal.startsWith(u8("E") + u8(kNotAllowed))) << r.refusal.toStdString();
  r = create(u8("口令"), head() + QStringLiteral("SELECT '") + u8("工作区") +
                             QStringLiteral("', password FROM lib_worker"));
  EXPECT_EQ(r.outcome, Outcome::Refused);
  EXPECT_TRUE(r.refusal.startsWith(u8("E") + u8(kNotAllowed))) << r.refusal.toStdString();
  expectBothAlive();
  // The reader role can do nothing but read: no login, no membership in
  // the program's login.
  orvelt::db::Rows facts;
  // The grant makes the login a member of the reader, so the login can step down to it. The
  // membership must not run the other way, or the reader could take on the login's rights.
  ASSERT_TRUE(other->query(QStringLiteral("SELECT rolcanlogin, pg_has_role('%1', '%2', 'MEMBER') "
                                          "FROM pg_roles WHERE rolname = '%1'")
                               .arg(reader, login),
                           facts));
  EXPECT_EQ(facts.rows.value(0).value(0).toString(), "f");
  EXPECT_EQ(facts.rows.value(0).value(1).toString(), "f");

  // Both sessions of the limited login end here and the program connects again without a user
  // name, so TearDown() does not work as a role it is about to drop.
  other.reset();
  LIB_DB_Disconnect();
  g_strDbUser.clear();
  ASSERT_EQ(LIB_DB_Connect(), 0);
}

// Runs each Typed test once per backend; pg() inside the tests tells which one it is.
INSTANTIATE_TEST_SUITE_P(Backends, Typed, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);
// The reader role is PostgreSQL's.
INSTANTIATE_TEST_SUITE_P(Backends, TypedReaderRole, testing::Values(Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
