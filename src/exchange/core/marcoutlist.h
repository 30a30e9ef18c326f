#pragma once
// What the bibliographic data export window computes without widgets: its
// quick search (one path, a prefix, at most 20 hits), a listed record's
// price and the copies a new row of the export list inherits.

#include <QString>
#include <QVector>

#include "marc/marcrecord.h"

namespace orvelt::exchange {

// More hits than this are refused.
inline constexpr int kMarcOutHitLimit = 20;

struct MarcOutHit {
  QString marcNo, title, author, publisher, year, isbn;
};

struct MarcOutSearch {
  enum Outcome {
    NothingRun,  // no path, or nothing left of the text
    Failed,      // the statement failed: the last-error record holds it (not reported)
    TooMany,     // more than kMarcOutHitLimit hits
    Found,       // hits holds what was found, perhaps nothing
  };
  Outcome outcome = NothingRun;
  QVector<MarcOutHit> hits;
};

// The quick search of the path's code for the typed text: the record
// numbers by the path (call numbers, accession numbers, barcodes or the
// index group), then their summary columns, in the order the database
// gives them.
MarcOutSearch marcOutQuickSearch(const QString &code, const QString &typed);

// The price of a record: its first 010$d for a CNMARC record ("C"), its
// first 020$c otherwise; "" when there is none.
QString strMarcOutPrice(const typMarcRecord &record);

// The copies of a new row: 1 for the first row; otherwise the leading
// number of the last row's copies, rounded half to even, and 1 when that
// is below 1 (empty, "0", not a number).
int intInheritedCopies(bool firstRow, const QString &lastCopies);

}  // namespace orvelt::exchange
