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
  return true;
}

}  // namespace orvelt::suitedb
