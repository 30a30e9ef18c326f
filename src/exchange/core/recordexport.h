#pragma once
// The exports of catalogue records to files: the records of the export
// list appended to a MARC file (GBK or UTF-16), the records a book search found as a
// MARC file (GBK or UTF-16, with 906 holdings fields on demand) or as a
// list of chosen subfields, and the search's summary list as a workbook.
//
// Records and copies are read 200 numbers to a statement. A record that
// can no longer be read, or whose line cannot be made to agree with its
// own leader, gets no line: it is left out and named. A file written whole
// replaces the old one only when complete; a file appended to is cut back
// to what it held on any failure. Plain code, no messages: the caller
// shows what the result says.

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvelt::exchange {

// How a run ended.
enum class ExportOutcome {
  Done,      // every line written; skipped may still name records left out
  Failed,    // the file could not be written: error names it; the file is as it was
  DbFailed,  // a statement failed: the last-error record holds it, the file is as it was
};

struct RecordExportResult {
  ExportOutcome outcome = ExportOutcome::Done;
  qint64 written = 0;   // records (or list rows) written
  QStringList skipped;  // record numbers left out
  // GBK files: the records written whose characters GBK lacks became "?".
  QStringList replaced;
  QString error;
  bool complete() const { return outcome == ExportOutcome::Done && skipped.isEmpty(); }
};

// Told before each record: its index (from 0) and the count.
using ExportProgress = std::function<void(qint64 done, qint64 count)>;

// The copies 906 fields are made of.
struct HoldingChoice {
  bool add906 = false;
  int fileKind = 0;      // 2 accession numbers, 3 barcodes of cont_tmp; else every copy
  QString locations;     // quoted location codes, "" every location
};

// The MARC file of a search's records: GBK (each line as stored, a
// character outside GBK written as one "?", counted as such, the record
// named in replaced; leader/09 blank) or UTF-16
// (each record counted again in UTF-16 bytes, leader 21-24 by its type).
// The file is replaced whole.
RecordExportResult exportSearchRecords(const QStringList &marcNos, const QString &fileName,
                                       bool unicode, const HoldingChoice &holdings,
                                       const ExportProgress &progress = {});

// The export list's records appended to a MARC file (created when
// missing), one line per number, in order: GBK as exportSearchRecords
// writes it (replaced as above), or UTF-16. A file that holds the other
// encoding is refused.
RecordExportResult appendListRecords(const QStringList &marcNos, const QString &fileName,
                                     bool unicode = false, const ExportProgress &progress = {});

// The subfield specs of the box: every "，" made ",", then four characters
// every five, (length + 1) / 5 rounded of them.
// The daily log's lines naming the records whose characters GBK lacks
// were written as "?", and the closing message's words for them ("" when
// there are none).
void subLogReplacedRecords(const QString &fileName, const QStringList &replaced);
QString strReplacedNote(qint64 count);

QString strNormalizeSubFieldSpecs(const QString &text);
QStringList subFieldSpecs(const QString &text);
// The list's first line: "MARC记录号", then "|MARC" and each spec in
// upper case.
QString strSubFieldHeader(const QStringList &specs);

// The subfield list of a search's records: UTF-16, the header, then the
// record number and each spec's first value (the whole text of a control
// field), "|"-separated and not escaped. The file is replaced whole.
RecordExportResult exportSubFieldList(const QStringList &marcNos, const QStringList &specs,
                                      const QString &fileName, const ExportProgress &progress = {});

// The list workbook's sheet name and file name for a day.
QString strListSheetName(const QDate &day);
QString strListFileName(const QDate &day);
// Its seven titles.
QStringList listWorkbookTitles();

// The summary list of a search: its records' rows put into this
// connection's tmp_marc_list (in the caller's transaction), then read back
// in record-number order into the sheet. The workbook replaces the file
// whole. Steps are told through status before the two slow parts.
RecordExportResult exportListWorkbook(const QString &selectSql, const QString &fileName,
                                      const QString &sheetName,
                                      const std::function<void(int step)> &status = {});

}  // namespace orvelt::exchange
