#pragma once
// The class-serial table to a workbook and back, without widgets: the
// export's statement and titles, and the import of a table read whole by
// the tabular layer, one row at a time, each row replacing the stored row
// of the same key in a transaction of its own. The window (frmclsmaxio.h)
// turns the outcomes into messages.

#include <QString>
#include <QStringList>

#include <array>

#include "common/db.h"
#include "common/dbstatement.h"
#include "tablefiles/tablefileopen.h"

namespace orvelt::callno {

// The exchange table's columns, in the order of its titles.
enum ClassSerialField { CsGroup, CsDocType, CsScheme, CsClassNo, CsMaximum, CsSuffix };
inline constexpr int kClassSerialFields = 6;
// "分组", "文献类型", "分类法", "类号", "最大号", "后缀".
const QStringList &classSerialTitles();
// The same joined by ",", as the table export takes them.
QString strClassSerialTitles();
// The widths of max_class_serial's columns, in characters: 10, 4, 4, 20,
// 20, 10. SQLite does not hold a column to its width, so the import checks
// them itself and both backends refuse the same rows.
const std::array<int, kClassSerialFields> &classSerialWidths();

// The rows of one scheme, the document type and the group left out when
// their code is "" ("全部"), ordered by group, document type, scheme and
// class number; the codes bound.
DbStatement classSerialExportStatement(const QString &clsId, const QString &docTypeCode,
                                       const QString &grpCode);

// One row of the exchange table: its six values, trimmed, Null as "".
using ClassSerialRow = std::array<QString, kClassSerialFields>;

// The six columns of a table found by their titles (exact; any order,
// other columns ignored).
struct ClassSerialColumns {
  std::array<int, kClassSerialFields> index{};
};
// False with the first title the table lacks.
bool blnFindClassSerialColumns(const tablefiles::Table &table, ClassSerialColumns *columns,
                               QString *missing);
ClassSerialRow classSerialRowAt(const tablefiles::Table &table, const ClassSerialColumns &columns,
                                int row);

// Why a row cannot be stored before anything is written (a value longer
// than its column, a cell whose bytes made no character), in the form of
// the database's refusal; "" when it can be tried.
QString strClassSerialRowFault(const tablefiles::Table &table, const ClassSerialColumns &columns,
                               int row, const ClassSerialRow &values);

// What became of one row: stored, or failed with the last-error record as
// it stood (restored by the caller that reports it).
struct ClassSerialRowOutcome {
  bool stored = false;
  DbSharedState error;
};
// Deletes the stored row of the same key and inserts the row, together.
// The delete's refusal is ignored (on PostgreSQL it fails in a savepoint
// of its own); a lock it could not get, a lost connection, or a failed
// insert or commit fail the row, nothing of it kept.
ClassSerialRowOutcome storeClassSerialRow(const ClassSerialRow &row, const QString &fault = {});

// The file of the import opened as one table: Nothing for an empty name
// or a name that is no file (nothing to say), Cancelled when the chooser
// was cancelled, Failed with why (the file is no workbook or Access file,
// holds no table, lacks a title or has no rows).
struct ClassSerialSource {
  enum Outcome { Table, Nothing, Cancelled, Failed };
  Outcome outcome = Nothing;
  tablefiles::Table table;
  ClassSerialColumns columns;
  QString why;
};
ClassSerialSource openClassSerialSource(const QString &fileName,
                                        const tablefiles::TableChooser &choose);

// The import's dialogue with its window.
class ClassSerialImportSteps {
 public:
  virtual ~ClassSerialImportSteps() = default;
  // Before each row (never inside a row's transaction): yields to the
  // event loop; true when the worker asked to stop.
  virtual bool stopAsked() = 0;
  // The row numbered n (from 1) failed: true goes on with the next.
  virtual bool goOn(int n, const ClassSerialRowOutcome &outcome) = 0;
  // Rows done so far, after each row.
  virtual void advanced(int done) = 0;
};

struct ClassSerialImportResult {
  enum End { Done, Stopped, Declined };
  End end = Done;
  int stored = 0;
  int failed = 0;  // passed over with "go on", or the one declined
};
ClassSerialImportResult runClassSerialImport(const tablefiles::Table &table,
                                             const ClassSerialColumns &columns,
                                             ClassSerialImportSteps &steps);

}  // namespace orvelt::callno
