#include "suitedb/creationhooks.h"

#include "suitedb/callnoschema.h"
#include "suitedb/pinyinload.h"
#include "suitedb/searchschema.h"

namespace orvelt::suitedb {

bool runCreationHooks(db::Connection &connection) {
  // One line per step, in the order they run; each returns false on failure:
  //   if (!loadSomething(connection)) return false;
  if (!loadPinyinTableStep(connection)) return false;
  if (!searchSchemaStep(connection)) return false;
  if (!callNoSchemaStep(connection)) return false;
  return true;
}

}  // namespace orvelt::suitedb
