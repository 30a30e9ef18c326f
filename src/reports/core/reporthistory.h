#pragma once
// History reports: a grid report kept in the database as one head row of
// STAT_RESULT (number, server date and time, kind, switches, the seven box
// texts, column and row counts) and one STAT_RESULT_DETL row per grid row
// from row 1 (detail 1 the titles the report was opened with), each the
// texts of the visible non-fixed cells joined by "|+|". The system writes
// them and never reads them back.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace orvelt::reports {

inline constexpr const char *kHistoryCellSeparator = "|+|";
// How often a number another workstation took is drawn again.
inline constexpr int kHistoryNumberTries = 5;
// Detail rows a statement writes.
inline constexpr int kHistoryDetailBatch = 250;

struct HistoryReport {
  QString app;
  int addOrder = 0;
  int simplePrint = 0;
  std::array<QString, 7> labels;
  int colCount = 0;  // the grid's columns less the sequence column, hidden ones included
  int rowCount = 0;  // the grid's data rows
  QStringList details;  // detail 1, 2, ...
};

// The grid as the details read it.
struct HistoryGrid {
  int rows = 0;
  int cols = 0;
  int fixedCols = 1;
  std::vector<char> colShown;  // per column; missing ones shown
  std::function<const QString &(int row, int col)> cell;
};
// Details of rows 1 to the last, and the two counts.
void subHistoryFromGrid(const HistoryGrid &grid, HistoryReport *report);

// The number after the highest stored one ("" none): ten digits with
// leading zeros.
QString strNextResultNo(const QString &highest);

struct HistorySaveHooks {
  // Before each statement of details, with the details written so far.
  std::function<void(int written)> beforeDetails;
};

// subSaveHistory's database work under one transaction: the number read
// inside it, drawn again when the key refuses the head row (another
// workstation took it), details in statements of many rows. Every failure
// rolls back and is reported (LIB_ReportError) after the rollback. 0 with
// *resultNo the stored number, or -1.
int intSaveHistory(const HistoryReport &report, QString *resultNo,
                   const HistorySaveHooks &hooks = {});

}  // namespace orvelt::reports
