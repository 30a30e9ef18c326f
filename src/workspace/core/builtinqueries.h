#pragma once
// The eight built-in queries of the creation dialog, which collect the
// records that need a cataloguer's attention: wrong call numbers of the two
// schemes, records without any copy, call number, order, acceptance,
// serials-order or exchange row, duplicate ISBN keys (with or without the
// records not yet catalogued), Hong Kong, Macao and Taiwan ISBNs, and
// records not uploaded to CALIS (all of them, or this year's).
//
// Each is one INSERT ... SELECT DISTINCT into the work space, inside the
// caller's transaction, every value bound.

#include <QString>
#include <QStringList>

namespace orvelt::workspace {

inline constexpr int kBuiltInQueryCount = 8;

// The list texts, in entry order.
const QStringList &builtInQueryTexts();

// The cls_id of the last row of the scheme table with that name, or "".
QString strClsSchemeIdByName(const QString &name);

// Inside the caller's transaction: the members of the entry added. 0 with
// *added (none for no entry, -1); 1 refused (*refusal, "E...": entries 0
// and 1 without their scheme, or an entry past the last), nothing run; -1
// the database failed (the last-error record says why).
int intFillByBuiltInQuery(const QString &cataNo, int entry, qint64 *added, QString *refusal);

}  // namespace orvelt::workspace
