#include "marc/marcsummary.h"

#include "common/db.h"
#include "common/dbunicode.h"
#include "common/errorreport.h"
#include "common/strutil.h"
#include "marc/displayitem.h"
#include "platform/gbk.h"

#include <QStringList>

QString strCutWithEllipsis(const QString &text, int width) {
  if (gbk::width(text) <= width) return text;
  return text.left(intTextFitBytes(text, qMax(width - 3, 0))) + QStringLiteral("...");
}

int intUpdateMarcSummary(typMarcRecord &record, int intYearGiven, const QString &strPubYear) {
  if (!g_blnMarcSummaryCols) return 0;
  struct Column {
    const char *name;
    short item;
    int width;
  };
  const int kind = record.intKind;
  QVector<Column> columns;
  if (kind == MarcKindAuthority) {
    columns = {
        {"m_classno", 13, 40}, {"m_heading", 10, 80}, {"m_see", 11, 40}, {"m_seealso", 12, 40}};
  } else {
    columns = {{"m_call_no", short(kind == MarcKindAcqPool ? 7 : 4), 40},
               {"m_title", 0, 100},
               {"m_author", 1, 100},
               {"m_publisher", 3, 100},
               {"m_pub_year", 8, 20},
               {"m_isbn", 2, 40}};
  }
  // The statement is kept as text for reports; where every value is plain
  // text it runs with the values bound, and is not parsed anew each save.
  QStringList assignments, bound;
  QVector<QVariant> values;
  bool plain = true;
  auto set = [&](const QString &column, const QString &literal, const QString &value) {
    assignments << column + u'=' + literal;
    values << value;
    bound << column + u'=' + strSqlPlaceholder(int(values.size()));
    if (!blnLiteralIsText(value)) plain = false;
  };
  for (const Column &c : columns) {
    const QString v = strCutWithEllipsis(strGetDisplayItem(record, c.item), c.width);
    set(QLatin1String(c.name), strUnistrLiteral(v), v);
  }
  if (kind == MarcKindBiblio) {
    QString y = strPubYear;
    if (y.isEmpty() && intYearGiven == 0) {
      const QString shown = strGetDisplayItem(record, 8);
      y = shown.contains(u"不") || shown.startsWith(u'n') ? QString() : strExtractPubYear(shown);
    }
    if (!y.isEmpty()) set(QStringLiteral("pub_year"), strSqlQuote(y), y);
  }
  const char *table = kind == MarcKindAcqPool     ? "asord_marc"
                      : kind == MarcKindAuthority ? "au_marc"
                                                  : "marc";
  g_strSQL = QStringLiteral("UPDATE %1 set ").arg(QLatin1String(table)) + assignments.join(u',') +
             QStringLiteral(" WHERE %1_rec_no=").arg(QLatin1String(table)) +
             strSqlQuote(record.strMarcNo);
  if (plain) {
    values << record.strMarcNo;
    g_intDbRet = LIB_DB_ExecuteValues(
        QStringLiteral("UPDATE %1 set ").arg(QLatin1String(table)) + bound.join(u',') +
            QStringLiteral(" WHERE %1_rec_no=").arg(QLatin1String(table)) +
            strSqlPlaceholder(int(values.size())),
        values);
  } else {
    g_intDbRet = LIB_DB_Execute(g_strSQL);
  }
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return -1;
  }
  return 0;
}
