#pragma once
// The central error reporter and the daily log file.

#include <QDateTime>
#include <QString>

#include <functional>

struct DbSharedState;  // common/db.h

// Turns the last-error record into a message (and the reconnect dialogue
// after a lost connection), writes the failure and, for a failed statement,
// the statement to the daily log, then clears the record. Shows and logs
// nothing when the record is empty. Returns 0.
int LIB_ReportError();

// The failure the reporter last turned into messages, as the last-error
// record and shared statement held it before the report cleared them, for
// a caller that logs the reason of a failure its callee reported. Taking it
// forgets it.
DbSharedState takeReportedFailure();

// Appends "yyyy-mm-dd hh:mm:ss;" + text + CR LF in GBK to
// <LOG folder>/yyyy-mm-dd_Log.log; mode 1 starts the file afresh. The source
// names the caller and is not written. 0, or -1 with last-error kind 1007.
// The database password never reaches the file: it is masked in the text.
int LIB_WriteLogFile(const QString &source, const QString &text, int mode = 0);

namespace orvelt {
// The local clock of the daily log; tests set their own, null restores it.
void setLogClock(std::function<QDateTime()> clock);
}  // namespace orvelt
