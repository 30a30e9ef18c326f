/*
 * Reads class-serial rows from a table file into the database and builds the statement that
 * exports them. openClassSerialSource opens the file, has a table chosen and finds its columns by
 * title; runClassSerialImport then trims, checks and stores the rows one at a time. Each row has
 * its own transaction, so a failure or a stop leaves the rows stored earlier in place. Titles,
 * widths, column names and row values share one field order and must be changed together.
 */
#include "holdings/callno/clsmaxio.h"

#include <QFileInfo>

#include "common/dbtransaction.h"

namespace orvelt::callno {

namespace {

const char *const kColumnNames[kClassSerialFields] = {"grp_code", "doc_type_code", "cls_id",
                                                      "cls_no",   "max_serial",    "postfix"};

// Oracle keeps an empty text as NULL: an empty key value cannot be stored
// and matches no stored row.
DbStatement &value(DbStatement &st, const QString &v) {
  return v.isEmpty() ? st.null() : st.text(v);
}

// The maximum and the postfix are not part of the key, so a row from the file replaces the stored
// one even when its maximum is lower.
DbStatement deleteStatement(const ClassSerialRow &row) {
  DbStatement st = DbStatement::sql(u"DELETE FROM max_class_serial  WHERE grp_code=");
  value(st, row[CsGroup]).append(u"   AND doc_type_code=");
  value(st, row[CsDocType]).append(u"   AND cls_id=");
  value(st, row[CsScheme]).append(u"   AND cls_no=");
  value(st, row[CsClassNo]);
  return st;
}

DbStatement insertStatement(const ClassSerialRow &row) {
  DbStatement st = DbStatement::sql(
      u"INSERT INTO max_class_serial(grp_code,doc_type_code,cls_id,cls_no,max_serial,postfix)"
      u" VALUES(");
  // Values go in by field index, so the column list above has to keep the field order.
  for (int f = 0; f < kClassSerialFields; ++f) {
    if (f > 0) st.append(u",");
    value(st, row[size_t(f)]);
  }
  st.append(u")");
  return st;
}

// Characters as the database counts them: a pair of surrogates is one.
qsizetype characters(const QString &s) {
  qsizetype n = 0;
  for (const QChar c : s)
    if (!c.isLowSurrogate()) ++n;
  return n;
}

// Copies the shared error state as it stands, so it has to be called before a rollback or another
// statement can overwrite it.
ClassSerialRowOutcome failed() {
  return {false, saveDbSharedState()};
}

}  // namespace

const QStringList &classSerialTitles() {
  static const QStringList titles{
      QString::fromUtf8("分组"),   QString::fromUtf8("文献类型"), QString::fromUtf8("分类法"),
      QString::fromUtf8("类号"),   QString::fromUtf8("最大号"),   QString::fromUtf8("后缀")};
  return titles;
}

QString strClassSerialTitles() {
  return classSerialTitles().join(u',');
}

// Limits in characters, not bytes, compared with what characters() counts.
const std::array<int, kClassSerialFields> &classSerialWidths() {
  static const std::array<int, kClassSerialFields> widths{10, 4, 4, 20, 20, 10};
  return widths;
}

// The scheme is always a condition, while an empty document type or group code leaves its
// condition out.
DbStatement classSerialExportStatement(const QString &clsId, const QString &docTypeCode,
                                       const QString &grpCode) {
  DbStatement st = DbStatement::sql(
      u"SELECT grp_code,doc_type_code,cls_id,cls_no,max_serial,postfix "
      u"  FROM max_class_serial  WHERE cls_id=");
  st.text(clsId);
  if (!docTypeCode.isEmpty()) st.append(u" AND doc_type_code=").text(docTypeCode);
  if (!grpCode.isEmpty()) st.append(u" AND grp_code=").text(grpCode);
  st.append(u" ORDER BY grp_code,doc_type_code,cls_id,cls_no");
  return st;
}

// Titles must match exactly, but their order is free and extra columns are ignored. Of two columns
// with the same title the first is used. On failure the first title not found is reported and the
// indexes are only partly filled.
bool blnFindClassSerialColumns(const tablefiles::Table &table, ClassSerialColumns *columns,
                               QString *missing) {
  const QStringList &have = table.columns();
  for (int f = 0; f < kClassSerialFields; ++f) {
    const int i = int(have.indexOf(classSerialTitles()[f]));
    if (i < 0) {
      *missing = classSerialTitles()[f];
      return false;
    }
    columns->index[size_t(f)] = i;
  }
  return true;
}

// Trimming comes before the width check, so padding does not count, and a cell of blanks ends up
// stored as NULL.
ClassSerialRow classSerialRowAt(const tablefiles::Table &table, const ClassSerialColumns &columns,
                                int row) {
  ClassSerialRow values;
  for (int f = 0; f < kClassSerialFields; ++f)
    values[size_t(f)] = table.cell(row, columns.index[size_t(f)]).trimmed();
  return values;
}

// Returns the first fault in field order, or an empty text. A postfix of 11 characters, for
// instance, reports actual 11, maximum 10. Each message must start with "ORA-" and five digits,
// because storeClassSerialRow reads the error number from there.
QString strClassSerialRowFault(const tablefiles::Table &table, const ClassSerialColumns &columns,
                               int row, const ClassSerialRow &values) {
  for (int f = 0; f < kClassSerialFields; ++f) {
    const QString column = QString::fromLatin1(kColumnNames[f]).toUpper();
    if (table.isBad(row, columns.index[size_t(f)]))
      return QStringLiteral("ORA-29275: partial multibyte character (\"%1\" in the file)")
          .arg(column);
    const qsizetype n = characters(values[size_t(f)]);
    const int width = classSerialWidths()[size_t(f)];
    if (n > width)
      return QStringLiteral("ORA-12899: value too large for column \"MAX_CLASS_SERIAL\".\"%1\" "
                            "(actual: %2, maximum: %3)")
          .arg(column)
          .arg(n)
          .arg(width);
  }
  return {};
}

ClassSerialRowOutcome storeClassSerialRow(const ClassSerialRow &row, const QString &fault) {
  DbStatement insert = insertStatement(row);
  // A faulty row is not sent to the database. The shared error state is filled in as if the insert
  // had failed, so the caller handles both kinds of failure alike.
  if (!fault.isEmpty()) {
    LIB_DB_ClearError();
    g_intErrKind = ErrExecute;
    // Skips "ORA-" and takes the five digits: "ORA-12899: ..." gives 12899.
    g_lngErrNo = fault.mid(4, 5).toInt();
    g_strErrText = fault;
    g_strErrRoutine = QStringLiteral("LIB_DB_Execute");
    g_strSQL = insert.literalText();
    return failed();
  }
  DbTransaction tx;
  if (!tx.begun()) return failed();
  DbStatement del = deleteStatement(row);
  if (LIB_DB_Run(del) < 0) {
    // A refusal leaves the row to the insert, which then fails on the key;
    // a lock held by a drawing, or a lost connection, fails the row here.
    if (!blnDbFailureIsRefusal()) {
      const ClassSerialRowOutcome out = failed();
      tx.rollback();
      return out;
    }
    LIB_DB_ClearError();
  }
  if (LIB_DB_Run(insert) < 0) {
    const ClassSerialRowOutcome out = failed();
    // Also brings back the row deleted just above, so a failed insert does not lose the old
    // maximum.
    tx.rollback();
    return out;
  }
  if (tx.commit() < 0) return failed();
  return {true, {}};
}

ClassSerialSource openClassSerialSource(const QString &fileName,
                                        const tablefiles::TableChooser &choose) {
  ClassSerialSource src;
  const QString name = fileName.trimmed();
  const QFileInfo info(name);
  if (name.isEmpty() || !info.isFile()) return src;
  // Presumed from here on, so the early returns below need only supply the reason; cancelling and
  // success overwrite it.
  src.outcome = ClassSerialSource::Failed;
  std::unique_ptr<tablefiles::TableFile> file =
      tablefiles::openTableFile(name, info.fileName(), &src.why);
  if (!file) return src;
  std::optional<tablefiles::Table> table;
  switch (tablefiles::chooseAndReadTable(*file, choose, &table, &src.why)) {
    case tablefiles::TableChoice::Cancelled:
      src.outcome = ClassSerialSource::Cancelled;
      return src;
    case tablefiles::TableChoice::Failed:
      return src;
    case tablefiles::TableChoice::Table:
      break;
  }
  QString missing;
  if (!blnFindClassSerialColumns(*table, &src.columns, &missing)) {
    src.why = QStringLiteral("table \"%1\" has no column \"%2\"").arg(table->name(), missing);
    return src;
  }
  // A table with the right columns but no rows counts as a failure with a reason, not as an empty
  // import.
  if (table->rowCount() == 0) {
    src.why = QStringLiteral("table \"%1\" has no rows").arg(table->name());
    return src;
  }
  src.table = std::move(*table);
  src.outcome = ClassSerialSource::Table;
  return src;
}

ClassSerialImportResult runClassSerialImport(const tablefiles::Table &table,
                                             const ClassSerialColumns &columns,
                                             ClassSerialImportSteps &steps) {
  ClassSerialImportResult result;
  const int rows = table.rowCount();
  for (int r = 0; r < rows; ++r) {
    // Asked only between rows, so a stop does not interrupt a row halfway through its delete and
    // insert.
    if (steps.stopAsked()) {
      result.end = ClassSerialImportResult::Stopped;
      return result;
    }
    const ClassSerialRow row = classSerialRowAt(table, columns, r);
    const ClassSerialRowOutcome outcome =
        storeClassSerialRow(row, strClassSerialRowFault(table, columns, r, row));
    if (outcome.stored) {
      ++result.stored;
    } else {
      ++result.failed;
      // Steps receive row numbers counted from 1. If the third of five rows fails and the import
      // is declined, the result is 2 stored and 1 failed, and advanced() was last called with 2.
      if (!steps.goOn(r + 1, outcome)) {
        result.end = ClassSerialImportResult::Declined;
        return result;
      }
    }
    steps.advanced(r + 1);
  }
  return result;
}

}  // namespace orvelt::callno
