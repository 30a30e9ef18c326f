// The publisher procedures: a row of press written whole from its 14
// columns, and changed through the code and name it had.

#include "suitedb/procedures.h"
#include "suitedb/procedures_p.h"

#include <QStringList>

namespace orvelt::suitedb {
namespace {

using db::Connection;
using detail::requireArgs;
using detail::text;

// The columns in the order of the arguments of insert_press and of the
// first 14 of update01_press.
const char *const kPressColumns[] = {
    "press_code", "press_name",   "press_address", "press_postcode", "press_tele",
    "press_fax",  "press_ftp",    "url",           "press_email",    "cont_address",
    "reg_date",   "country_code", "area_code",     "remark"};
// Both loops index kPressColumns up to this count, so it must equal the array's length; it also
// fixes where update01_press finds the old key, at a[14] and a[15].
constexpr int kPressColumnCount = 14;

// Column, placeholder and value are appended in the same pass, so the three lists stay in step:
// a[0] goes to press_code through placeholder 1.
bool insertPress(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("insert_press"), a, kPressColumnCount)) return false;
  QStringList cols, marks;
  QVector<QVariant> v;
  for (int i = 0; i < kPressColumnCount; ++i) {
    cols << QLatin1String(kPressColumns[i]);
    marks << c.placeholder(i + 1);
    v << text(a[i]);
  }
  return c.execute(QStringLiteral("INSERT INTO press (%1) VALUES (%2)")
                       .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                   v);
}

// Takes 16 arguments: the 14 new column values, then the code and name the row has now. The
// assignments are plain, with no coalesce, so a NULL or empty argument clears its column.
bool update01Press(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("update01_press"), a, kPressColumnCount + 2)) return false;
  QStringList sets;
  QVector<QVariant> v;
  for (int i = 0; i < kPressColumnCount; ++i) {
    sets << QStringLiteral("%1 = %2").arg(QLatin1String(kPressColumns[i]), c.placeholder(i + 1));
    v << text(a[i]);
  }
  // Bound last, as placeholders 15 and 16. An empty old code or name becomes NULL here, which
  // equals nothing in SQL, so no row matches.
  v << text(a[kPressColumnCount]) << text(a[kPressColumnCount + 1]);
  qint64 changed = 0;
  if (!c.execute(QStringLiteral("UPDATE press SET %1 WHERE press_code = %2 AND press_name = %3")
                     .arg(sets.join(QStringLiteral(", ")), c.placeholder(kPressColumnCount + 1),
                          c.placeholder(kPressColumnCount + 2)),
                 v, &changed))
    return false;
  // An UPDATE that matches no row still succeeds, so the count decides.
  if (changed > 0) return true;
  c.setError(1403, QStringLiteral("ORA-01403: no data found\n(no publisher %1 %2)")
                       .arg(a[kPressColumnCount].toString(), a[kPressColumnCount + 1].toString()));
  return false;
}

}  // namespace

detail::ProcedureTable detail::pressProcedures() {
  return {
      {QStringLiteral("insert_press"), {insertPress}},
      {QStringLiteral("update01_press"), {update01Press}},
  };
}

}  // namespace orvelt::suitedb
