// The authority-link procedures (marc_au).

#include "suitedb/procedures.h"
#include "suitedb/procedures_p.h"

namespace orvelt::suitedb {
namespace {

using db::Connection;
using detail::requireArgs;
using detail::text;

QString p(Connection &c, int i) {
  return c.placeholder(i);
}

// Removes every link of a bibliographic record: delete01_marc_au (marc_rec_no).
bool delete01MarcAu(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("delete01_marc_au"), a, 1)) return false;
  return detail::deleteRecordLinks(c, a[0], false);
}

// Links an authority record to a bibliographic record: insert_marc_au
// (au_marc_rec_no, marc_rec_no, field). The link gets the next serial, so
// the record's links read back in the order they were written. A pair
// already linked stays as it is, whatever its field: a record links one
// authority record once.
bool insertMarcAu(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("insert_marc_au"), a, 3)) return false;
  return c.execute(
      QStringLiteral("INSERT INTO marc_au (marc_rec_no, au_marc_rec_no, field, link_serial) "
                     "SELECT %1, %2, %3, (SELECT coalesce(max(link_serial), 0) + 1 FROM marc_au) "
                     "FROM dual WHERE NOT EXISTS (SELECT 1 FROM marc_au WHERE marc_rec_no = %4 "
                     "AND au_marc_rec_no = %5)")
          .arg(p(c, 1), p(c, 2), p(c, 3), p(c, 4), p(c, 5)),
      {text(a[1]), text(a[0]), text(a[2]), text(a[1]), text(a[0])});
}

}  // namespace

namespace detail {

bool deleteRecordLinks(Connection &c, const QVariant &recordNo, bool authority) {
  return c.execute(
      QStringLiteral("DELETE FROM marc_au WHERE %1 = %2")
          .arg(authority ? QStringLiteral("au_marc_rec_no") : QStringLiteral("marc_rec_no"),
               p(c, 1)),
      {text(recordNo)});
}

ProcedureTable marcAuProcedures() {
  return {
      {QStringLiteral("delete01_marc_au"), {delete01MarcAu}},
      {QStringLiteral("insert_marc_au"), {insertMarcAu}},
  };
}

}  // namespace detail
}  // namespace orvelt::suitedb
