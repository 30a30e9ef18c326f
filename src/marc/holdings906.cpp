#include "marc/holdings906.h"

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "marc/marcedit.h"

QString g_strCallNoClass;
double g_dblCallNoSerial = 0;
bool g_blnHasOpacFlagCol = false;

namespace {
bool isDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}
}  // namespace

void subAddHoldingFields(typMarcRecord &record, int &intFilter, QString &strLocations) {
  DbStatement st = DbStatement::sql(
      u"SELECT prop_no,location,call_no,bar_code,book_stat_code,carrier_code,price,"
      u"year,vol_peri,in_date,get_mode_code,attachment,remark,dis_location "
      u"FROM indi_acct WHERE marc_rec_no=");
  st.text(record.strMarcNo);
  if (intFilter == 2)
    st.append(u" and prop_no in (select text from cont_tmp)");
  else if (intFilter == 3)
    st.append(u" and bar_code in (select text from cont_tmp)");
  // The caller's list of quoted location codes, as the location choosers
  // leave it.
  if (!strLocations.isEmpty())
    st.append(QStringLiteral(" and dis_location in (") + strLocations + u')');
  st.append(u" ORDER BY prop_no ");
  g_intDbRet = LIB_DB_Select(st, g_varResult);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  static const char codes[] = "abcdefghijklmn";
  for (int r = 0; r < g_varResult.lngRecordCount; ++r) {
    QString data;
    for (int c = 0; c < 14; ++c) {
      const QString v = g_varResult.text(c, r);
      if (c == 0 || !v.isEmpty()) data += QChar(MarcSubfieldDelim) + QLatin1Char(codes[c]) + v;
    }
    // A copy that would make the record too long is left out; the rest go on.
    intAppendField(record, NewFieldEntry(QStringLiteral("906"), QStringLiteral("  "), data));
  }
}

void subSplitCallNo(const QString &callNo) {
  g_strCallNoClass.clear();
  g_dblCallNoSerial = 0;
  QString t = callNo;
  const qsizetype comma = t.indexOf(u", ");
  if (comma >= 0) t = t.left(comma);
  if (t.isEmpty()) return;
  const QString para = varGetSysPara(20).toString();
  const QChar sep = para.isEmpty() ? QChar(u' ') : para[0];
  const qsizetype p = t.indexOf(sep);
  if (p < 0) {
    g_strCallNoClass = t;
    return;
  }
  g_strCallNoClass = t.left(p);
  if (p + 1 >= t.size()) return;
  qsizetype d = p + 1;
  while (d < t.size() && !isDigit(t[d])) ++d;
  if (d == t.size()) {
    // No serial: the whole call number sorts as its class part.
    g_strCallNoClass = t;
    return;
  }
  g_strCallNoClass = t.left(d);
  qsizetype e = d;
  while (e < t.size() && isDigit(t[e])) ++e;
  g_dblCallNoSerial = t.mid(d, e - d).toDouble();
}

bool bHasOpacFlagColumn() {
  g_strSQL = QStringLiteral(
      " select column_name from user_tab_columns "
      "   where table_name='INDI_ACCT' and column_name='INDI_OPAC_FLAG'");
  g_intDbRet = LIB_DB_Select(g_strSQL, g_varResult);
  // A failed query must not answer from an earlier query's rows.
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return false;
  }
  return g_varResult.lngRecordCount > 0;
}

QString strNextNumber(const QString &number) {
  if (number.isEmpty() || !isDigit(number.back())) return {};
  qsizetype start = number.size();
  while (start > 0 && isDigit(number[start - 1])) --start;
  // Decimal increment of the digit run, so long barcodes never overflow.
  QString run = number.mid(start);
  qsizetype i = run.size() - 1;
  while (i >= 0 && run[i] == u'9') run[i--] = u'0';
  if (i < 0)
    run.prepend(u'1');
  else
    run[i] = QChar(run[i].unicode() + 1);
  return number.left(start) + run;
}
