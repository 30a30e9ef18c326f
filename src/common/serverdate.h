#pragma once
// The server's date and time.

#include <QString>

// "yyyy-mm-ddhh:mm:ss" as the stored procedure SYS_GetServerDate gives it;
// on a failure reports it and returns "".
QString LIB_ORA_GetServerDate();

// The server's date, "yyyy-mm-dd", for work that dates many records in a
// run (saves, records built from order rows). A read costs a round trip,
// as much as the rest of a save; the server's clock read once and carried
// on by this machine's steady clock gives the same date, so a run asks
// again only every few seconds, and on another connection. "" when the read
// failed (reported).
QString strServerDateSteady();
