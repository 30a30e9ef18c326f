/*
 * Builds the SQL texts and grid cells of a call-number search and runs none of it itself. A search
 * text becomes a pair of statements that share one condition: the list shown to the user and the
 * set of record numbers behind it. For a chosen record, one statement reads the copies and another
 * the loan states, and browserCopyRow joins the two results by accession number. Except for the
 * last two cells of a copy row, which come from shared globals, results depend on the arguments
 * and the code tables.
 */
#include "holdings/callno/authorbrowser.h"

#include "common/codetables.h"
#include "common/dblike.h"
#include "common/dbunicode.h"
#include "common/locations.h"
#include "common/strutil.h"
#include "marc/holdings906.h"
#include "marc/marckeys.h"

namespace orvelt::callno {

BrowserStatements browserCallNoStatements(const QString &text) {
  const QString t = text.trimmed().toUpper();
  if (t.isEmpty()) return {};
  const QString pattern = strSqlLike(likePattern(t, LikeWildcards::Kept));
  return {QStringLiteral(" SELECT call_no,marc_rec_no FROM call_no_lst ") +
              QStringLiteral("  WHERE call_no LIKE ") + pattern +
              QStringLiteral("  ORDER BY call_no"),
          QStringLiteral(" SELECT distinct marc_rec_no FROM call_no_lst ") +
              QStringLiteral("  WHERE call_no LIKE ") + pattern};
}

BrowserStatements browserIndexStatements(const QString &group, const QString &text) {
  QString t = text.trimmed().toUpper();
  if (t.isEmpty()) return {};
  // Normalising and trimming come before the cut, so the length limit applies to the key in its
  // stored form. They can also leave nothing of a text that was not empty, hence the second empty
  // test below.
  if (blnIdxGrpNormalized(group)) t = strNormalizeKey(t);
  t = strTrimBlanksDbcs(t);
  // Stored keys are at most this many GBK bytes, cut before a character
  // that would not fit whole.
  t = t.left(intTextFitBytes(t, g_intIdxKeyLen));
  if (t.isEmpty()) return {};
  const LikePattern key1 = likePattern(t, LikeWildcards::Kept);
  LikePattern key2;
  // key2 stays empty for other groups and when the ISBN has no other form; the condition then has
  // a single LIKE.
  if (group == QLatin1String("05")) {
    const QString alt = strIsbnAltKey(t);
    if (!alt.isEmpty()) key2 = likePattern(alt, LikeWildcards::Kept);
  }
  QString set = QStringLiteral("SELECT distinct marc_rec_no FROM marc_idx ") +
                QStringLiteral("  WHERE marc_idx_grp = ") + strSqlQuote(group);
  // The escape clause belongs to its own LIKE, so it is appended to each literal and not once
  // after the OR.
  const auto literal = [](const LikePattern &p) {
    return strUnistrLiteral(p.text) + p.escapeClause();
  };
  if (key2.text.isEmpty())
    set += QStringLiteral("    AND  marc_idx_cont LIKE ") + literal(key1);
  else
    set += QStringLiteral(" AND  ( marc_idx_cont LIKE ") + literal(key1) +
           QStringLiteral(" OR marc_idx_cont LIKE ") + literal(key2) + QStringLiteral(")");
  return {QStringLiteral(" SELECT call_no,marc_rec_no FROM call_no_lst ") +
              QStringLiteral("  WHERE marc_rec_no in (") + set + QStringLiteral(")") +
              QStringLiteral("  ORDER BY call_no"),
          set};
}

// Because pos is 1-based, the position of a separator is also the 0-based index of the character
// after it. For "A", 0x1F, "B": pos 0 gives "A" and sets pos to 2; pos 2 reads "B" from index 2
// and sets pos to 0.
QString strNextListValue(const QString &list, int &pos) {
  // A position left over from a longer list is clamped, giving an empty value and a restart at 0
  // when no separator follows.
  const qsizetype from = qBound(qsizetype(0), qsizetype(pos), list.size());
  const qsizetype at = list.indexOf(QChar(0x1F), from);
  if (at < 0) {
    pos = 0;
    return list.mid(from);
  }
  pos = int(at) + 1;
  return list.mid(from, at - from);
}

QString strBrowserCopiesSql(const QString &marcNo) {
  return QStringLiteral(
             "    SELECT indi_acct.call_no,        indi_acct.prop_no,        indi_acct.bar_code,"
             "        indi_acct.dis_location,        indi_acct.year, indi_acct.vol_peri, "
             "        indi_acct.book_stat_code,        indi_acct.price,"
             "        indi_acct.carrier_code,        indi_acct.in_date,"
             "        indi_acct.rec_flag_upt_date,        indi_acct.attachment,"
             "        indi_acct.resp_wkr,        indi_acct.remark,"
             "        indi_acct.get_mode_code,        indi_acct.chk_batch_no,"
             "        indi_acct.move_batch   FROM indi_acct  WHERE indi_acct.marc_rec_no = ") +
         strSqlQuote(marcNo) +
         QStringLiteral("  ORDER BY indi_acct.prop_no DESC, indi_acct.dis_location");
}

QString strBrowserLoansSql(const QString &marcNo) {
  return QStringLiteral(
             "    SELECT prop_no,book_lend_flag,total_circ_times   FROM item  WHERE "
             "marc_rec_no = ") +
         strSqlQuote(marcNo) + QStringLiteral("  ORDER BY prop_no DESC,location");
}

QStringList browserCopyTitles() {
  QStringList t;
  for (const char *s :
       {"索书号", "财产号", "条码号", "馆藏地", "年-卷-期", "状态-流通-次数", "价格", "载体类型",
        "入藏日期", "记录变更日期", "附件", "工号", "验收批次", "编目批次", "说明", "类号", "种次"})
    t << QString::fromUtf8(s);
  return t;
}

QStringList browserCopyRow(const typSelectResult &c, int r, const typSelectResult &loans) {
  // Columns of the copy statement.
  enum {
    // Cells are read by column index, so this order must stay that of the select list in
    // strBrowserCopiesSql.
    CallNo,
    PropNo,
    BarCode,
    DisLocation,
    Year,
    VolPeri,
    Stat,
    Price,
    Carrier,
    InDate,
    Changed,
    Attachment,
    Worker,
    Remark,
    GetMode,
    ChkBatch,
    MoveBatch
  };
  QString state = strItemStatusName(c.text(Stat, r));
  const QString prop = c.text(PropNo, r);
  // Each loan row with this accession number adds "-state-count" to the status; a copy without one
  // shows the status alone.
  for (int i = 0; i < loans.lngRecordCount; ++i) {
    if (loans.text(0, i) != prop) continue;
    state +=
        QLatin1Char('-') + strLendStateName(loans.text(1, i)) + QLatin1Char('-') + loans.text(2, i);
  }
  // Must run before the list below is built, since the last two cells read the class and serial
  // from the globals it sets.
  subSplitCallNo(c.text(CallNo, r));
  // The order is that of browserCopyTitles, not of the statement: both batch numbers come before
  // the remark, and GetMode is read but not shown. Year "2020" and volume "3" show as "2020-3".
  return {c.text(CallNo, r),
          prop,
          c.text(BarCode, r),
          strLocationName(c.text(DisLocation, r)),
          c.text(Year, r) + QLatin1Char('-') + c.text(VolPeri, r),
          state,
          c.text(Price, r),
          strCarrierName(c.text(Carrier, r)),
          c.text(InDate, r),
          c.text(Changed, r).left(10),
          c.text(Attachment, r),
          c.text(Worker, r),
          c.text(ChkBatch, r),
          c.text(MoveBatch, r),
          c.text(Remark, r),
          g_strCallNoClass,
          QString::number(g_dblCallNoSerial)};
}

}  // namespace orvelt::callno
