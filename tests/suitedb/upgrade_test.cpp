// Upgrading the suite database: a database made by the first version's
// scripts (kept in tests/fixtures/schema1) is brought up to the program's
// version at connection and is then the same as a new one; the steps run
// in one transaction; a database newer than the program is refused and
// left as it is.

#include "common/db.h"
#include "platform/dbconnection.h"
#include "suitedb/creation.h"
#include "suitedb/upgrades.h"
#include "support/testdb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using orvelt::test::Backend;
using orvelt::test::TestDatabase;
namespace sdb = orvelt::suitedb;
namespace db = orvelt::db;

namespace {

std::unique_ptr<db::Connection> open(const QString &dsn) {
  db::Error e;
  auto c = db::Connection::open(dsn, {}, {}, &e);
  EXPECT_TRUE(c) << e.text.toStdString();
  return c;
}

// The scripts of the first version, as the fixture keeps them.
const std::vector<sdb::SqlScript> &firstVersionScripts() {
  static std::vector<QByteArray> names, texts;
  static std::vector<sdb::SqlScript> scripts;
  if (scripts.empty()) {
    const QDir dir(QStringLiteral(ORVELT_FIXTURES "/schema1"));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    names.reserve(files.size());
    texts.reserve(files.size());
    for (const QString &f : files) {
      QFile file(dir.filePath(f));
      EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
      names.push_back(f.toUtf8());
      texts.push_back(file.readAll());
    }
    for (size_t i = 0; i < names.size(); ++i)
      scripts.push_back({names[i].constData(), texts[i].constData()});
  }
  return scripts;
}

QString rowsText(db::Connection &c, const QString &sql) {
  db::Rows r;
  if (!c.query(sql, r)) return "cannot read (" + sql + "): " + c.lastError().text + '\n';
  QStringList rows;
  for (const auto &row : r.rows) {
    QStringList cells;
    for (const QVariant &v : row) cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    rows << cells.join(u'|');
  }
  rows.sort();
  return rows.join(u'\n') + u'\n';
}

// Everything a database holds, in an order of its own: its tables with
// their columns, keys and indexes, its views, and every table's rows (each
// table's as a digest, with its count).
QString everything(const QString &dsn) {
  auto c = open(dsn);
  if (!c) return "cannot open";
  QString out;
  QStringList tables;
  db::Rows r;
  if (c->backend() == db::Backend::SQLite) {
    out += rowsText(*c, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    c->query("SELECT name FROM sqlite_schema WHERE type='table'", r);
  } else {
    out += rowsText(*c,
                    "SELECT table_name, column_name, ordinal_position, data_type, "
                    "character_maximum_length, numeric_precision, numeric_scale, is_nullable, "
                    "column_default FROM information_schema.columns WHERE "
                    "table_schema=current_schema()");
    out += rowsText(*c,
                    "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname=current_schema()");
    out += rowsText(*c,
                    "SELECT conrelid::regclass::text, conname, pg_get_constraintdef(oid) FROM "
                    "pg_constraint WHERE connamespace=current_schema()::regnamespace");
    out += rowsText(*c,
                    "SELECT table_name, view_definition FROM information_schema.views WHERE "
                    "table_schema=current_schema()");
    out += rowsText(*c,
                    "SELECT proname, prosrc FROM pg_proc WHERE "
                    "pronamespace=current_schema()::regnamespace");
    c->query(
        "SELECT table_name FROM information_schema.tables WHERE "
        "table_schema=current_schema() AND table_type='BASE TABLE'",
        r);
  }
  for (const auto &row : r.rows) tables << row[0].toString();
  tables.sort();
  for (const QString &t : tables) {
    const QString rows = rowsText(*c, "SELECT * FROM " + t);
    out += t + ": " + QString::number(rows.count(u'\n')) + ' ' +
           QString::fromLatin1(
               QCryptographicHash::hash(rows.toUtf8(), QCryptographicHash::Sha1).toHex()) +
           '\n';
  }
  return out;
}

testing::AssertionResult same(const QString &got, const QString &want) {
  if (got == want) return testing::AssertionSuccess();
  const QStringList a = got.split(u'\n'), b = want.split(u'\n');
  qsizetype i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return testing::AssertionFailure()
         << "line " << i << ": got \"" << a.value(i).left(200).toStdString() << "\", want \""
         << b.value(i).left(200).toStdString() << '"';
}

int stampedVersion(const QString &dsn) {
  auto c = open(dsn);
  return c ? sdb::intDatabaseSchemaVersion(*c) : -1;
}

}  // namespace

// The built-in steps hold together, and the rules they follow are kept: a
// name carries its version, versions count up by one from 2, and the notes
// file holds no statement.
TEST(UpgradeSteps, NamedAndNumberedInOrder) {
  std::vector<sdb::UpgradeStep> steps;
  QString error;
  ASSERT_TRUE(sdb::upgradeSteps(sdb::upgradeScripts(), &steps, &error)) << error.toStdString();
  EXPECT_EQ(sdb::intSchemaVersion(),
            steps.empty() ? sdb::kFirstSchemaVersion : steps.back().version);

  struct Case {
    std::vector<sdb::SqlScript> scripts;
    bool ok;
    int last;
  };
  const Case cases[] = {
      {{{"0000_README.sql", "-- notes\n"}}, true, 1},
      {{{"0000_README.sql", "-- notes\n"},
        {"0002_a.sql", "CREATE TABLE a (x INTEGER);\n"},
        {"0003_b.sql", "CREATE TABLE b (x INTEGER);\n"}},
       true,
       3},
      {{{"0003_b.sql", "SELECT 1;\n"}}, false, 0},                                 // 2 missing
      {{{"0002_a.sql", "SELECT 1;\n"}, {"0002_b.sql", "SELECT 1;\n"}}, false, 0},  // twice
      {{{"0001_a.sql", "SELECT 1;\n"}}, false, 0},       // the scripts' own version
      {{{"2_a.sql", "SELECT 1;\n"}}, false, 0},          // not four digits
      {{{"0000_README.sql", "SELECT 1;\n"}}, false, 0},  // notes with a statement
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scripts.back().name);
    const bool ok = sdb::upgradeSteps(c.scripts, &steps, &error);
    EXPECT_EQ(ok, c.ok) << error.toStdString();
    if (ok) {
      EXPECT_EQ(steps.empty() ? 1 : steps.back().version, c.last);
    }
  }
}

class Upgrade : public testing::TestWithParam<Backend> {};

// A database of the first version, made by the fixture's scripts and never
// stamped, is brought up at connection and then holds what a new database
// holds, row for row.
TEST_P(Upgrade, AFirstVersionDatabaseBecomesANewOne) {
  const QString old = orvelt::test::emptyDatabaseDsn(GetParam());
  ASSERT_FALSE(old.isEmpty());
  {
    auto c = open(old);
    ASSERT_TRUE(c);
    db::Error e;
    ASSERT_TRUE(c->begin());
    ASSERT_TRUE(sdb::runCreationScripts(*c, firstVersionScripts(), true, &e))
        << e.text.toStdString();
    ASSERT_TRUE(c->commit()) << c->lastError().text.toStdString();
  }
  TestDatabase fresh(GetParam());
  ASSERT_TRUE(fresh.ok());
  const QString want = everything(fresh.dsn());
  LIB_DB_Disconnect();

  g_strDbName = old;
  ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  LIB_DB_Disconnect();
  EXPECT_EQ(stampedVersion(old), sdb::intSchemaVersion());
  EXPECT_TRUE(same(everything(old), want))
      << "a schema change made in src/suitedb/sql, not as a step of src/suitedb/upgrades?";
}

// Work spaces of a first-version database come through the upgrade that
// makes their table anew (SQLite) or widens its remark (PostgreSQL), key
// included; the remark then takes 255 characters.
TEST_P(Upgrade, WorkSpacesKeepTheirRowsAndTakeTheWiderRemark) {
  const QString old = orvelt::test::emptyDatabaseDsn(GetParam());
  ASSERT_FALSE(old.isEmpty());
  {
    auto c = open(old);
    ASSERT_TRUE(c);
    db::Error e;
    ASSERT_TRUE(c->begin());
    ASSERT_TRUE(sdb::runCreationScripts(*c, firstVersionScripts(), true, &e))
        << e.text.toStdString();
    ASSERT_TRUE(c->execute(QString::fromUtf8(
        "INSERT INTO workspace (cata_no, resp_wkr, create_date, remark, share_flag) VALUES "
        "('W1', '0001', '2024-01-02', '旧说明', '1'), ('W2', '0002', '2024-01-03', NULL, '0')")));
    ASSERT_TRUE(c->commit()) << c->lastError().text.toStdString();
  }
  g_strDbName = old;
  ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  LIB_DB_Disconnect();
  auto c = open(old);
  ASSERT_TRUE(c);
  EXPECT_EQ(rowsText(*c,
                     "SELECT cata_no, resp_wkr, create_date, remark, share_flag FROM "
                     "workspace"),
            QString::fromUtf8("W1|0001|2024-01-02|旧说明|1\nW2|0002|2024-01-03|<null>|0\n"));
  EXPECT_EQ(c->declaredSize("workspace", "remark"), 255);
  EXPECT_TRUE(c->execute("UPDATE workspace SET remark = '" + QString(255, u'x') + "'"))
      << c->lastError().text.toStdString();
  EXPECT_FALSE(c->execute("INSERT INTO workspace (cata_no) VALUES ('W1')"));
  EXPECT_TRUE(c->lastError().text.contains("PK_WORKSPACE")) << c->lastError().text.toStdString();
}

// Parameter 13 names the default classification scheme by its id; the
// first databases held a scheme's name there. The upgrade makes a name its
// scheme's id and leaves an id as the site set it.
TEST_P(Upgrade, TheDefaultSchemeIsNamedByItsId) {
  for (const auto &[before, after] : {std::pair<const char *, const char *>{"杜威法", "4"},
                                      {"2", "2"}}) {
    SCOPED_TRACE(before);
    const QString old = orvelt::test::emptyDatabaseDsn(GetParam());
    ASSERT_FALSE(old.isEmpty());
    {
      auto c = open(old);
      ASSERT_TRUE(c);
      db::Error e;
      ASSERT_TRUE(c->begin());
      ASSERT_TRUE(sdb::runCreationScripts(*c, firstVersionScripts(), true, &e))
          << e.text.toStdString();
      ASSERT_TRUE(c->execute(
          QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '%1' WHERE sys_para_code = '13'")
              .arg(QString::fromUtf8(before))));
      ASSERT_TRUE(c->commit()) << c->lastError().text.toStdString();
    }
    g_strDbName = old;
    ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    LIB_DB_Disconnect();
    auto c = open(old);
    ASSERT_TRUE(c);
    EXPECT_EQ(rowsText(*c, "SELECT sys_para_value FROM sys_comm_para WHERE sys_para_code = '13'"),
              QString::fromUtf8(after) + u'\n');
  }
}

// The steps run in one transaction: a step that fails leaves the database
// as it was, at its old version; once they all run the version is
// stamped, and connecting again runs none of them twice.
TEST_P(Upgrade, StepsRunTogetherOrNotAtAll) {
  TestDatabase d(GetParam());
  ASSERT_TRUE(d.ok());
  db::Connection &c = *LIB_DB_Connection();
  const int base = sdb::intSchemaVersion();
  auto step = [&](int ahead, const char *sql) {
    return sdb::UpgradeStep{base + ahead, QStringLiteral("%1_test.sql").arg(base + ahead),
                            QString::fromUtf8(sql)};
  };
  std::vector<sdb::UpgradeStep> steps = {
      step(1, "CREATE TABLE up_a (x VARCHAR(10));\nINSERT INTO up_a VALUES ('a');\n"),
      step(2, "ALTER TABLE up_a ADD COLUMN y VARCHAR(${MARC_PIECE_LEN});\n"),
  };
  db::Error e;
  EXPECT_FALSE(sdb::upgradeDatabase(c, steps, &e));
  EXPECT_TRUE(e.text.contains(steps[1].name)) << e.text.toStdString();
  EXPECT_FALSE(c.inTransaction());
  EXPECT_FALSE(c.tableExists("up_a"));
  EXPECT_EQ(sdb::intDatabaseSchemaVersion(c), base);

  steps[1] = step(2, "ALTER TABLE up_a ADD COLUMN y VARCHAR(20);\nRUN noSuchStep;\n");
  EXPECT_FALSE(sdb::upgradeDatabase(c, steps, &e));
  EXPECT_TRUE(e.text.contains("noSuchStep")) << e.text.toStdString();
  EXPECT_FALSE(c.tableExists("up_a"));

  steps[1] = step(2,
                  "ALTER TABLE up_a ADD COLUMN y VARCHAR(20);\n"
                  "UPDATE up_a SET y = 'b';\n");
  ASSERT_TRUE(sdb::upgradeDatabase(c, steps, &e)) << e.text.toStdString();
  EXPECT_EQ(sdb::intDatabaseSchemaVersion(c), base + 2);
  EXPECT_EQ(rowsText(c, "SELECT x, y FROM up_a"), "a|b\n");
  // Run again: nothing to do, nothing done twice.
  ASSERT_TRUE(sdb::upgradeDatabase(c, steps, &e)) << e.text.toStdString();
  EXPECT_EQ(rowsText(c, "SELECT x, y FROM up_a"), "a|b\n");
  // Only the steps past the stamped version run.
  steps.push_back(step(3, "INSERT INTO up_a VALUES ('c', 'd');\n"));
  ASSERT_TRUE(sdb::upgradeDatabase(c, steps, &e)) << e.text.toStdString();
  EXPECT_EQ(rowsText(c, "SELECT x, y FROM up_a"), "a|b\nc|d\n");
  EXPECT_EQ(sdb::intDatabaseSchemaVersion(c), base + 3);
}

// A database stamped with a version past the program's was upgraded by a
// newer program: it is refused at connection with its message, and left
// as it is.
TEST_P(Upgrade, ANewerDatabaseIsRefusedAndLeftAsItIs) {
  TestDatabase d(GetParam());
  ASSERT_TRUE(d.ok());
  const int newer = sdb::intSchemaVersion() + 5;
  ASSERT_EQ(LIB_DB_Execute("DELETE FROM suite_info WHERE info_key='schema_version'"), 0);
  ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO suite_info (info_key, info_value) VALUES "
                                          "('schema_version', '%1')")
                               .arg(newer)),
            0);
  LIB_DB_Disconnect();
  const QString before = everything(d.dsn());

  EXPECT_EQ(LIB_DB_Connect(), -1);
  EXPECT_EQ(g_intErrKind, ErrConnect);
  EXPECT_EQ(g_lngErrNo, sdb::kNewerSchemaErrNo);
  EXPECT_EQ(g_strErrText, sdb::strNewerSchemaMessage(newer, sdb::intSchemaVersion()));
  EXPECT_EQ(LIB_DB_Connection(), nullptr);
  EXPECT_TRUE(same(everything(d.dsn()), before));
}

INSTANTIATE_TEST_SUITE_P(Backends, Upgrade, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);
