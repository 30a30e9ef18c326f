#pragma once
// What the book search needs of tables that other scripts own: columns and
// indexes added after all scripts have run, whatever their order.

#include "platform/dbconnection.h"

namespace orvelt::suitedb {

// Adds indi_acct.move_batch when the copy table has none, indexes it, and
// gives call_no_lst a pattern index on PostgreSQL when that table exists.
// On SQLite it gives the planner the figures of a grown catalogue for the
// tables a search joins.
// False with the reason in connection.lastError().
bool searchSchemaStep(db::Connection &connection);

}  // namespace orvelt::suitedb
