#pragma once
// A table written as a workbook (.xlsx): one sheet, the titles in row 1 and
// one row per data row after them, every cell a text cell, so that record
// numbers and ISBNs keep their leading zeros. XlsxBook under it writes
// several sheets, hidden ones and hidden columns among them.
//
// Rows go to the disk as they come (the writer's constant-memory mode), and
// the workbook is put together in a temporary file beside the target, which
// takes the target's place only once it is whole: a failure or a discard
// leaves the target as it was. A workbook cannot be added to; the caller
// asks before one is replaced.
//
// Plain code, no messages: the caller shows errorString(), which names the
// file.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace orvelt::exchange {

// Why a sheet name cannot be used, "" when it can: it is empty, longer
// than 31 characters, or holds one of : \ / ? * [ ].
QString strSheetNameFault(const QString &name);

// The longest text a cell holds.
inline constexpr int kXlsxCellMaxChars = 32767;

// The most rows and columns a sheet holds.
inline constexpr qint64 kXlsxMaxRows = 1048576;
inline constexpr int kXlsxMaxColumns = 16384;

// How a cell's text is written. A number's text is read as C writes
// numbers, and decimals it shows beyond its shortest form stay shown
// ("30.60" is 30.6 shown with two decimals); a date's text is its serial
// day (shown yyyy-mm-dd, with the time when it has one); a boolean's "1"
// or "0". A text that does not read as its type is written as text.
enum class XlsxCellType : unsigned char { Text, Number, Boolean, Date };

// A workbook of several sheets written one after the other: each sheet's
// rows in order from row 1 (index 0), every cell text unless typed.
class XlsxBook {
 public:
  explicit XlsxBook(const QString &fileName);
  ~XlsxBook();
  XlsxBook(const XlsxBook &) = delete;
  XlsxBook &operator=(const XlsxBook &) = delete;

  // Makes the temporary file beside the target. False when it cannot.
  bool open();
  // Starts the next sheet; the rows that follow go to it. False when the
  // name is refused (strSheetNameFault, or a name already used).
  bool addSheet(const QString &name, bool hidden = false);
  // Hides a column of the current sheet (from 0).
  bool hideColumn(int col);
  // The next row of the current sheet; an empty text leaves its cell empty.
  // False when a cell is too long, the sheet full or the write failed; the
  // run is discarded then.
  bool addRow(const QStringList &cells);
  // The same, cell c written as types[c] (text where types is shorter).
  bool addRow(const QStringList &cells, const std::vector<XlsxCellType> &types);
  bool close();
  void discard();

  QString errorString() const { return m_error; }
  // Rows of the current sheet so far, its first row counted.
  qint64 sheetRows() const { return m_row; }
  bool isOpen() const;

 private:
  struct Book;
  bool fail(const QString &what);

  QString m_name;
  QString m_temp;
  std::unique_ptr<Book> m_book;
  QStringList m_sheets;
  qint64 m_row = 0;
  qint64 m_dataRow = 0;  // rows of the whole run, for the fault
  QString m_error;
};

class XlsxTable {
 public:
  XlsxTable(const QString &fileName, const QString &sheetName);
  ~XlsxTable();
  XlsxTable(const XlsxTable &) = delete;
  XlsxTable &operator=(const XlsxTable &) = delete;

  // Starts the workbook with the titles in row 1. False when the sheet name
  // is refused or the temporary file cannot be made beside the target.
  bool open(const QStringList &titles);
  // One row under the titles, its cells from the first column on; an empty
  // text leaves its cell empty. False when a cell is longer than a cell
  // holds or the write failed; the run is discarded then.
  bool addRow(const QStringList &cells);
  // Finishes the workbook and puts it in the target's place; false when
  // that failed, and nothing of the run stays then.
  bool close();
  // Ends the run with nothing of it on the disk.
  void discard();

  QString errorString() const { return m_error; }
  QString fileName() const { return m_name; }
  // Data rows written, the titles not counted.
  qint64 rowsWritten() const { return m_rows; }
  bool isOpen() const;

 private:
  bool fail(const QString &what);

  QString m_name;
  QString m_sheet;
  std::unique_ptr<XlsxBook> m_book;
  qint64 m_rows = 0;
  QString m_error;
};

// A test puts in a fault: it is asked before each data row (counted from 1,
// the first row of each sheet not counted, over the whole run) is written, and true makes that write fail as a full disk would. An empty
// one takes the fault out.
using XlsxRowFault = std::function<bool(qint64 row)>;
void setXlsxRowFault(XlsxRowFault fault);

}  // namespace orvelt::exchange
