#pragma once
// Whether a commit whose answer was lost stood. A job writes a fresh mark
// into each transaction it commits (one row of commit_mark a running
// program); when the commit fails with the connection lost, the server may
// have committed before the answer was cut, and only the mark, read once
// connected again, tells which.
//
//   const QString mark = strWriteCommitMark();   // inside the transaction
//   if (tx.commit() != 0 && blnDbCommitOutcomeUnknown()) {
//     LIB_ReportError();                           // offers to reconnect
//     switch (intCommitMarkStood(mark)) { ... }
//   }

#include <QString>

#include "common/dbtransaction.h"

// Writes a new mark of this program into the open transaction (the
// statement may wait for the commit, LIB_DB_DeferWrites) and returns it;
// "" when it could not be written (the last-error record says why).
QString strWriteCommitMark();

// After a failed commit of the mark's transaction: 1 when it stood, 0 when
// it did not, -1 when that cannot be told now (not connected; the
// last-error record is cleared).
int intCommitMarkStood(const QString &mark);

// Takes this program's mark row away once a job is done; quietly.
void subDropCommitMark();

// After a failed commit: true when the connection was lost with it, so
// that the server may have committed before its answer was lost; false
// when the database answered that it did not commit.
bool blnDbCommitOutcomeUnknown();

// After DbTransaction::commitDeferred() gave 0 (the waiting writes and the
// commit did not go through): when the connection was lost on the way, so
// that the commit may have reached the server all the same, ends the
// transaction, keeps the lost connection in the last-error record and
// gives -1, as for a commit that failed (then ask the mark); else 0, and
// the caller writes again one by one.
int intEndDeferredCommitLost(DbTransaction &tx);
