#pragma once
// What the accession detail report asks of the database, without widgets:
// the condition of the window's choices (every value bound; its literal
// text is the window's m_strCond), the call-number ranges, the totals, the
// list by record (one row per accession group, with the ranges of its
// accession numbers and barcodes) and the list by copy, the batch list,
// the record numbers to open, and the grouping of the rows with subtotal
// rows.

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "common/dbstatement.h"

namespace orvelt::statistics {

// A piece of a condition: SQL text, then a bound text value when it has one.
struct SqlPiece {
  QString sql;
  std::optional<QString> value;
};
using SqlPieces = QVector<SqlPiece>;
void appendPieces(DbStatement &statement, const SqlPieces &pieces);
// The pieces with their values written as quoted literals.
QString strPiecesText(const SqlPieces &pieces);

// The condition on table.call_no for the ranges typed ("TP3~TP39",
// "A,B~C"): an item with "~" takes the call numbers from its low part on
// whose beginning, cut to the length of the high part, is at most the high
// part; an item without "~" those that begin with it ("%" and "_" stay
// pattern characters); an empty item every call number that is not empty.
SqlPieces callNoRangeCond(const QString &table, const QString &ranges);
QString strCallNoRangeCond(const QString &table, const QString &ranges);

// The window's choices, as the list procedures read them.
struct AccessionChoice {
  QString start, end;   // "yyyy-mm-dd", both inclusive
  QString docTypeCode;  // "" for every type
  enum class Locations { All, One, Several } locations = Locations::All;
  QString locationCode;       // One
  QStringList locationCodes;  // Several (never empty: the window asks first)
  QString worker;             // "" for every handler
  QStringList batches;        // the chosen hand-over batches; empty for any
  QString callNo;             // as typed; trimmed and upper-cased here
  int bmMode = 0;             // 0 all, 1 new cataloguing, 2 retrospective
};

// The call-number box's text as the lists take it and write it back.
QString strCallNoBoxText(const QString &typed);

// The condition text, a run of clauses each beginning " AND".
SqlPieces accessionCond(const AccessionChoice &c, bool byRecord);

// The hand-over batches of the period, location, handler and cataloguing
// mode (not of the document type or class), in order.
DbStatement stMoveBatches(const AccessionChoice &c);
// The distinct record numbers of the condition, in order (the records the
// 编目 button opens); the list text is what subLoadHitList reads.
DbStatement stCondRecords(const SqlPieces &cond, bool ordered);

// The run of accession numbers (or barcodes) in order: runs of values whose
// last three characters count up by one (modulo 1000), each run its first
// value, or first " - " last; joined by ",".
QString strNumberRanges(const QStringList &values);
// The number the last three characters begin with (0 without a digit).
int intLastThree(const QString &value);
// Whether low .. high of a group of n copies is one run without asking the
// database: the same length, the same text before the last three
// characters, and the last three counting n.
bool blnContiguous(const QString &low, const QString &high, qint64 n);

// A sum of money in cents, written in its shortest decimal form ("30.5",
// "0.3", "12").
QString strShortDecimal(qint64 cents);
qint64 lngCents(double amount);

// The column titles of the two lists.
const QStringList &byRecordTitles();  // 14
const QStringList &byCopyTitles();    // 18
// The titles the window shows before a list by record widens them.
const QStringList &byRecordHeader();  // 12

struct AccessionTotals {
  qint64 records = 0;
  qint64 copies = 0;
  qint64 priceCents = 0;
};
// "合计： 3 种， 5 册， 总价 30.5元".
QString strTotalsLine(const AccessionTotals &t);

struct AccessionList {
  AccessionTotals totals;
  QStringList titles;
  QVector<QStringList> rows;  // cell texts, as the grid shows them
  int subQueries = 0;         // the range queries run
};

// Runs the totals and the list; -1 after a failure (the last-error record
// filled, list as far as it came), 0 otherwise. A period without records
// gives totals.records 0 and no rows.
int intListByRecord(const SqlPieces &cond, AccessionList &list);
int intListByCopy(const SqlPieces &cond, AccessionList &list);

// One row of the grouped grid: a data row, or a subtotal row (the caption
// "册数" in the group column, the group's count in the count column).
struct GroupedRow {
  QStringList cells;
  bool subtotal = false;
};
// The rows sorted by the group column (stable; numbers as numbers), a
// subtotal row after each run of equal values; groupCol < 0 keeps the rows
// as they are, without subtotals.
QVector<GroupedRow> groupRows(const QVector<QStringList> &rows, int groupCol, int countCol);
// The first column of the titles with this text, -1 when none.
int intColumnOf(const QStringList &titles, const QString &title);

}  // namespace orvelt::statistics
