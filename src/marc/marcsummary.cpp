/*
 * Collects a record's short display texts, cuts them to their column widths and writes them to the
 * record's row in the table for its kind. blnMarcSummary fills two parallel lists of column names
 * and values, stmMarcSummaryUpdate turns them into one UPDATE, and intUpdateMarcSummary calls the
 * two in that order and runs the result. When g_blnMarcSummaryCols is off the lists stay empty,
 * and no statement may be built from them, since its SET part would be empty.
 */
#include "marc/marcsummary.h"

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/strutil.h"
#include "marc/displayitem.h"
#include "platform/gbk.h"

#include <QStringList>

// The three dots are counted in the width: at width 40, a text of 41 GBK bytes keeps at most 37 of
// them before the dots.
QString strCutWithEllipsis(const QString &text, int width) {
  if (gbk::width(text) <= width) return text;
  return text.left(intTextFitBytes(text, qMax(width - 3, 0))) + QStringLiteral("...");
}

namespace {

// item is the number handed to strGetDisplayItem; width is counted in GBK bytes, not characters.
struct Column {
  const char *name;
  short item;
  int width;
};

QVector<Column> summaryColumns(int kind) {
  if (kind == MarcKindAuthority)
    return {{"m_classno", 13, 40}, {"m_heading", 10, 80}, {"m_see", 11, 40}, {"m_seealso", 12, 40}};
  return {{"m_call_no", short(kind == MarcKindAcqPool ? 7 : 4), 40},
          {"m_title", 0, 100},
          {"m_author", 1, 100},
          {"m_publisher", 3, 100},
          {"m_pub_year", 8, 20},
          {"m_isbn", 2, 40}};
}

}  // namespace

bool blnMarcSummary(typMarcRecord &record, int intYearGiven, const QString &strPubYear,
                    typMarcSummary *out, int intThisYear) {
  *out = {};
  if (!g_blnMarcSummaryCols) return true;
  const int kind = record.intKind;
  const QVector<Column> columns = summaryColumns(kind);
  for (const Column &c : columns) {
    out->columns << QLatin1String(c.name);
    out->values << strCutWithEllipsis(strGetDisplayItem(record, c.item), c.width);
  }
  // A year text from the caller is used as it stands. The record is searched only when that text
  // is empty and intYearGiven is 0; a nonzero intYearGiven with an empty text adds no pub_year, so
  // the update leaves that column alone.
  if (kind == MarcKindBiblio) {
    QString y = strPubYear;
    if (y.isEmpty() && intYearGiven == 0) {
      const QString shown = strGetDisplayItem(record, 8);
      y = shown.contains(u"不") || shown.startsWith(u'n') ? QString()
                                                          : strExtractPubYear(shown, intThisYear);
    }
    if (!y.isEmpty()) {
      out->columns << QStringLiteral("pub_year");
      out->values << y;
    }
  }
  // Checked before any SQL is built, so one bad value stops the whole update. The user has been
  // told by then, which is why intUpdateMarcSummary returns -1 without calling LIB_ReportError.
  for (qsizetype i = 0; i < out->values.size(); ++i) {
    const QString cause = strUnstorableText(out->values[i]);
    if (cause.isEmpty()) continue;
    const QString &column = out->columns[i];
    subMarcSetError(QStringLiteral("intUpdateMarcSummary"), column + QStringLiteral(": ") + cause);
    intShowMsg(QStringLiteral("E摘要字段%1含有%2，记录不能保存！").arg(column, cause));
    g_intDbRet = -1;
    return false;
  }
  return true;
}

DbStatement stmMarcSummaryUpdate(const typMarcRecord &record, const typMarcSummary &summary) {
  const int kind = record.intKind;
  const char *table = kind == MarcKindAcqPool     ? "asord_marc"
                      : kind == MarcKindAuthority ? "au_marc"
                                                  : "marc";
  DbStatement st = DbStatement::sql(QStringLiteral("UPDATE %1 set ").arg(QLatin1String(table)));
  for (qsizetype i = 0; i < summary.columns.size(); ++i) {
    st.append(i ? QStringLiteral(",") : QString()).append(summary.columns[i] + u'=');
    // The display texts are record text; the year is plain.
    if (summary.columns[i] == u"pub_year")
      st.text(summary.values[i]);
    else
      st.stored(summary.values[i]);
  }
  st.append(QStringLiteral(" WHERE %1_rec_no=").arg(QLatin1String(table))).text(record.strMarcNo);
  return st;
}

int intUpdateMarcSummary(typMarcRecord &record, int intYearGiven, const QString &strPubYear) {
  typMarcSummary summary;
  if (!blnMarcSummary(record, intYearGiven, strPubYear, &summary)) return -1;
  if (summary.columns.isEmpty()) return 0;
  DbStatement st = stmMarcSummaryUpdate(record, summary);
  g_intDbRet = LIB_DB_Run(st);
  // The statement stays in g_strSQL for whoever reads it after the update.
  if (g_intDbRet >= 0) g_strSQL = st.literalText();
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return -1;
  }
  return 0;
}
