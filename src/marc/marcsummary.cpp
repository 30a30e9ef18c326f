#include "marc/marcsummary.h"

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "common/messages.h"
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
  const char *table = kind == MarcKindAcqPool     ? "asord_marc"
                      : kind == MarcKindAuthority ? "au_marc"
                                                  : "marc";
  DbStatement st = DbStatement::sql(QStringLiteral("UPDATE %1 set ").arg(QLatin1String(table)));
  bool first = true;
  auto set = [&](const QString &column) -> DbStatement & {
    st.append(first ? QString() : QStringLiteral(",")).append(column + u'=');
    first = false;
    return st;
  };
  for (const Column &c : columns)
    set(QLatin1String(c.name))
        .stored(strCutWithEllipsis(strGetDisplayItem(record, c.item), c.width));
  if (kind == MarcKindBiblio) {
    QString y = strPubYear;
    if (y.isEmpty() && intYearGiven == 0) {
      const QString shown = strGetDisplayItem(record, 8);
      y = shown.contains(u"不") || shown.startsWith(u'n') ? QString() : strExtractPubYear(shown);
    }
    if (!y.isEmpty()) set(QStringLiteral("pub_year")).text(y);
  }
  st.append(QStringLiteral(" WHERE %1_rec_no=").arg(QLatin1String(table))).text(record.strMarcNo);
  qsizetype which = 0;
  const QString cause = st.unstorableText(&which);
  if (!cause.isEmpty()) {
    const QString column =
        which < columns.size() ? QLatin1String(columns[which].name) : QLatin1String("pub_year");
    subMarcSetError(QStringLiteral("intUpdateMarcSummary"), column + QStringLiteral(": ") + cause);
    intShowMsg(QStringLiteral("E摘要字段%1含有%2，记录不能保存！").arg(column, cause));
    g_intDbRet = -1;
    return -1;
  }
  g_intDbRet = LIB_DB_Run(st);
  // The statement stays in g_strSQL for whoever reads it after the save.
  if (g_intDbRet >= 0) g_strSQL = st.literalText();
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return -1;
  }
  return 0;
}
