#pragma once
// The server's date and time.

#include <QString>

// "yyyy-mm-ddhh:mm:ss" as the stored procedure SYS_GetServerDate gives it;
// on a failure reports it and returns "".
QString LIB_ORA_GetServerDate();
