/*
 * Lists batches of copies, counts and collects their records, changes them and searches a number
 * range for gaps, all through SQL built as DbStatement. BatchKind picks the source: hand-over
 * documents come from transfer_doc, retrospective batches from indi_acct rows matched by name and
 * kNoChkBatch. Reads go through the local select(), which leaves the statement and its result code
 * in g_strSQL and g_intDbRet and reports failures, so callers just return -1. Listings and
 * statistics touch their output only after their queries succeeded. For the gap search,
 * strCheckMissingRange must normalise the range before findMissingNumbers converts it to integers.
 */
#include "batches/core/copybatches.h"

#include <QDate>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/dblike.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/settingsregistry.h"
#include "common/strutil.h"
#include "common/textlog.h"
#include "common/u8.h"
#include "platform/gbk.h"

namespace orvelt::batches {

namespace {

// Copies of a retrospective batch carry no acceptance batch.
constexpr char16_t kNoChkBatch[] = u" AND (chk_batch_no IS NULL OR chk_batch_no='')";

// An empty result is a success here too, so callers that need a row must look at lngRecordCount
// themselves. The globals are overwritten by each query and describe only the latest one.
int select(const DbStatement &st, typSelectResult &out) {
  g_strSQL = st.literalText();
  g_intDbRet = LIB_DB_Select(st, out);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return -1;
  }
  return 0;
}

// Reads a count or sum as an integer. A record past the end gives 0, so an empty result needs no
// check by the caller; the text goes through a double and is rounded to the nearest whole number.
qint64 whole(const typSelectResult &r, int field, int record) {
  if (record >= r.lngRecordCount) return 0;
  return qint64(std::llround(dblFirstNumber(r.text(field, record))));
}

// The records of the batch's copies, appended as a sub-select.
void appendCopyRecords(BatchKind kind, const QString &name, DbStatement &st) {
  if (kind == BatchKind::HandOver) {
    st.append(u"SELECT marc_rec_no FROM transfer_doc WHERE move_batch=").text(name);
  } else {
    // The sub-select is left open at its end: the caller has written the opening parenthesis and
    // must append the closing one.
    st.append(u"SELECT marc_rec_no FROM indi_acct WHERE move_batch=").text(name).append(kNoChkBatch);
  }
}

QString cataloguerText(const typSelectResult &r) {
  QStringList parts;
  for (int i = 0; i < r.lngRecordCount; ++i)
    parts << r.text(0, i) + u'(' + r.text(1, i) + u')';
  return parts.join(u',');
}

// Counts marc rows per cata_oper. The IN test makes a record count once however many copies or
// document rows it has. For a hand-over document, rows without a positive copys contribute no
// record. The text in out changes only on success.
int cataloguers(BatchKind kind, const QString &name, QString &out) {
  DbStatement st = DbStatement::sql(u"SELECT cata_oper,count(*) FROM marc WHERE marc_rec_no IN (");
  if (kind == BatchKind::HandOver) {
    st.append(u"SELECT marc_rec_no FROM transfer_doc WHERE move_batch=")
        .text(name)
        .append(u" AND copys>0");
  } else {
    appendCopyRecords(kind, name, st);
  }
  // Equal counts in the order of the workers, so that a list reads the same
  // on every backend.
  st.append(u") GROUP BY cata_oper ORDER BY count(*) desc, cata_oper");
  typSelectResult r;
  if (select(st, r) < 0) return -1;
  out = cataloguerText(r);
  return 0;
}

// The inequality works as an exclusive or. Archiving reads transfer_doc and writes
// transfer_doc_bak; restoring swaps the two. For Archive with source true, true != true is false,
// hence transfer_doc.
QString tableOf(ArchiveDirection direction, bool source) {
  const bool bak = (direction == ArchiveDirection::Archive) != source;
  return bak ? QStringLiteral("transfer_doc_bak") : QStringLiteral("transfer_doc");
}

}  // namespace

int intLimitDay() {
  // The default steps in only when the setting has no value at all; a stored value is converted as
  // it stands.
  const QVariant v = settings().value(QStringLiteral("LimitDay"));
  return v.isValid() ? v.toInt() : settingDefault(QStringLiteral("LimitDay")).toInt();
}

QString strRecentStart(int days) {
  // Cut to ten characters so that a time of day after the date does not make the strict format
  // fail.
  const QDate today =
      QDate::fromString(varGetSysValue(1).toString().left(10), QStringLiteral("yyyy-MM-dd"));
  if (!today.isValid()) return {};
  // Year first and zero-filled, so comparing two such texts gives the same order as comparing the
  // dates.
  return today.addDays(-days).toString(QStringLiteral("yyyy-MM-dd"));
}

// Builds one statement in the order SQL demands: WHERE conditions, then GROUP BY, then ORDER BY. A
// hand-over document has many rows in transfer_doc and is folded into one by grouping, while
// move_batch_lst is listed row by row.
int intListBatches(BatchKind kind, const BatchListOptions &options, QVector<BatchRow> &rows) {
  const bool handOver = kind == BatchKind::HandOver;
  DbStatement st = DbStatement::sql(handOver ? u"SELECT move_batch,max(send_cata_date),"
                                               u"max(send_store_date) FROM transfer_doc"
                                             : u"SELECT move_batch,create_date FROM move_batch_lst");
  const QString prefix = options.prefix.trimmed();
  // Remembers whether a WHERE is already there, since prefix and date limit are independent and
  // the second condition must then begin with AND.
  bool where = false;
  if (!prefix.isEmpty()) {
    st.append(u" WHERE move_batch LIKE ").like(likePattern(prefix, LikeWildcards::Kept));
    where = true;
  }
  if (options.recentOnly) {
    // Without a readable server date the listing fails instead of silently dropping the limit the
    // user asked for.
    const QString start = strRecentStart(options.limitDays);
    if (start.isEmpty()) {
      LIB_ReportError();
      return -1;
    }
    // For hand-over documents the limit filters rows before they are grouped. A document is listed
    // when at least one of its rows is recent enough, and both max() dates are taken over those
    // rows alone.
    st.append(where ? u" AND " : u" WHERE ")
        .append(handOver ? u"send_cata_date>=" : u"create_date>=")
        .text(start);
  }
  if (handOver) st.append(u" GROUP BY move_batch");
  // In both date orders move_batch comes second, so batches of the same date keep a fixed order.
  if (!options.byDate)
    st.append(u" ORDER BY move_batch");
  else
    st.append(handOver ? u" ORDER BY max(send_cata_date) desc, move_batch"
                       : u" ORDER BY create_date desc, move_batch");
  typSelectResult r;
  if (select(st, r) < 0) return -1;
  rows.clear();
  rows.reserve(r.lngRecordCount);
  for (int i = 0; i < r.lngRecordCount; ++i) {
    if (handOver)
      rows.append({r.text(0, i), r.text(1, i), r.text(2, i)});
    else
      rows.append({r.text(0, i), QString(), r.text(1, i)});
  }
  return 0;
}

QString strPriceText(double value) {
  // Always two decimals at this point, so there is a decimal point that stops the zero stripping:
  // 100 becomes "100.00", then "100." and finally "100", not "1".
  QString t = QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
  while (t.endsWith(u'0')) t.chop(1);
  if (t.endsWith(u'.')) t.chop(1);
  // A small negative value rounds to negative zero: -0.001 gives "-0.00", which is stripped to
  // "-0".
  return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

// Runs several queries one after another, reusing one result object, and fills a local BatchStats.
// The caller's stats is assigned at the very end, so a failure halfway leaves no mixture of old
// and new figures.
int intBatchStats(BatchKind kind, const QString &name, BatchStats &stats) {
  BatchStats s;
  typSelectResult r;
  if (kind == BatchKind::HandOver) {
    // A copy counts when its record is in the document and the copy itself carries the batch name;
    // copies of the same record under another name stay out.
    DbStatement copies = DbStatement::sql(
        u"SELECT count(*) FROM indi_acct WHERE marc_rec_no IN "
        u"(SELECT marc_rec_no FROM transfer_doc WHERE move_batch=");
    copies.text(name).append(u") AND move_batch=").text(name);
    if (select(copies, r) < 0) return -1;
    s.copies = whole(r, 0, 0);

    DbStatement batches =
        DbStatement::sql(u"SELECT DISTINCT chk_batch_no FROM transfer_doc WHERE move_batch=");
    batches.text(name).append(u" ORDER BY chk_batch_no");
    if (select(batches, r) < 0) return -1;
    QStringList names;
    for (int i = 0; i < r.lngRecordCount; ++i) names << r.text(0, i);
    s.chkBatches = names.join(u',');

    if (cataloguers(kind, name, s.cataloguers) < 0) return -1;

    // The records that have copies of the acceptance batch the document
    // gives for them, each counted once, and those of them audited.
    DbStatement records = DbStatement::sql(
        u"SELECT count(*),sum(CASE WHEN marc_use_flag>'3' THEN 1 ELSE 0 END) FROM marc "
        u"WHERE marc_rec_no IN (SELECT indi_acct.marc_rec_no FROM indi_acct,transfer_doc "
        u"WHERE indi_acct.marc_rec_no=transfer_doc.marc_rec_no "
        u"AND indi_acct.chk_batch_no=transfer_doc.chk_batch_no AND transfer_doc.move_batch=");
    records.text(name).append(u")");
    if (select(records, r) < 0) return -1;
    s.records = whole(r, 0, 0);
    // The sum over no records is NULL in SQL, unlike the count, which is 0. The flag is compared
    // as text and anything above '3' counts here, whereas the retrospective branch below asks for
    // exactly "4".
    s.audited = whole(r, 1, 0);
  } else {
    // One pass gives both figures: a record with three copies adds 1 to the distinct count and 3
    // to count(*).
    DbStatement head =
        DbStatement::sql(u"SELECT count(distinct marc_rec_no),count(*),sum(price) FROM indi_acct "
                         u"WHERE move_batch=");
    head.text(name).append(kNoChkBatch);
    if (select(head, r) < 0) return -1;
    s.records = whole(r, 0, 0);
    s.copies = whole(r, 1, 0);
    s.price = strPriceText(r.lngRecordCount ? dblFirstNumber(r.text(2, 0)) : 0.0);

    if (cataloguers(kind, name, s.cataloguers) < 0) return -1;

    DbStatement audited = DbStatement::sql(u"SELECT count(*) FROM marc WHERE marc_rec_no IN (");
    appendCopyRecords(kind, name, audited);
    audited.append(u") AND marc_use_flag=").text(QStringLiteral("4"));
    if (select(audited, r) < 0) return -1;
    s.audited = whole(r, 0, 0);
  }
  stats = s;
  return 0;
}

// The query returns one row per copy in the wanted order, and the loop keeps the first appearance
// of each record: A, B, A, C becomes A, B, C. Duplicates are removed here because the sort columns
// belong to the copies, not to the record.
int intCataRecords(BatchKind kind, const QString &name, bool byTime, QStringList &records) {
  DbStatement st;
  if (kind == BatchKind::HandOver) {
    // The join needs both record and acceptance batch to agree, so a copy of the same record from
    // another acceptance batch does not bring the record in.
    st = DbStatement::sql(
        u"SELECT indi_acct.marc_rec_no FROM indi_acct,transfer_doc "
        u"WHERE indi_acct.marc_rec_no=transfer_doc.marc_rec_no "
        u"AND indi_acct.chk_batch_no=transfer_doc.chk_batch_no AND indi_acct.move_batch=");
    st.text(name).append(u" AND transfer_doc.move_batch=").text(name);
    // prop_no follows the time as second key, so copies with equal times still have a defined
    // order.
    st.append(byTime ? u" ORDER BY indi_acct.check_time, indi_acct.prop_no"
                     : u" ORDER BY indi_acct.prop_no");
  } else {
    st = DbStatement::sql(u"SELECT marc_rec_no FROM indi_acct WHERE move_batch=");
    st.text(name).append(kNoChkBatch);
    st.append(byTime ? u" ORDER BY in_date,prop_no" : u" ORDER BY prop_no");
  }
  typSelectResult r;
  if (select(st, r) < 0) return -1;
  records.clear();
  QSet<QString> seen;
  for (int i = 0; i < r.lngRecordCount; ++i) {
    const QString no = r.text(0, i);
    if (!seen.contains(no)) {
      seen.insert(no);
      records << no;
    }
  }
  return 0;
}

// Returns finished SQL text, not a DbStatement, so the name has to be quoted here with
// strSqlQuote. The conditions on the acceptance batch must stay in step with those of
// intCataRecords.
QString strCataSummaryQuery(BatchKind kind, const QString &name) {
  if (kind == BatchKind::HandOver)
    return QStringLiteral(
               "SELECT distinct indi_acct.marc_rec_no FROM indi_acct,transfer_doc "
               "WHERE indi_acct.marc_rec_no=transfer_doc.marc_rec_no "
               "AND indi_acct.chk_batch_no=transfer_doc.chk_batch_no AND transfer_doc.move_batch=") +
           strSqlQuote(name);
  return QStringLiteral("SELECT distinct marc_rec_no FROM indi_acct WHERE move_batch=") +
         strSqlQuote(name) + QString::fromUtf16(kNoChkBatch);
}

QString strCataTitle(BatchKind kind, const QString &name) {
  return u8(kind == BatchKind::HandOver ? "【MARC】采购交接单-" : "【MARC】回溯批次-") + name;
}

int intCardRecords(BatchKind kind, const QString &name, QStringList &records) {
  DbStatement st;
  if (kind == BatchKind::HandOver) {
    st = DbStatement::sql(u"SELECT marc_rec_no FROM transfer_doc WHERE move_batch=");
    // Sorting by acceptance batch first keeps the cards of one acceptance batch together; no
    // DISTINCT, because each document row stands for its own card entry.
    st.text(name).append(u" ORDER BY chk_batch_no, marc_rec_no");
  } else {
    st = DbStatement::sql(u"SELECT distinct marc_rec_no FROM indi_acct WHERE move_batch=");
    st.text(name).append(kNoChkBatch).append(u" ORDER BY marc_rec_no");
  }
  typSelectResult r;
  if (select(st, r) < 0) return -1;
  records.clear();
  for (int i = 0; i < r.lngRecordCount; ++i) records << r.text(0, i);
  return 0;
}

bool blnFitUserLocation_MoveBatch(BatchKind kind, const QString &name) {
  if (varGetSysPara(47).toString() != QLatin1String("1")) return true;
  DbStatement st = DbStatement::sql(u"SELECT DISTINCT location FROM indi_acct WHERE move_batch=");
  st.text(name);
  if (kind == BatchKind::Retrospective) st.append(kNoChkBatch);
  typSelectResult r;
  if (select(st, r) < 0) return false;
  // Stops at the first location outside the worker's rights, so one message appears however many
  // are refused. A batch without copies yields no location and passes.
  for (int i = 0; i < r.lngRecordCount; ++i) {
    if (!blnInUserLocation(r.text(0, i))) {
      intShowMsg(u8("E没有相关馆藏地的操作权限"));
      return false;
    }
  }
  return true;
}

// Rights, locations and the question come before the transaction opens, so no transaction is held
// while a dialog waits. The two counts come from the caller and decide only which question is
// asked.
int intPassToHoldings(const QString &name, qint64 records, qint64 audited, QString *date) {
  if (!blnCheckRight(QStringLiteral("2018"), 0, true)) return 1;
  if (!blnFitUserLocation_MoveBatch(BatchKind::HandOver, name)) return 1;
  if (intShowMsg(audited != records ? QStringLiteral("WBM002") : QStringLiteral("QBM004")) == 2)
    return 1;
  // Read once, so that the procedure and the caller's *date get the same value even if the date
  // changes in between.
  const QString today = varGetSysValue(1).toString();
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return -1;
  }
  DbStatement call = DbStatement::call(QStringLiteral("update01_transfer_doc"));
  call.text(name).text(today).text(varGetSysValue(4).toString());
  g_strSQL = call.literalText();
  g_intDbRet = LIB_DB_Run(call);
  // Stricter than select(): a positive code counts as failure too. The rollback comes before the
  // report, so the transaction is not left open while the error is handled.
  if (g_intDbRet != 0) {
    tx.rollback();
    LIB_ReportError();
    return -1;
  }
  if (tx.commit() != 0) {
    LIB_ReportError();
    return -1;
  }
  if (date) *date = today;
  return 0;
}

// Both kinds of batch write their name into the same move_batch column of indi_acct. The look into
// transfer_doc keeps a new retrospective batch from sharing a name with a hand-over document
// there, which would mix their copies in queries by name alone.
int intCreateRetroBatch(const QString &typed, QString *stored) {
  const QString name = typed.trimmed();
  if (name.isEmpty()) return 1;
  DbStatement used = DbStatement::sql(u"SELECT move_batch FROM transfer_doc WHERE move_batch=");
  used.text(name);
  typSelectResult r;
  if (select(used, r) < 0) return -1;
  if (r.lngRecordCount > 0) {
    intShowMsg(u8("E存在与此回溯批次相同的交接批次，请修改回溯批次号"));
    return 1;
  }
  DbStatement ins =
      DbStatement::sql(u"INSERT INTO move_batch_lst(move_batch,create_date) VALUES(");
  ins.text(name).append(u",").text(varGetSysValue(1).toString()).append(u")");
  g_strSQL = ins.literalText();
  g_intDbRet = LIB_DB_Run(ins);
  if (g_intDbRet != 0) {
    LIB_ReportError();
    return -1;
  }
  if (stored) *stored = name;
  return 0;
}

int intDeleteRetroBatch(const QString &name) {
  // One statement: a copy entered meanwhile elsewhere keeps the batch.
  DbStatement del = DbStatement::sql(u"DELETE FROM move_batch_lst WHERE move_batch=");
  del.text(name).append(u" AND NOT EXISTS (SELECT 1 FROM indi_acct WHERE move_batch=");
  del.text(name).append(kNoChkBatch).append(u")");
  // A DELETE that matches no row is still a success for the database, so the row count is what
  // tells a refusal from a deletion.
  qint64 rows = 0;
  g_strSQL = del.literalText();
  g_intDbRet = LIB_DB_Run(del, &rows);
  if (g_intDbRet != 0) {
    LIB_ReportError();
    return -1;
  }
  if (rows == 0) {
    intShowMsg(u8("E该批次下仍有复本，不能删除，请查实"));
    return 1;
  }
  return 0;
}

// --- The hand-over archive ----------------------------------------------

QStringList transferDocColumns() {
  // intMoveDocuments uses this list for both the INSERT and the SELECT, so the two tables need not
  // agree in column order. A column left out here would be lost in a move, because the source row
  // is deleted afterwards.
  return {QStringLiteral("chk_batch_no"),    QStringLiteral("marc_rec_no"),
          QStringLiteral("move_batch"),      QStringLiteral("cata_flag"),
          QStringLiteral("store_flag"),      QStringLiteral("cata_wkr"),
          QStringLiteral("store_wkr"),       QStringLiteral("send_cata_date"),
          QStringLiteral("send_store_date"), QStringLiteral("send_cata_wkr"),
          QStringLiteral("send_store_wkr"),  QStringLiteral("print_card_flag"),
          QStringLiteral("print_card_wkr"),  QStringLiteral("copys"),
          QStringLiteral("remark")};
}

int intListArchive(ArchiveDirection direction, const QString &prefix, QStringList &names) {
  // Reads the table a move in this direction would take from, so the names offered are those that
  // intMoveDocuments can find.
  DbStatement st = DbStatement::sql(QStringLiteral("SELECT DISTINCT move_batch FROM %1 WHERE "
                                                   "move_batch LIKE ")
                                        .arg(tableOf(direction, true)));
  st.like(likePattern(prefix, LikeWildcards::Kept)).append(u" ORDER BY move_batch");
  typSelectResult r;
  if (select(st, r) < 0) return -1;
  names.clear();
  for (int i = 0; i < r.lngRecordCount; ++i) names << r.text(0, i);
  return 0;
}

// Fetches the document's rows once, each with a 1 or 0 telling whether its record has matching
// copies, and does the counting in the loop instead of in further queries.
int intArchiveStats(ArchiveDirection direction, const QString &name, ArchiveStats &stats) {
  const QString s = tableOf(direction, true);
  // Per row of the document whose record has copies of its acceptance
  // batch; rows whose record is missing from marc drop out.
  DbStatement st = DbStatement::sql(
      QStringLiteral(
          "SELECT s.move_batch, s.marc_rec_no, m.marc_use_flag, s.send_cata_date, "
          "s.send_store_date, s.remark, s.store_flag, CASE WHEN s.marc_rec_no IN "
          "(SELECT i.marc_rec_no FROM indi_acct i, %1 t WHERE i.marc_rec_no=t.marc_rec_no "
          "AND i.chk_batch_no=t.chk_batch_no AND t.move_batch=")
          .arg(s));
  st.text(name).append(QStringLiteral(") THEN 1 ELSE 0 END FROM %1 s, marc m WHERE s.move_batch=")
                           .arg(s));
  st.text(name).append(u" AND s.marc_rec_no=m.marc_rec_no");
  typSelectResult r;
  if (select(st, r) < 0) return -1;
  ArchiveStats a;
  for (int i = 0; i < r.lngRecordCount; ++i) {
    // Rows without matching copies are left out of all three counts, which keeps catalogued and
    // stored from exceeding titles.
    if (r.text(7, i) != QLatin1String("1")) continue;
    ++a.titles;
    if (r.text(2, i) > QLatin1String("3")) ++a.catalogued;
    if (r.text(6, i) == QLatin1String("1")) ++a.stored;
  }
  // Row 0 supplies the dates and the remark even when the loop skipped it for the counts.
  if (r.lngRecordCount > 0) {
    a.sendCata = r.text(3, 0);
    a.sendStore = r.text(4, 0);
    a.remark = r.text(5, 0);
  }
  stats = a;
  return 0;
}

// One document with 5 titles and 4 stored blocks the whole selection. A document with no counted
// titles has 0 equal to 0 and does not block.
bool blnArchiveMovable(const QVector<ArchiveStats> &selected) {
  if (selected.isEmpty()) return false;
  for (const ArchiveStats &a : selected)
    if (a.titles != a.stored) return false;
  return true;
}

// Each document is copied and then deleted within one transaction, so it ends up in one table
// only. With three names and a failure at the second, the result is 1 with *failed true; the third
// is not tried.
int intMoveDocuments(ArchiveDirection direction, const QStringList &names, bool *failed) {
  if (failed) *failed = false;
  const QString from = tableOf(direction, true), to = tableOf(direction, false);
  const QString cols = transferDocColumns().join(u',');
  int moved = 0;
  for (const QString &name : names) {
    DbTransaction tx;
    if (!tx.begun()) {
      LIB_ReportError();
      if (failed) *failed = true;
      return moved;
    }
    // The three-argument arg() fills target, source and the column list, the last in both places
    // where %3 stands.
    DbStatement copy = DbStatement::sql(
        QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2 WHERE move_batch=")
            .arg(to, from, cols));
    copy.text(name);
    DbStatement del =
        DbStatement::sql(QStringLiteral("DELETE FROM %1 WHERE move_batch=").arg(from));
    del.text(name);
    g_strSQL = copy.literalText();
    g_intDbRet = LIB_DB_Run(copy);
    // The delete runs only after the copy succeeded; otherwise the rows would vanish without
    // having reached the other table.
    if (g_intDbRet == 0) {
      g_strSQL = del.literalText();
      g_intDbRet = LIB_DB_Run(del);
    }
    if (g_intDbRet != 0) {
      tx.rollback();
      LIB_ReportError();
      if (failed) *failed = true;
      return moved;
    }
    if (tx.commit() != 0) {
      LIB_ReportError();
      if (failed) *failed = true;
      return moved;
    }
    ++moved;
  }
  return moved;
}

// --- Missing accession numbers -------------------------------------------

namespace {
// The largest qint64 has 19 digits, so some 19-digit serials would overflow. With 18, the size of
// the range, end - begin + 1, fits as well.
constexpr int kMaxSerialWidth = 18;
}

// The order of the checks matters: equal lengths are established before the loop indexes both
// texts together, and digits and width before toLongLong is trusted to give the real value. The
// normalised range is what findMissingNumbers expects.
QString strCheckMissingRange(MissingRange &range) {
  range.prefix = range.prefix.trimmed().toUpper();
  range.begin = range.begin.trimmed().toUpper();
  range.end = range.end.trimmed().toUpper();
  if (range.begin.isEmpty() || range.end.isEmpty()) return u8("请输入财产号!");
  if (range.begin.size() != range.end.size()) return u8("起止的财产号不等长!");
  for (qsizetype i = 0; i < range.begin.size(); ++i) {
    // Compared with '0' to '9' directly, since QChar::isDigit would also accept the digits of
    // other scripts.
    for (QChar c : {range.begin.at(i), range.end.at(i)})
      if (c < u'0' || c > u'9') return u8("财产号中含有非数字字符!");
  }
  // Held as 64-bit numbers: up to 18 digits always fit.
  if (range.begin.size() > kMaxSerialWidth) return u8("财产流水号不能超过18位!");
  if (range.begin.toLongLong() > range.end.toLongLong()) return u8("起始财产号大于截至财产号!");
  return {};
}

namespace {

// The serials of the sorted stored numbers that lie in the range, each
// once, ascending; a number whose serial is not all digits is no serial.
std::vector<qint64> storedSerials(const QString &prefix, int width, qint64 begin, qint64 end,
                                  const QStringList &sortedExisting) {
  std::vector<qint64> out;
  out.reserve(size_t(sortedExisting.size()));
  for (const QString &no : sortedExisting) {
    // With prefix "A" and width 4, "A0012" goes on and "A012" is dropped for its length. "AB012"
    // passes this line and falls out at the digit test, because "B" stands where the serial
    // begins.
    if (no.size() != prefix.size() + width || !no.startsWith(prefix)) continue;
    qint64 n = 0;
    bool digits = true;
    for (qsizetype i = prefix.size(); i < no.size() && digits; ++i) {
      const QChar c = no[i];
      digits = c >= u'0' && c <= u'9';
      n = n * 10 + (c.unicode() - u'0');
    }
    if (!digits || n < begin || n > end) continue;
    out.push_back(n);
  }
  // Sorted again as numbers, because the walk needs ascending order. Duplicates must go because
  // the caller subtracts the size of this list from the size of the range.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The gaps between the stored serials, in order; false when step said stop.
bool walkGaps(const QString &prefix, int width, qint64 begin, qint64 end,
              const std::vector<qint64> &stored, QVector<MissingNumber> &out,
              const MissingSearchCallbacks &cb, qint64 total) {
  qint64 done = 0;
  auto tick = [&] {
    // Counts stored and missing numbers alike, and calls step at multiples of 4096 only, so the
    // callback costs little in a long walk. Without a callback nothing is counted and the walk is
    // never stopped.
    if (!cb.step || (++done & 4095) != 0) return true;
    return cb.step(done, total);
  };
  // Both ends are included. Serials are filled with zeros to the width of the range: 42 at width 6
  // becomes "000042".
  auto emitRange = [&](qint64 from, qint64 to) {
    for (qint64 n = from; n <= to; ++n) {
      const QString serial = QString::number(n).rightJustified(width, u'0');
      out.append({prefix + serial, serial});
      if (!tick()) return false;
    }
    return true;
  };
  // The lowest serial not yet accounted for. For 1 to 8 with 3, 4 and 7 stored: 3 emits 1 and 2, 4
  // emits nothing, 7 emits 5 and 6, and the step after the loop emits 8.
  qint64 next = begin;
  for (qint64 s : stored) {
    if (s > next && !emitRange(next, s - 1)) return false;
    next = s + 1;
    if (!tick()) return false;
  }
  if (next <= end && !emitRange(next, end)) return false;
  // Brings the progress to its full value, which the steps of 4096 seldom hit exactly. A stop
  // returned even here counts as a cancellation.
  if (cb.step && !cb.step(total, total)) return false;
  return true;
}

}  // namespace

QVector<MissingNumber> missingNumbers(const QString &prefix, int width, qint64 begin, qint64 end,
                                      const QStringList &sortedExisting) {
  QVector<MissingNumber> out;
  const std::vector<qint64> stored = storedSerials(prefix, width, begin, end, sortedExisting);
  // The empty callbacks mean that the walk cannot be stopped and the total of 0 is never read. No
  // limit on the number of results applies on this path.
  walkGaps(prefix, width, begin, end, stored, out, {}, 0);
  return out;
}

// The range must have passed strCheckMissingRange. Stored numbers are fetched by one query, the
// size of the gaps is computed from them, and only then is the list built, so an oversized range
// is refused before memory is spent on it.
MissingSearch findMissingNumbers(const MissingRange &range, QVector<MissingNumber> &out,
                                 const MissingSearchCallbacks &cb, qint64 *count) {
  out.clear();
  const QString first = range.prefix + range.begin, last = range.prefix + range.end;
  DbStatement st = DbStatement::sql(u"SELECT prop_no FROM indi_acct WHERE prop_no>=");
  st.text(first).append(u" AND prop_no<=").text(last);
  // The bounds compare as text, where "A00015" lies between "A0001" and "A0100"; the length
  // condition keeps such longer numbers out.
  st.append(u" AND length(prop_no)=length(").text(first).append(u") ORDER BY prop_no");
  typSelectResult r;
  if (select(st, r) < 0) return MissingSearch::Failed;
  QStringList existing;
  existing.reserve(r.lngRecordCount);
  for (int i = 0; i < r.lngRecordCount; ++i) existing << r.text(0, i);
  // The numbers have been copied to existing, so the result is released before the walk.
  r = typSelectResult();
  const int width = int(range.begin.size());
  const qint64 b = range.begin.toLongLong(), e = range.end.toLongLong();
  const std::vector<qint64> stored = storedSerials(range.prefix, width, b, e, existing);
  // Known before a single number is made: the range less what it holds.
  const qint64 missing = (e - b + 1) - qint64(stored.size());
  // Set before the limit is tested, so that a caller told TooMany can still show how many there
  // are.
  if (count) *count = missing;
  if (missing > kMaxMissingNumbers) return MissingSearch::TooMany;
  out.reserve(qsizetype(missing));
  if (!walkGaps(range.prefix, width, b, e, stored, out, cb, missing + qint64(stored.size()))) {
    // Drops the part already listed, so a cancelled search is not mistaken for a complete short
    // list.
    out.clear();
    return MissingSearch::Cancelled;
  }
  return MissingSearch::Listed;
}

int intFindMissingNumbers(const MissingRange &range, QVector<MissingNumber> &out) {
  return findMissingNumbers(range, out) == MissingSearch::Listed ? 0 : -1;
}

int intAppendNumberList(const QString &path, const QStringList &numbers, QString *why) {
  for (const QString &n : numbers) {
    // A character that GBK cannot hold does not survive encoding and decoding unchanged. The whole
    // list is tested before the file is touched.
    if (gbk::decode(gbk::encode(n)) != n) {
      if (why) *why = u8("财产号“%1”含有GBK之外的字符，无法保存。").arg(n);
      return -1;
    }
  }
  // The list goes in whole or not at all: a failed line cuts the file back
  // to what it held before the first.
  qint64 oldSize = -1;
  {
    // ReadWrite creates a missing file but does not truncate an existing one. The inner block
    // closes the file again before intAppendTextLine writes to the same path.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) {
      if (why) *why = u8("无法写入文件“%1”：%2").arg(path, f.errorString());
      return -1;
    }
    oldSize = f.size();
  }
  for (const QString &n : numbers) {
    QString reason;
    if (intAppendTextLine(path, n, TextLogEncoding::Gbk, &reason) != 0) {
      // Removes the lines already appended in this call. A file that was created by it stays
      // behind with length 0.
      QFile::resize(path, oldSize);
      if (why) *why = u8("无法写入文件“%1”：%2").arg(path, reason);
      return -1;
    }
  }
  return 0;
}

}  // namespace orvelt::batches
