#include "suitedb/searchschema.h"

namespace orvelt::suitedb {
namespace {

bool hasColumn(db::Connection &c, const QString &table, const QString &column, bool *has) {
  db::Rows r;
  if (!c.query(QStringLiteral("SELECT count(*) FROM user_tab_columns WHERE table_name=%1 AND "
                              "column_name=%2")
                   .arg(c.placeholder(1), c.placeholder(2)),
               r, {table.toUpper(), column.toUpper()}))
    return false;
  *has = !r.rows.isEmpty() && r.rows[0][0].toInt() > 0;
  return true;
}

// SQLite plans without statistics until someone runs ANALYZE, and then
// takes a prefix range on the key index as narrower than a record-number
// look-up: the second alias of a two-row search reads its whole key range
// for every row of the first. These figures give the planner the shape of a
// grown catalogue instead (rows, then rows per key prefix), by table and
// the columns of the index; ANALYZE replaces them with real ones. A
// record's index rows are many, but skipping through them record by record
// would read a whole group one seek at a time: no skip-scan.
struct Hint {
  const char *table;
  const char *columns;
  const char *stat;
};
constexpr Hint kHints[] = {
    {"marc", "marc_rec_no", "1000000 1"},
    {"asord_marc", "asord_marc_rec_no", "1000000 1"},
    {"au_marc", "au_marc_rec_no", "1000000 1"},
    {"marc_idx", "marc_rec_no,marc_idx_grp,marc_data_code,marc_idx_cont",
     "1000000 30 3 2 1 noskipscan"},
    {"marc_idx", "marc_idx_grp,marc_idx_cont,marc_rec_no", "1000000 40000 2 1"},
    {"asord_marc_idx", "asord_marc_rec_no,marc_idx_grp,marc_data_code,marc_idx_cont",
     "1000000 30 3 2 1 noskipscan"},
    {"asord_marc_idx", "marc_idx_grp,marc_idx_cont,asord_marc_rec_no", "1000000 40000 2 1"},
    {"au_marc_idx", "au_marc_rec_no,marc_idx_grp,marc_data_code,marc_idx_cont",
     "1000000 30 3 2 1 noskipscan"},
    {"au_marc_idx", "marc_idx_grp,marc_idx_cont,au_marc_rec_no", "1000000 40000 2 1"},
    {"indi_acct", "prop_no", "1000000 1"},
    {"indi_acct", "bar_code", "1000000 1"},
    {"indi_acct", "marc_rec_no", "1000000 2"},
    {"indi_acct", "call_no", "1000000 2"},
    {"indi_acct", "dis_location", "1000000 20000"},
    {"indi_acct", "move_batch", "1000000 200"},
    {"call_no_lst", "call_no", "1000000 1"},
    {"call_no_lst", "marc_rec_no", "1000000 2"},
    {"workspace_detl", "cata_no", "1000000 1000"},
    {"workspace_detl", "marc_rec_no", "1000000 2"},
};

bool plannerHints(db::Connection &c) {
  db::Rows indexes;
  if (!c.execute(QStringLiteral("ANALYZE sqlite_schema")) ||
      !c.query(QStringLiteral("SELECT m.tbl_name, m.name, (SELECT group_concat(name, ',') FROM "
                              "(SELECT name FROM pragma_index_info(m.name) ORDER BY seqno)) "
                              "FROM sqlite_schema m WHERE m.type = 'index' ORDER BY m.name"),
               indexes))
    return false;
  for (const auto &row : indexes.rows) {
    for (const Hint &h : kHints) {
      if (row[0].toString() != QLatin1String(h.table) ||
          row[2].toString() != QLatin1String(h.columns))
        continue;
      if (!c.execute(QStringLiteral("INSERT INTO sqlite_stat1(tbl, idx, stat) VALUES (%1, %2, %3)")
                         .arg(c.placeholder(1), c.placeholder(2), c.placeholder(3)),
                     {row[0], row[1], QString::fromLatin1(h.stat)}))
        return false;
    }
  }
  // Read again now, for the connection that made the database.
  return c.execute(QStringLiteral("ANALYZE sqlite_schema"));
}

}  // namespace

bool searchSchemaStep(db::Connection &c) {
  bool has = false;
  if (!hasColumn(c, QStringLiteral("indi_acct"), QStringLiteral("move_batch"), &has)) return false;
  if (!has && !c.execute(QStringLiteral("ALTER TABLE indi_acct ADD COLUMN move_batch VARCHAR(40)")))
    return false;
  if (!c.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS indi_acct_move_batch_idx ON indi_acct "
                                "(move_batch)")))
    return false;
  // Prefix LIKE on call numbers under a collation other than C.
  if (c.backend() == db::Backend::PostgreSQL && c.tableExists(QStringLiteral("call_no_lst")) &&
      !c.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS call_no_lst_call_pat_idx ON "
                                "call_no_lst (call_no varchar_pattern_ops)")))
    return false;
  return c.backend() != db::Backend::SQLite || plannerHints(c);
}

}  // namespace orvelt::suitedb
