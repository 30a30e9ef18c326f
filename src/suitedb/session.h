#pragma once
// What every connection to the suite database gets for itself.

#include "platform/dbconnection.h"

namespace orvelt::suitedb {

// Makes the connection's own tables: the value list cont_tmp (one text
// column), whose rows belong to the transaction that wrote them and are gone
// when it ends, and which another connection never sees. False with the
// reason in connection.lastError().
bool prepareSession(db::Connection &connection);

}  // namespace orvelt::suitedb
