#pragma once
// What the operation-log and workload windows ask of the database, without
// widgets: the business and channel tables, the rows of the worker list,
// the statements of the lists, the search, the count and the workload
// totals (every value bound, never spliced), the data-caption rule and
// which details a log row shows.

#include <QString>
#include <QStringList>

#include <array>

#include "common/dbstatement.h"

namespace orvelt::statistics {

// The business list: "[不限]", then the areas in list order.
const QStringList &businessNames();
// The first digit of a business's log types ("统计" 7, "系统" 6); "0" for
// any other text.
QString strBusinessCode(const QString &businessName);
// The business of a log type by its first character; "" outside 1-7.
QString strBusinessName(const QString &logType);
// The business row a window opened with this head starts on: 0 when blank;
// the head's first digit with 6 and 7 exchanged; 0 for a non-digit.
int intBusinessRowOfHead(const QString &logHead);

struct Channel {
  const char *code;
  const char *name;
};
// The service channels that write the log beside the workers, in list order.
const std::array<Channel, 11> &channels();
// A worker-list row: the number trimmed and padded to 4, four blanks, the
// name (trimmed when trimName).
QString strWorkerRow(const QString &workerNo, const QString &name, bool trimName = true);
// The 11 channel rows.
QStringList channelRows();
// The code a list row stands for: its text before the first blank, trimmed.
QString strRowCode(const QString &rowText);

// The lists' statements.
DbStatement stWorkerList(const QString &logHead, const QString &workerNo);
DbStatement stComputerList();
// Every type (digit empty) or the types of one business.
DbStatement stLogTypes(const QString &businessDigit);
DbStatement stDataNames(const QString &logType);

// What the worker chose in a log window. A row of 0 is "[不限]".
struct LogChoice {
  QString fromDate, toDate;  // "yyyy-mm-dd"
  int businessRow = 0;
  QString businessName;
  int typeRow = 0;
  QString typeText;  // the chosen row: code, a blank, the name
  int workerRow = 0;
  QString workerText;
  int computerRow = 0;
  QString computer;
  // Search only.
  QString marcNo, propNo, certId;
  std::array<QString, 3> data;
};

// The search: 12 values a row, in the order of the list's columns (the
// business column carries the log type).
DbStatement stLogSearch(const LogChoice &c);
// The count: log type, log name, worker, count. A chosen type replaces the
// business condition.
DbStatement stLogCount(const LogChoice &c);

// The data boxes for a chosen type: the captions and which boxes are open.
struct DataBoxes {
  std::array<QString, 3> captions;
  std::array<bool, 3> open{};
};
// The default captions.
const std::array<QString, 3> &defaultDataCaptions();
// For "[不限]" (all open, default captions) or for a type's three names
// (those not empty open under their name); no row gives none open.
DataBoxes dataBoxesForAll();
DataBoxes dataBoxesFor(const QStringList *names);

// What the details of a log row are read from.
struct RowDetails {
  enum Kind { None, Copy, Record } kind = None;
  QString key;  // the accession or the record number
  QString certId;
};
RowDetails rowDetails(const QString &marcNo, const QString &propNo, const QString &certId);
DbStatement stCopyDetails(const QString &propNo);
DbStatement stRecordDetails(const QString &marcNo);
DbStatement stReaderDetails(const QString &certId);

// The workload window.
DbStatement stJobTypes(const QString &pattern);
enum class JobPeriod { Year = 0, Month = 1, Day = 2, Range = 3 };
// The counters of the worker per job type: code and the three sums, the
// amount in whole cents.
DbStatement stWorkload(const QString &workerNo, JobPeriod period, const QString &day,
                       const QString &firstDay, const QString &lastDay);

}  // namespace orvelt::statistics
