// The history reports of the grid report: a detail row written alone, and
// many detail rows of one report in few statements.

#include "suitedb/procedures.h"
#include "suitedb/procedures_p.h"

namespace orvelt::suitedb {
namespace {

using db::Connection;
using detail::requireArgs;
using detail::text;

const QString kDetl = QStringLiteral("insert_stat_result_detl");

// The detail number as a whole number, as the procedure's argument type
// takes it; anything else fails as Oracle's conversion does.
bool detailNumber(Connection &c, const QVariant &v, qint64 *n) {
  bool ok = false;
  *n = v.toString().trimmed().toLongLong(&ok);
  if (!v.isNull() && ok) return true;
  c.setError(1722, QStringLiteral("ORA-01722: invalid number\n(detail number \"%1\" of %2)")
                       .arg(v.toString(), kDetl.toUpper()));
  return false;
}

// insert_stat_result_detl (result_no, detl_no, detl_text).
bool insertStatResultDetl(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, kDetl, a, 3)) return false;
  qint64 n = 0;
  if (!detailNumber(c, a[1], &n)) return false;
  return c.execute(
      QStringLiteral("INSERT INTO stat_result_detl (result_no, detl_no, detl_text) VALUES (%1, %2, "
                     "%3)")
          .arg(c.placeholder(1), c.placeholder(2), c.placeholder(3)),
      {text(a[0]), n, text(a[2])});
}

// Many calls in statements of up to 250 rows (750 bound values, well inside
// either backend's limit); any row refused leaves none of them written.
bool insertStatResultDetlRows(Connection &c, const QVector<QVector<QVariant>> &rows) {
  constexpr qsizetype chunk = 250;
  QVector<QVector<QVariant>> checked;
  checked.reserve(rows.size());
  for (const auto &row : rows) {
    if (!requireArgs(c, kDetl, row, 3)) return false;
    qint64 n = 0;
    if (!detailNumber(c, row[1], &n)) return false;
    checked.push_back({text(row[0]), n, text(row[2])});
  }
  auto insert = [&](qsizetype from, qsizetype to) {
    QString sql = QStringLiteral("INSERT INTO stat_result_detl (result_no, detl_no, detl_text) VALUES ");
    QVector<QVariant> values;
    values.reserve((to - from) * 3);
    for (qsizetype i = from; i < to; ++i) {
      const int p = int(3 * (i - from));
      if (i > from) sql += u',';
      sql += QStringLiteral("(%1, %2, %3)")
                 .arg(c.placeholder(p + 1), c.placeholder(p + 2), c.placeholder(p + 3));
      values << checked[i];
    }
    return c.execute(sql, values);
  };
  if (checked.size() <= chunk) return checked.isEmpty() || insert(0, checked.size());
  return c.atomic([&] {
    for (qsizetype from = 0; from < checked.size(); from += chunk)
      if (!insert(from, qMin(checked.size(), from + chunk))) return false;
    return true;
  });
}

}  // namespace

detail::ProcedureTable detail::reportProcedures() {
  return {
      {kDetl, {insertStatResultDetl}},
  };
}

QHash<QString, detail::RowsProcedure> detail::reportRowsProcedures() {
  return {
      {kDetl, insertStatResultDetlRows},
  };
}

}  // namespace orvelt::suitedb
