#pragma once

#include "platform/dbconnection.h"

namespace orvelt::suitedb {

// The steps of database creation that are not plain SQL, run after the
// scripts inside the same transaction. False stops the creation; the step
// leaves its reason in connection.lastError().
bool runCreationHooks(db::Connection &connection);

}  // namespace orvelt::suitedb
