/*
 * Builds the SQL for attachment_lst and runs the part that the attachment dialog needs, with
 * values bound between the pieces of text. The int functions report a failed database call as -1.
 * The three ...Statement functions only build, and leave running to the caller. Update and delete
 * find their row through the same appendKeyCondition, so both address a row by the same rule.
 */
#include "attachments/attachmentstore.h"

#include <QDate>

#include <cmath>
#include <QRegularExpression>

#include "common/dblike.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "workspace/core/workspacestore.h"

namespace orvelt::attachments {

namespace {

// A whole count is written as a whole number (1, not 1.0), on both backends.
void appendCount(DbStatement &st, double count) {
  // Whole doubles below 1e15 are exact and fit a qint64, so the cast loses nothing: 3.0 is written
  // as 3. 2.5, and anything from 1e15 up, goes out as a decimal.
  if (count == std::floor(count) && std::fabs(count) < 1e15)
    st.number(qint64(count));
  else
    st.decimal(count);
}

// col = value, or col empty when the value is.
void appendEquals(DbStatement &st, QStringView column, const QString &value) {
  // Begins with AND, so the statement must already have a WHERE. The column name goes into the SQL
  // as it is, and only the value is bound.
  st.append(u" AND ");
  if (value.isEmpty()) {
    // The parentheses keep the OR from loosening the conditions in front of it.
    st.append(u"(").append(column).append(u" IS NULL OR ").append(column).append(u" = '')");
  } else {
    st.append(column).append(u" = ").text(value);
  }
}

}  // namespace

int intLoadCallNos(const QString &marcRecNo, QStringList &callNos) {
  DbStatement st = DbStatement::sql(u"SELECT call_no FROM call_no_lst WHERE marc_rec_no = ");
  st.text(marcRecNo);
  typSelectResult r;
  if (LIB_DB_Select(st, r) < 0) return -1;
  // Cleared only after the select has worked, so a failure leaves the caller's list as it was.
  callNos.clear();
  for (int i = 0; i < r.lngRecordCount; ++i) callNos << r.text(0, i);
  return 0;
}

int intLoadAttachments(const QString &marcRecNo, typSelectResult &rows) {
  DbStatement st = DbStatement::sql(u"SELECT ");
  st.append(kAttachmentColumns).append(u" FROM attachment_lst WHERE marc_rec_no = ").text(marcRecNo);
  return LIB_DB_Select(st, rows) < 0 ? -1 : 0;
}

bool blnStrictCount(const QString &text, double *value) {
  static const QRegularExpression number(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
  if (!number.match(text).hasMatch()) return false;
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok) return false;
  if (value) *value = v;
  return true;
}

void appendKeyCondition(DbStatement &st, const AttachmentKey &key) {
  st.append(u" AND call_no = ").text(key.callNo).append(u" AND attach_name = ").text(key.name);
  appendEquals(st, u"attach_isbn", key.isbn);
  appendEquals(st, u"location", key.location);
  appendEquals(st, u"carrier_code", key.carrier);
  appendEquals(st, u"move_batch", key.moveBatch);
}

int intAttachmentExists(const AttachmentRow &row) {
  DbStatement st = DbStatement::sql(u"SELECT call_no FROM attachment_lst WHERE call_no = ");
  st.text(row.callNo).append(u" AND attach_name = ").text(row.name);
  appendEquals(st, u"location", row.location);
  appendEquals(st, u"carrier_code", row.carrier);
  // Unlike location and carrier, a missing ISBN or batch adds no condition: a new row without an
  // ISBN also counts as stored when the matching row has one.
  if (!row.isbn.isEmpty()) st.append(u" AND attach_isbn = ").text(row.isbn);
  if (!row.moveBatch.isEmpty()) st.append(u" AND move_batch = ").text(row.moveBatch);
  typSelectResult r;
  if (LIB_DB_Select(st, r) < 0) return -1;
  return r.lngRecordCount > 0 ? 1 : 0;
}

// The values must follow the order of kAttachmentColumns. The date is bound twice, for in_date and
// upt_date, so a new row starts with both equal.
int intInsertAttachment(const AttachmentRow &row) {
  DbStatement st = DbStatement::sql(u"INSERT INTO attachment_lst (");
  st.append(kAttachmentColumns).append(u") VALUES (");
  st.text(row.callNo).append(u",").text(row.name).append(u",").text(row.isbn).append(u",");
  appendCount(st, row.count);
  st.append(u",").text(row.location).append(u",").text(row.carrier);
  st.append(u",").text(row.remark).append(u",").text(row.moveBatch).append(u",");
  st.text(row.marcRecNo).append(u",").text(row.date).append(u",").text(row.date);
  st.append(u",").text(row.wkrNo).append(u")");
  return LIB_DB_Run(st) < 0 ? -1 : 0;
}

// The key holds the values as stored before the edit and the row holds the new ones, so even the
// call number or name can change. in_date and marc_rec_no are not set and keep their values.
int intUpdateAttachment(const AttachmentKey &key, const AttachmentRow &row, qint64 *affected) {
  DbStatement st = DbStatement::sql(u"UPDATE attachment_lst SET call_no = ");
  st.text(row.callNo).append(u", attach_name = ").text(row.name);
  st.append(u", attach_isbn = ").text(row.isbn).append(u", attach_count = ");
  appendCount(st, row.count);
  if (!row.location.isEmpty()) st.append(u", location = ").text(row.location);
  if (!row.carrier.isEmpty()) st.append(u", carrier_code = ").text(row.carrier);
  st.append(u", remark = ").text(row.remark).append(u", move_batch = ").text(row.moveBatch);
  st.append(u", upt_date = ").text(row.date).append(u", wkr_no = ").text(row.wkrNo);
  // Gives the key's conditions, which all begin with AND, a clause to follow.
  st.append(u" WHERE 1 = 1");
  appendKeyCondition(st, key);
  return LIB_DB_Run(st, affected) < 0 ? -1 : 0;
}

int intDeleteAttachment(const AttachmentKey &key, qint64 *affected) {
  DbStatement st = DbStatement::sql(u"DELETE FROM attachment_lst WHERE 1 = 1");
  appendKeyCondition(st, key);
  return LIB_DB_Run(st, affected) < 0 ? -1 : 0;
}

DbStatement batchListStatement(const QString &cutOff) {
  DbStatement st = DbStatement::sql(u"SELECT DISTINCT move_batch FROM attachment_lst");
  // Compared as text, a date followed by a time sorts after the bare date, so rows entered on the
  // cut-off day itself are included.
  if (!cutOff.isEmpty()) st.append(u" WHERE in_date >= ").text(cutOff);
  st.append(u" ORDER BY move_batch");
  return st;
}

// Drops the time and counts back in calendar days: 30 days before the 31st is the 1st of the same
// month. A text that is no date comes back as its first ten characters; an empty one stays empty,
// which batchListStatement takes as no cut-off.
QString strRecentCutOff(const QString &today, int limitDay) {
  const QDate d = QDate::fromString(today.left(10), QStringLiteral("yyyy-MM-dd"));
  if (!d.isValid()) return today.left(10);
  return d.addDays(-limitDay).toString(QStringLiteral("yyyy-MM-dd"));
}

// The join leaves out locations without attachments, and DISTINCT folds a location with many of
// them into one row.
DbStatement attachmentLocationsStatement() {
  return DbStatement::sql(
      u"SELECT DISTINCT location_lst.location, location_lst.location_name FROM location_lst, "
      u"attachment_lst WHERE location_lst.location = attachment_lst.location");
}

// Starts from the join with marc, so an attachment without a matching marc record is not listed.
// Each filter that is filled in narrows the result by a further AND.
DbStatement attachmentQueryStatement(const AttachmentQuery &query) {
  DbStatement st = DbStatement::sql(
      u"SELECT marc.m_title, marc.m_author, attachment_lst.call_no, attachment_lst.attach_name, "
      u"attachment_lst.attach_isbn, attachment_lst.attach_count, attachment_lst.location, "
      u"attachment_lst.carrier_code, attachment_lst.remark, attachment_lst.move_batch, "
      u"attachment_lst.marc_rec_no, attachment_lst.in_date, attachment_lst.upt_date, "
      u"attachment_lst.wkr_no FROM attachment_lst, marc WHERE attachment_lst.marc_rec_no = "
      u"marc.marc_rec_no");
  // Skipped for an empty list, since SQL does not accept an empty IN ().
  if (!query.batches.isEmpty()) {
    st.append(u" AND attachment_lst.move_batch IN (");
    for (qsizetype i = 0; i < query.batches.size(); ++i) {
      if (i) st.append(u",");
      st.text(query.batches[i]);
    }
    st.append(u")");
  }
  if (!query.location.isEmpty()) st.append(u" AND attachment_lst.location = ").text(query.location);
  const QString text = query.text.trimmed();
  if (!text.isEmpty()) {
    // Any type other than 0 is compared as an ISBN.
    if (query.type == 0)
      st.append(u" AND attachment_lst.attach_name LIKE ").like(likePattern(text, LikeWildcards::Kept));
    else
      st.append(u" AND attachment_lst.attach_isbn = ").text(text);
  }
  return st;
}

int intAddListedToWorkSpace(const QString &cataNo, const QStringList &listedNumbers) {
  QStringList numbers;
  numbers.reserve(listedNumbers.size());
  // As text, an empty number sorts below the range and one starting with a letter above it, so
  // neither is added.
  for (const QString &no : listedNumbers)
    if (no >= QLatin1String("0000000000") && no <= QLatin1String("9999999999")) numbers << no;
  DbTransaction tx;
  // If the transaction did not begin, no member is added; if adding fails, the return comes before
  // the commit.
  if (!tx.begun() || orvelt::workspace::intAddWorkSpaceMembers(cataNo, numbers) < 0) return -1;
  return tx.commit();
}

// Has no end anchor, unlike blnStrictCount, so whatever follows the number is ignored: "2e3" gives
// 2. Leading blanks are matched too and trimmed off before the conversion.
double dblLeadingNumber(const QString &text) {
  static const QRegularExpression lead(QStringLiteral("^\\s*[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)"));
  const auto m = lead.match(text);
  return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

QString strTotalText(double total) {
  // Fifteen significant digits hide the binary rounding of a sum: 0.1 + 0.2 shows as 0.3.
  return QString::number(total, 'g', 15);
}

}  // namespace orvelt::attachments
