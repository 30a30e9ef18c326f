/*
 * Delegates the making of cont_tmp, with its single column, to the connection's
 * createTransactionTable.
 */
#include "suitedb/session.h"

namespace orvelt::suitedb {

bool prepareSession(db::Connection &connection) {
  return connection.createTransactionTable(QStringLiteral("cont_tmp"),
                                           QStringLiteral("text VARCHAR(4000)"));
}

}  // namespace orvelt::suitedb
