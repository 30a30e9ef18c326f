#pragma once

#include "platform/dbconnection.h"

namespace orvelt::suitedb {

// The copy columns the call-number browser reads (rec_flag_upt_date,
// resp_wkr, chk_batch_no, move_batch), added to indi_acct where its
// script has not made them yet. False with the reason in lastError().
bool callNoSchemaStep(db::Connection &connection);

}  // namespace orvelt::suitedb
