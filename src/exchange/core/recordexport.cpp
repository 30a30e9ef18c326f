/*
 * Writes chosen catalogue records to a file as MARC records, as a text list of subfields or as an
 * XLSX table. The first two share one path: forEachRecord loads the records in batches and hands
 * each to a body that writes a line, then finish closes the file or discards it. Walk, body and
 * finish pass one RecordExportResult along, which holds the outcome and the lists of skipped and
 * replaced numbers. The XLSX export goes its own way, through the table tmp_marc_list.
 */
#include "exchange/core/recordexport.h"

#include <QHash>
#include <QSet>

#include <cmath>

#include "common/db.h"
#include "common/errorreport.h"
#include "exchange/core/xlsxtable.h"
#include "marc/holdings906.h"
#include "marc/iso2709.h"
#include "marc/marccodec.h"
#include "marc/marcload.h"
#include "marc/marcrecord.h"
#include "marc/marctextfile.h"

namespace orvelt::exchange {

namespace {

namespace mc = orvelt::marc;
using mc::MarcTextFile;

// Numbers loaded per database read; the records of one batch are held in memory at a time, however
// long the list is.
constexpr qsizetype kBatch = 200;

// Walks the numbers in order, reading records (and their copies' 906
// fields when asked) a batch at a time. body gets each record that loaded
// and returns false to stop (the result says why). A number whose record
// cannot be read is named in skipped; a failed statement ends the walk.
bool forEachRecord(const QStringList &nos, const HoldingChoice *holdings,
                   const ExportProgress &progress, RecordExportResult &result,
                   const std::function<bool(const QString &no, typMarcRecord &record)> &body) {
  const qint64 count = nos.size();
  for (qsizetype from = 0; from < nos.size(); from += kBatch) {
    const QStringList batch = nos.mid(from, kBatch);
    // A number listed twice in a batch is loaded once but still written twice: A, B, A loads two
    // records and calls body three times.
    QStringList unique;
    QSet<QString> seen;
    for (const QString &no : batch)
      if (!seen.contains(no)) {
        seen.insert(no);
        unique << no;
      }
    LIB_DB_ClearError();
    QHash<QString, typMarcRecord> records;
    if (intGetMarcsFromDB(unique, records) != 0) {
      result.outcome = ExportOutcome::DbFailed;
      return false;
    }
    QHash<QString, QStringList> copies;
    if (holdings && holdings->add906 &&
        intLoadHoldingFields(unique, holdings->fileKind, holdings->locations, copies) != 0) {
      result.outcome = ExportOutcome::DbFailed;
      return false;
    }
    for (qsizetype i = 0; i < batch.size(); ++i) {
      const QString &no = batch[i];
      // Reported before the record is handled, counting from 0: for 450 numbers the last call is
      // 449 of 450.
      if (progress) progress(from + i, count);
      typMarcRecord record;
      auto it = records.constFind(no);
      if (it != records.constEnd()) {
        // A copy, so the 906 fields appended below do not reach the batch's own record; a repeated
        // number would otherwise collect them twice.
        record = *it;
      } else {
        // Read alone: a record stored since, or one the batch could not read.
        LIB_DB_ClearError();
        int loaded = -1;
        record = GetMarcFromDB(no, &loaded);
        if (loaded != 0) {
          // The error state was cleared just before the read, so an error kind set now belongs to
          // it and ends the walk. Without one, the number is only skipped.
          if (g_intErrKind != ErrNone) {
            result.outcome = ExportOutcome::DbFailed;
            return false;
          }
          result.skipped << no;
          continue;
        }
      }
      // Tested before the 906 fields are added, since they would make a record without fields look
      // like one worth writing.
      if (record.intFieldCount <= 0) {
        result.skipped << no;
        continue;
      }
      if (holdings && holdings->add906) subAppendHoldingFields(record, copies.value(no));
      if (!body(no, record)) return false;
    }
  }
  // True means the walk reached the end, even if numbers were skipped on the way; the caller finds
  // those in result.skipped.
  return true;
}

// The record counted again in GBK widths through the codec, its leader's
// positions 21-24 as they were.
QString gbkRebuilt(const typMarcRecord &record) {
  mc::MarcCodecOptions o;
  o.units = mc::MarcUnits::Gbk;
  o.lineBreaks = mc::LineBreakRule::PairsAlways;
  mc::MarcBuilt built;
  // An empty string means the codec could not build the record; writeRecordLine turns it into
  // Refused, so the record is skipped and the export goes on.
  if (!mc::blnBuildMarcRows(record.strLeader, mc::marcRowsFromRecord(record), o, built)) return {};
  return built.isoText();
}

// The record in UTF-16 units as the MARC export rebuilds it.
QString utf16Rebuilt(const typMarcRecord &record) {
  mc::MarcCodecOptions o;
  o.units = mc::MarcUnits::Utf16;
  o.lineBreaks = mc::LineBreakRule::PairsAlways;
  o.marcType = record.strMarcType;
  mc::MarcBuilt built;
  if (!mc::blnBuildMarcRows(record.strLeader, mc::marcRowsFromRecord(record), o, built)) return {};
  return built.isoText();
}

// Writes one record's line. A GBK line that disagrees with its own leader
// (a record stored with other counts) is counted again and tried once more.
MarcTextFile::Line writeRecordLine(MarcTextFile &file, const typMarcRecord &record, bool unicode) {
  if (unicode) {
    const QString iso = utf16Rebuilt(record);
    return iso.isEmpty() ? MarcTextFile::Line::Refused : file.writeRecord(iso);
  }
  const MarcTextFile::Line line = file.writeRecord(strBuildIso2709(record));
  // Only a refused line is worth counting again. Failed is returned as it is and ends the export.
  if (line != MarcTextFile::Line::Refused) return line;
  const QString iso = gbkRebuilt(record);
  return iso.isEmpty() ? MarcTextFile::Line::Refused : file.writeRecord(iso);
}

// Ends a run: on success the file is closed, otherwise put back as it was,
// keeping the failure the caller reports.
RecordExportResult finish(MarcTextFile &file, bool walked, RecordExportResult result) {
  if (walked && result.outcome == ExportOutcome::Done) {
    // The export counts as done only once the close succeeds; if it fails, written goes back to 0
    // although lines had been written.
    if (!file.close()) {
      result.outcome = ExportOutcome::Failed;
      result.error = file.errorString();
      result.written = 0;
    }
    return result;
  }
  // The database error state and the file's error text are both taken before discard(), so nothing
  // the clean-up does can replace the failure the caller is to report.
  const DbSharedState failure = saveDbSharedState();
  const QString error = file.errorString();
  file.discard();
  restoreDbSharedState(failure);
  // Covers a walk that stopped without naming a reason. A DbFailed outcome is left alone and gets
  // no error text here, as its cause is in the restored shared state.
  if (result.outcome == ExportOutcome::Done) result.outcome = ExportOutcome::Failed;
  if (result.outcome == ExportOutcome::Failed) result.error = error;
  result.written = 0;
  return result;
}

RecordExportResult exportRecords(const QStringList &nos, const QString &fileName, bool unicode,
                                 MarcTextFile::Mode mode, const HoldingChoice *holdings,
                                 const ExportProgress &progress) {
  RecordExportResult result;
  MarcTextFile file(fileName, unicode, mode);
  if (!file.open()) {
    result.outcome = ExportOutcome::Failed;
    result.error = file.errorString();
    return result;
  }
  const bool walked =
      forEachRecord(nos, holdings, progress, result, [&](const QString &no, typMarcRecord &r) {
        switch (writeRecordLine(file, r, unicode)) {
          case MarcTextFile::Line::Written:
            ++result.written;
            // A record with replaced characters counts as written too; the list only names it for
            // the log.
            if (file.lastRecordReplaced()) result.replaced << no;
            return true;
          case MarcTextFile::Line::Refused:
            // Returning true goes on with the next number: one refused record does not cost the
            // whole file.
            result.skipped << no;
            return true;
          case MarcTextFile::Line::Failed:
            // Leaves the switch for the lines below it, which set the outcome and stop the walk.
            break;
        }
        result.outcome = ExportOutcome::Failed;
        return false;
      });
  return finish(file, walked, std::move(result));
}

}  // namespace

RecordExportResult exportSearchRecords(const QStringList &marcNos, const QString &fileName,
                                       bool unicode, const HoldingChoice &holdings,
                                       const ExportProgress &progress) {
  return exportRecords(marcNos, fileName, unicode, MarcTextFile::Mode::Replace, &holdings,
                       progress);
}

RecordExportResult appendListRecords(const QStringList &marcNos, const QString &fileName,
                                     bool unicode, const ExportProgress &progress) {
  // Without a holding choice the walk neither loads copies nor adds 906 fields.
  return exportRecords(marcNos, fileName, unicode, MarcTextFile::Mode::Append, nullptr, progress);
}

void subLogReplacedRecords(const QString &fileName, const QStringList &replaced) {
  constexpr qsizetype kPerLine = 50;
  // 120 numbers make three log entries of 50, 50 and 20, each with the file name and the
  // explanation; an empty list writes none.
  for (qsizetype i = 0; i < replaced.size(); i += kPerLine)
    LIB_WriteLogFile(QStringLiteral("MarcExport"),
                     QStringLiteral("导出%1：以下记录含有GBK之外的字符，已写为“?”：").arg(fileName) +
                         replaced.mid(i, kPerLine).join(u','));
}

QString strReplacedNote(qint64 count) {
  if (count <= 0) return {};
  return QStringLiteral("%1条记录含有GBK之外的字符，已写为“?”，记录号见日志").arg(count);
}

QString strNormalizeSubFieldSpecs(const QString &text) {
  QString t = text;
  // One character replaces one character, so the fixed steps of five in subFieldSpecs still fall
  // in the right places.
  t.replace(QStringLiteral("，"), QStringLiteral(","));
  return t;
}

QStringList subFieldSpecs(const QString &text) {
  const QString t = strNormalizeSubFieldSpecs(text);
  // (length + 1) / 5 never falls on a half, so any rounding gives this.
  const qsizetype n = qsizetype(std::lround(double(t.size() + 1) / 5.0));
  // Specs are cut by position, four characters and one separator that is not looked at.
  // "200a,010a" has 9 characters, so n is 10 / 5 = 2, cut at 0 and 5. An empty text gives 0.2,
  // rounded to none; one stray character after the last comma adds no spec, but two do.
  QStringList specs;
  for (qsizetype k = 0; k < n; ++k) specs << t.mid(5 * k, 4);
  return specs;
}

QString strSubFieldHeader(const QStringList &specs) {
  QString line = QStringLiteral("MARC记录号");
  // Upper case is for the heading alone: "200a" becomes "|MARC200A", while the lookup uses the
  // spec as typed.
  for (const QString &s : specs) line += QStringLiteral("|MARC") + s.toUpper();
  return line;
}

RecordExportResult exportSubFieldList(const QStringList &marcNos, const QStringList &specs,
                                      const QString &fileName, const ExportProgress &progress) {
  RecordExportResult result;
  MarcTextFile file(fileName, true, MarcTextFile::Mode::Replace);
  if (!file.open() || !file.writeLine(strSubFieldHeader(specs))) {
    result.outcome = ExportOutcome::Failed;
    result.error = file.errorString();
    return result;
  }
  const bool walked =
      forEachRecord(marcNos, nullptr, progress, result, [&](const QString &no, typMarcRecord &r) {
        QString line = no;
        for (const QString &spec : specs) {
          // The cursor is shared, so without the reset a spec would be searched from where the one
          // before it stopped. The "|" is added whatever the lookup returns, which keeps the
          // columns in line with the header.
          subResetFieldCursor();
          line += u'|' + strGetNextSubField(r, spec);
        }
        if (!file.writeLine(line)) {
          result.outcome = ExportOutcome::Failed;
          return false;
        }
        ++result.written;
        return true;
      });
  return finish(file, walked, std::move(result));
}

QString strListSheetName(const QDate &day) {
  return QStringLiteral("列表数据") + day.toString(QStringLiteral("yyyyMMdd"));
}

// The day comes first in the file name but last in the sheet name.
QString strListFileName(const QDate &day) {
  return day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("列表数据.xlsx");
}

// The order must match the columns selected in exportListWorkbook, since cells are placed by
// position and not by name.
QStringList listWorkbookTitles() {
  return {QStringLiteral("MARC号"), QStringLiteral("题名"), QStringLiteral("责任者"),
          QStringLiteral("出版社"), QStringLiteral("出版年"), QStringLiteral("ISBN"),
          QStringLiteral("索书号")};
}

// selectSql goes inside "in ( ... )", so it must be a query that yields one column of record
// numbers. No transaction is begun or ended here. status gets 0 before the query and 1 before the
// workbook is written.
RecordExportResult exportListWorkbook(const QString &selectSql, const QString &fileName,
                                      const QString &sheetName,
                                      const std::function<void(int step)> &status) {
  RecordExportResult result;
  if (status) status(0);
  g_strSQL = QStringLiteral(
                 "insert into tmp_marc_list(MARC号,题名,责任者,出版社,出版年,ISBN,索书号) "
                 "select marc_rec_no,m_title,m_author,m_publisher,m_pub_year,m_isbn,m_call_no "
                 "FROM marc  WHERE marc_rec_no in (") +
             selectSql + u')';
  if (LIB_DB_Execute(g_strSQL) < 0) {
    result.outcome = ExportOutcome::DbFailed;
    return result;
  }
  // The rows are this connection's own, read in the same transaction; the
  // titles are the program's, since a server may fold the column names.
  g_strSQL = QStringLiteral(
      "SELECT MARC号,题名,责任者,出版社,出版年,ISBN,索书号 FROM tmp_marc_list ORDER BY MARC号");
  typSelectTexts rows;
  if (LIB_DB_SelectTexts(g_strSQL, rows) < 0) {
    result.outcome = ExportOutcome::DbFailed;
    return result;
  }
  if (status) status(1);
  XlsxTable table(fileName, sheetName);
  // ok carries the first failure through: it stops the rows, skips the close and leads to the
  // single error exit below.
  bool ok = table.open(listWorkbookTitles());
  QStringList cells;
  for (int r = 0; ok && r < rows.lngRecordCount; ++r) {
    cells.clear();
    // arrText is indexed by column first, then by row.
    for (int c = 0; c < rows.intFieldCount; ++c) cells << rows.arrText[c][r];
    ok = table.addRow(cells);
  }
  if (ok) ok = table.close();
  if (!ok) {
    result.outcome = ExportOutcome::Failed;
    result.error = table.errorString();
    return result;
  }
  // Set only after the close succeeded, so a failed export reports 0 records written.
  result.written = rows.lngRecordCount;
  return result;
}

}  // namespace orvelt::exchange
