/*
 * Stores a finished report in the database as one head row and numbered detail lines.
 * subHistoryFromGrid flattens the grid into the report's counts and lines; intSaveHistory then, in
 * one transaction, takes the next number, inserts the head and inserts the details in batches. The
 * database calls share global error state, which is read to tell a taken number from other
 * failures, so it must be cleared between attempts.
 */
#include "reports/core/reporthistory.h"

#include <QVariant>
#include <QVector>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"

namespace orvelt::reports {

void subHistoryFromGrid(const HistoryGrid &g, HistoryReport *r) {
  // The counts and the lines differ on purpose: a grid of 12 rows and 5 columns gives colCount 4
  // and rowCount 10 but 11 lines, because grid row 1 is stored too. Hidden columns are included in
  // colCount, though their cells are left out.
  r->colCount = std::max(0, g.cols - 1);
  r->rowCount = std::max(0, g.rows - 2);
  r->details.clear();
  std::vector<int> shown;
  // A column past the end of colShown counts as shown.
  for (int c = g.fixedCols; c < g.cols; ++c)
    if (size_t(c) >= g.colShown.size() || g.colShown[size_t(c)]) shown.push_back(c);
  const QString sep = QString::fromLatin1(kHistoryCellSeparator);
  r->details.reserve(std::max(0, g.rows - 1));
  QString line;
  for (int row = 1; row < g.rows; ++row) {
    line.clear();
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i) line += sep;
      line += g.cell(row, shown[i]);
    }
    r->details << line;
  }
}

QString strNextResultNo(const QString &highest) {
  const QString t = highest.trimmed();
  if (t.isEmpty()) return QStringLiteral("0000000001");
  // As a whole number, as the number always was; a text that is none
  // counts as 0.
  bool ok = false;
  const qint64 n = t.toLongLong(&ok);
  // Padded with zeros to ten digits, so numbers of this width sort alike as text and as numbers:
  // "0000000041" gives "0000000042".
  return QStringLiteral("%1").arg(ok ? n + 1 : 1, 10, 10, QLatin1Char('0'));
}

namespace {

// The key of the head row refused the number: another workstation stored
// a report under it since it was read.
bool numberTaken() {
  // The detail key's name begins with the head key's name, so the first match alone would also
  // accept a refused detail row.
  return g_lngErrNo == 1 && g_strErrText.contains(QLatin1String("PK_STAT_RESULT"), Qt::CaseInsensitive) &&
         !g_strErrText.contains(QLatin1String("PK_STAT_RESULT_DETL"), Qt::CaseInsensitive);
}

int readNumber(QString *no) {
  g_strSQL = QStringLiteral("select max(result_no) from stat_result");
  typSelectResult r;
  g_intDbRet = LIB_DB_Select(g_strSQL, r);
  if (g_intDbRet < 0) return -1;
  *no = strNextResultNo(r.lngRecordCount > 0 ? r.text(0, 0) : QString());
  return 0;
}

int insertHead(const HistoryReport &r, const QString &no, const QString &when) {
  DbStatement st = DbStatement::sql(
      u"insert into stat_result(result_no,datetime,app,addorder,simpleprint,"
      u"label0,label1,label2,label3,label4,label5,label6,colcount,rowcount) values(");
  st.text(no).append(u",").text(when).append(u",").text(r.app).append(u",");
  st.number(r.addOrder).append(u",").number(r.simplePrint);
  // The column list names label0 to label6, so labels must hold exactly seven texts or the values
  // no longer match the columns.
  for (const QString &l : r.labels) st.append(u",").text(l);
  st.append(u",").number(r.colCount).append(u",").number(r.rowCount).append(u")");
  g_intDbRet = LIB_DB_Run(st);
  return g_intDbRet;
}

const QString kDetl = QStringLiteral("insert_stat_result_detl");

int insertDetails(const HistoryReport &r, const QString &no, const HistorySaveHooks &hooks) {
  const qsizetype n = r.details.size();
  for (qsizetype from = 0; from < n; from += kHistoryDetailBatch) {
    if (hooks.beforeDetails) hooks.beforeDetails(int(from));
    const qsizetype to = std::min(n, from + kHistoryDetailBatch);
    QVector<QVector<QVariant>> rows;
    rows.reserve(to - from);
    // Line numbers start at 1 and run on across batches, as i is the index in the whole report.
    for (qsizetype i = from; i < to; ++i) rows.push_back({no, qint64(i + 1), r.details[i]});
    const int done = LIB_DB_CallProcRows(kDetl, rows);
    if (done < 0) return -1;
    // Zero means the batch is stored; a positive result goes on to the single calls below.
    if (done == 0) continue;
    // Refused as a whole: one by one, the row that fails is met and named.
    for (qsizetype i = from; i < to; ++i) {
      DbStatement call = DbStatement::call(kDetl);
      call.text(no).number(i + 1).text(r.details[i]);
      g_intDbRet = LIB_DB_Run(call);
      if (g_intDbRet < 0) return -1;
    }
  }
  return 0;
}

}  // namespace

int intSaveHistory(const HistoryReport &report, QString *resultNo,
                   const HistorySaveHooks &hooks) {
  LIB_DB_ClearError();
  // Read once before the loop, so a retry with another number keeps the same time.
  const QString when = varGetSysValue(9).toString();
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return -1;
  }
  auto fail = [&] {
    // The failure is kept while the transaction is undone, then shown.
    const DbSharedState failure = saveDbSharedState();
    tx.rollback();
    restoreDbSharedState(failure);
    LIB_ReportError();
    return -1;
  };
  QString no;
  // Each attempt reads the highest number afresh. Only a taken number is tried again, up to
  // kHistoryNumberTries attempts; any other error ends the save at once.
  for (int attempt = 1;; ++attempt) {
    if (readNumber(&no) < 0) return fail();
    if (insertHead(report, no, when) == 0) break;
    if (!numberTaken() || attempt >= kHistoryNumberTries) return fail();
    LIB_DB_ClearError();
  }
  if (insertDetails(report, no, hooks) < 0) return fail();
  if (tx.commit() < 0) {
    LIB_ReportError();
    return -1;
  }
  // Set only after the commit, so on failure the caller's text is untouched.
  if (resultNo) *resultNo = no;
  return 0;
}

}  // namespace orvelt::reports
