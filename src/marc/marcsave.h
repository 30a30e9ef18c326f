#pragma once
// Saving records into the three record stores: the head row with its
// summary columns through the stored procedures, the ISO 2709 text as data
// rows, then the index rows.

#include "marc/marcrecord.h"

#include <QString>
#include <QStringList>

// A data-row piece holds at most this many GBK bytes.
inline constexpr int MarcPieceBytes = 2000;

// Mode 0: update or insert in a transaction of its own (a new record is
// numbered first); mode 1: insert with the caller's number inside the
// caller's transaction; mode 2: update inside the caller's transaction.
// 0 on success, -1 on failure (reported). The record keeps the head members,
// record length, number and 001 the save set, also when it fails.
int intSaveMarc(typMarcRecord &record, int intMode, int intYearGiven = 0,
                const QString &strPubYear = QString());

// intSaveMarc mode 1 (or 2) whose writes wait for the caller's commit, for
// an import that stores a record and rows of its own in one transaction, or
// a job that rewrites records one transaction each: where writes can wait
// (LIB_DB_DeferWrites, PostgreSQL) the record's rows (for mode 2 also the
// delete of its old rows and its head) are queued and left waiting,
// *waiting true, so that the caller's writes and its
// DbTransaction::commitDeferred go with them in one round trip. When that
// commit gives 0 (a write failed, none stored), the caller drops the writes
// (LIB_DB_DropDeferred) and saves again with intSaveMarc in the same mode,
// which meets and reports the failure. Where nothing can wait it is
// intSaveMarc, *waiting false.
int intSaveMarcWaiting(typMarcRecord &record, bool *waiting, int intMode = 1);

// The next record number of kind 0, 1 or 2, digits without leading zeros, or
// "" when it could not be drawn (reported). Runs in a transaction of its
// own: draw before beginning yours.
QString GetNewMarcNo(int intKind);

// Sets strLangCode and strCountryCode from the record's fields or the
// defaults of its format.
void subFillLangCountry(typMarcRecord &record);

// The stored text of the record: leader (record length rewritten into the
// record), directory rebuilt from arrDir, 0x1E, strData, blanks at the very
// end removed.
QString strMarcStoreText(typMarcRecord &record);

// The text cut into pieces of at most MarcPieceBytes GBK bytes, each ending
// before a run of blanks when it can; joined, they give the text back.
QStringList arrCutMarcPieces(const QString &text);
