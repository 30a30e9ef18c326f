#pragma once
// A vendor's order file brought into the acquisition pool: every row of the
// open source table mapped through the import format into subfield values,
// built into a record, numbered in the pool and saved with its tie to the
// order catalogue and its order row; the catalogue's header first, in a
// transaction of its own with the operation log 10004.
//
// Each row is one transaction: the record, its tie and its order row stand
// or fall together. A row whose order values do not fit their columns (or
// whose price holds no number) fails before anything is drawn for it,
// the column named, and a row that fails is rolled back, noted in
// LOG/CFAUTOIN.log (GBK) and asked about; the rows committed before it stay.
// A number is drawn only for a record that was built, and a failed draw
// fails the row before anything is saved.
//
// Plain code: the window gives callbacks for the message loop, the
// progress, the cancel and the question after a failed row; database
// failures are reported through LIB_ReportError as they happen.

#include <QString>
#include <QVector>

#include <functional>

#include "acquisition/core/importformat.h"
#include "marc/marcfromfields.h"
#include "tablefiles/tabular.h"

namespace orvelt::acquisition {

// The import parameters, as the parameters dialog confirmed them.
struct OrderImportParams {
  QString publCode;
  QString asordCata;  // upper case, no blanks at either end
  QString endDate;
  QString remark;
  QString asordNoPrefix;
  QString docTypeCode;
  bool uniqueAsordNo = false;  // "忽略征订号重复"
  QString fileNameShown;       // the source's name in the failure log's lines
};

struct OrderImportCallbacks {
  // The message loop, at most every 25 ms.
  std::function<void()> events;
  // Asked before each row: true stops the run.
  std::function<bool()> cancelled;
  // The rows passed so far, failed ones too.
  std::function<void(int done)> progress;
  // After a failed row, with the question's text: true goes on. Without
  // it the question goes to the prompter.
  std::function<bool(const QString &question)> askContinue;
};

struct OrderImportResult {
  enum class Outcome {
    Done,
    HeaderFailed,  // the catalogue header was refused (reported): nothing written
    MissingColumn, // the source lacks a column of the format: nothing written
    Stopped,       // No after a failed row
    Cancelled,     // the progress window's cancel (the message shown)
    LinkFailed,    // a tie to the catalogue failed (reported): the run stopped
  };
  Outcome outcome = Outcome::Done;
  int imported = 0;
  int failed = 0;
  QString missingColumn;
  // Time spent, for the benchmark.
  qint64 drawNs = 0, saveNs = 0, callNs = 0;
};

inline const char *const kConvertErrorText = "系统转换错误,请确认转换格式是否正确!";
inline const char *const kCancelledText = "用户已确认退出,您可以在适当时候执行转入!";
inline const char *const kQuestionTitle = "征订目录自动转入";

// The first format row whose trimmed tag and subfield, joined, equal
// strMarcSegSub ("092b"); -1 when none does.
int intGetTransIndex(const typSelectResult &transDetail, const QString &strMarcSegSub);

// One source row mapped through the format.
struct MappedRow {
  QVector<typSubFieldValue> pairs;  // with the spare element at the end
  QString currency;                 // the last currency field's trimmed text
  QString badColumn;                // a column read whose value the reader marked bad
  QString badReason;                // the reader's words for it, when it gave any
  bool lineBreaks = false;          // a value held a line break (now a blank)
};
// Maps the current row (run and preview alike). false with *missing set
// when the source has no column of a format row's name.
bool blnMapSourceRow(const ImportFormat &format, const tablefiles::Recordset &source,
                     MappedRow &row, QString *missing);

// The first of the format's field names that the source lacks; "" when it
// has them all.
QString strMissingColumn(const ImportFormat &format, const tablefiles::Recordset &source);

// The preview's text of a record: one line per field in directory order,
// the tag and its data, 0x1F shown as chrShownSubfieldDelimiter(); lines
// joined by CR LF.
QString strPreviewText(const typMarcRecord &record);
// The current row as the preview's record (no document type): 0, or -1
// when the source lacks a column or the record cannot be built.
int intBuildPreviewRecord(const ImportFormat &format, const tablefiles::Recordset &source,
                          typMarcRecord &record);

// The generated serial of a 1-based row: as many digits as the row count
// has, zero-filled.
QString strSerialOf(int row, int rowCount);

// The currency code of a row's currency text: the first entry of
// g_arrMoneyType whose money_code or money_name stands between commas in
// ","+text+","; the first entry's code without a match; "" without entries.
QString strCurrencyCode(const QString &currencyText);

// The number unchanged when no order number begins with it, else the
// number with "-" and the smallest counter not in use. ok is false when
// the lookup failed (the last-error record says why).
QString strMakeAsordNoUnique(const QString &text, bool *ok);

// The values of a row's order row, each with the source column it came
// from ("" when the format has none for it).
struct OrderRowValues {
  QString asordNo, asordNoColumn;
  QString date, dateColumn;
  QString price, priceColumn;
  QString cls, clsColumn;
  QString currency;
};
// The widths of asord_cata_detl's text columns, in bytes (0: not known).
struct OrderRowWidths {
  int asordNo = 0, pubDate = 0, clsNo = 0, moneyCode = 0;
};
// The price column's bound: NUMERIC(12,2).
inline constexpr double kMaxOrderPrice = 1e10;
// From user_tab_columns; false when the query failed (the last-error
// record says why).
bool blnLoadOrderRowWidths(OrderRowWidths *widths);
// Why the row cannot be stored as its order row, naming the column: a
// price with no digit or beyond its column, a text wider (GBK bytes) than
// its column; "" when it can.
QString strOrderRowFault(const OrderRowValues &values, const OrderRowWidths &widths);

// The failure log, LOG/CFAUTOIN.log; its lines are appended in GBK.
QString strAutoInLogPath();
int subWriteAutoInLog(const QString &line);

// The run over every row of the source, from its first row.
OrderImportResult intTransMacrAndFixed(const ImportFormat &format, tablefiles::Recordset &source,
                                       const OrderImportParams &params,
                                       const OrderImportCallbacks &callbacks);

}  // namespace orvelt::acquisition
