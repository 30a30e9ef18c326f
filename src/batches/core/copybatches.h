#pragma once
// Batches of copies without widgets: the hand-over documents acquisitions
// sends (transfer_doc) and the retrospective batches (move_batch_lst, their
// copies the indi_acct rows of the name without an acceptance batch), their
// listings, statistics, record lists, location check, pass to holdings,
// creation and deletion; the hand-over archive (transfer_doc_bak); and the
// accession numbers missing from a range.
//
// A copy "without acceptance batch" has chk_batch_no NULL or '' (Oracle
// stores '' as NULL; the other writers may not). Every failed query is
// reported through LIB_ReportError before -1 comes back.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace orvelt::batches {

enum class BatchKind { HandOver, Retrospective };

// --- Listing -------------------------------------------------------------

struct BatchListOptions {
  QString prefix;          // trimmed here; "%" and "_" act as LIKE wildcards
  bool recentOnly = true;  // "最近批次": sent (created) on or after today - limitDays
  bool byDate = false;     // "送编日期排序" / "创建日期排序", latest first
  int limitDays = 90;
};

struct BatchRow {
  QString name;
  // Hand-over: the latest send_cata_date and send_store_date of the
  // document's listed rows. Retrospective: create_date in date2.
  QString date1;
  QString date2;
};

// The setting LimitDay (default 90).
int intLimitDay();
// The start of "最近批次": the server date less days, "yyyy-mm-dd"; "" when
// the server date cannot be read.
QString strRecentStart(int days);

// 0 with rows replaced, -1 (reported) with rows untouched.
int intListBatches(BatchKind kind, const BatchListOptions &options, QVector<BatchRow> &rows);

// --- Statistics ----------------------------------------------------------

struct BatchStats {
  qint64 records = 0;   // records with copies
  qint64 audited = 0;   // of them audited (marc_use_flag "4")
  qint64 copies = 0;
  QString price;        // retrospective: total price, two decimals at most
  QString chkBatches;   // hand-over: the acceptance batches, joined by ","
  QString cataloguers;  // "A(5),B(2)", most records first
};

// 0, or -1 (reported) with stats untouched.
int intBatchStats(BatchKind kind, const QString &name, BatchStats &stats);

// The price as the list shows it: rounded to two decimals, no trailing
// zeros ("55.5", "0").
QString strPriceText(double value);

// --- Record lists --------------------------------------------------------

// The records to catalogue, each once, in the order of its first copy by
// accession number (byTime false) or by acceptance time / accession date.
// 0, or -1 (reported).
int intCataRecords(BatchKind kind, const QString &name, bool byTime, QStringList &records);
// The sub-select of the batch's records for the summary rows (a literal
// text, for subLoadHitList).
QString strCataSummaryQuery(BatchKind kind, const QString &name);
// The record window's title: "【MARC】采购交接单-" or "【MARC】回溯批次-" and the name.
QString strCataTitle(BatchKind kind, const QString &name);

// The records whose cards print: one per transfer_doc row of a hand-over
// document (a record with two acceptance batches twice), each record once
// in record-number order for a retrospective batch. 0, or -1 (reported).
int intCardRecords(BatchKind kind, const QString &name, QStringList &records);

// --- Rights and changes --------------------------------------------------

// True when the worker may act on every location of the batch's copies;
// only with system parameter 47 "1" is anything asked. False after
// "E没有相关馆藏地的操作权限" or after a failed query was reported.
bool blnFitUserLocation_MoveBatch(BatchKind kind, const QString &name);

// Passes a hand-over document to holdings: right "2018" (refusal shown),
// the location check, the question "WBM002" when not every record is
// audited (audited != records) else "QBM004", then update01_transfer_doc
// in a transaction. 0 passed (*date gets the server date), 1 refused or
// cancelled (nothing changed), -1 failed (rolled back, reported).
int intPassToHoldings(const QString &name, qint64 records, qint64 audited, QString *date);

// Creates a retrospective batch under the trimmed name with today's date.
// 0 created (*stored gets the name), 1 nothing to do (an empty name) or
// refused with its message (a hand-over document's name), -1 failed
// (reported; a repeated name the key refuses included).
int intCreateRetroBatch(const QString &typed, QString *stored);

// Deletes a retrospective batch while no copy without acceptance batch
// carries its name, in one statement. 0 deleted, 1 refused with
// "E该批次下仍有复本，不能删除，请查实", -1 failed (reported).
int intDeleteRetroBatch(const QString &name);

// --- The hand-over archive ----------------------------------------------

enum class ArchiveDirection { Archive, Restore };

// The names of the source table's documents that begin with prefix, in
// order. 0, or -1 (reported).
int intListArchive(ArchiveDirection direction, const QString &prefix, QStringList &names);

struct ArchiveStats {
  qint64 titles = 0;      // rows whose record has copies of the row's acceptance batch
  qint64 catalogued = 0;  // of them audited
  qint64 stored = 0;      // of them store_flag "1"
  QString sendCata, sendStore, remark;  // of the document's first row
};
// 0, or -1 (reported) with stats untouched.
int intArchiveStats(ArchiveDirection direction, const QString &name, ArchiveStats &stats);
// The move button: at least one selected row, and every selected row with
// titles equal to stored.
bool blnArchiveMovable(const QVector<ArchiveStats> &selected);

// Moves each document whole, in its own transaction, in order; stops at the
// first failure (reported), the documents before it staying moved. The
// number moved; *failed true when one failed.
int intMoveDocuments(ArchiveDirection direction, const QStringList &names, bool *failed);

// The columns of transfer_doc, in table order.
QStringList transferDocColumns();

// --- Missing accession numbers -------------------------------------------

struct MissingRange {
  QString prefix, begin, end;  // as typed; trimmed and upper-cased by the check
};
// Trims and upper-cases the three texts in place, then "" when the range
// can be searched, else the message to show.
QString strCheckMissingRange(MissingRange &range);

struct MissingNumber {
  QString number;  // prefix + serial
  QString serial;  // the zero-filled serial
};
// The serials from begin to end (of width) that sortedExisting (whole
// numbers, ascending) lacks: the gaps between the stored numbers of the
// range, walked number by stored number, never serial by serial.
QVector<MissingNumber> missingNumbers(const QString &prefix, int width, qint64 begin, qint64 end,
                                      const QStringList &sortedExisting);

// More missing numbers than this are not listed: a range that leaves more
// is refused, asking for a narrower one.
inline constexpr qint64 kMaxMissingNumbers = 100000;

struct MissingSearchCallbacks {
  // Now and then during the walk, with the numbers walked and the whole
  // of it: the message loop runs and the progress is shown; false stops.
  std::function<bool(qint64 done, qint64 total)> step;
};

enum class MissingSearch {
  Listed,     // out holds the missing numbers
  Failed,     // the query failed (reported)
  TooMany,    // *count numbers are missing, beyond kMaxMissingNumbers: none listed
  Cancelled,  // step said stop: none listed
};
// The query and the walk over a checked range; *count (when given) is how
// many numbers the range lacks.
MissingSearch findMissingNumbers(const MissingRange &range, QVector<MissingNumber> &out,
                                 const MissingSearchCallbacks &callbacks = {},
                                 qint64 *count = nullptr);
// The same without callbacks: 0 listed, -1 failed (reported) or refused.
int intFindMissingNumbers(const MissingRange &range, QVector<MissingNumber> &out);

inline const char *const kTooManyMissingText =
    "E该范围缺号%1个，超过%2个，请缩小财产号范围后再查询!";

// Appends the numbers to the file, one a line, GBK, CR LF, creating it.
// 0, or -1 with *why the message to show (naming the file or the number);
// the file then holds what it held before.
int intAppendNumberList(const QString &path, const QStringList &numbers, QString *why);

}  // namespace orvelt::batches
