/*
 * Brackets a one-row query with saving and restoring the shared database state.
 */
#include "common/keepalive.h"

#include "common/db.h"

int intKeepAliveQuery() {
  const DbSharedState saved = saveDbSharedState();
  typSelectResult own;
  const int result = LIB_DB_Select(QStringLiteral(" SELECT 1 from dual "), own);
  restoreDbSharedState(saved);
  return result;
}
