#pragma once
// Unsaved records outlive the session that edited them: while a record
// window holds edits it has not stored, a recovery file in the program
// home's RECOVERY folder holds them (written whole through QSaveFile a
// moment after each change); the file goes when the record is saved or its
// edits are given up. A session that ends before (the signal to end, the
// desktop's log-out, a lost display, a crash) leaves the files behind, and
// the next start offers them in record windows of their own.
//
// A file is named by the writing process and its session, so that a
// program running on the same home keeps its own files and a new session
// of this process offers those of the one before.

#include <QString>

class QWidget;

namespace orvelt::recordwindow {

QString strRecoveryFolder();

// Starts the session of a program run: from now on its windows keep their
// files, and the files of earlier sessions may be offered.
void subBeginRecoverySession();

// Writes the recovery file of every record window with unsaved edits now,
// and keeps every file for the next start: nothing this session does after
// removes them. The number of records kept.
int intKeepRecoveriesForNextStart();

// Offers, once, the records earlier sessions left
// (their process gone): taken, each opens in a record window in the
// editor, marked unsaved, its file kept until it is saved or given up;
// given up, the files go. The number of windows opened.
int intOfferRecoveries(QWidget *parent);

}  // namespace orvelt::recordwindow
