/*
 * Turns the copies in indi_acct into 906 fields, splits call numbers and counts numbers upwards.
 * Copies are read for one record at a time or in batches for many; both ways share the columns,
 * the filters and the row formatting, and the fields reach a record through
 * subAppendHoldingFields. The split leaves its result in two globals, which the next split
 * overwrites.
 */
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

namespace {

// The order is the subfield order: prop_no becomes $a, location $b, and so on to dis_location as
// $n. A column added or moved here must be matched in the codes of holdingFieldData.
constexpr char kCopyColumns[] =
    "prop_no,location,call_no,bar_code,book_stat_code,carrier_code,price,"
    "year,vol_peri,in_date,get_mode_code,attachment,remark,dis_location ";

// The filters of the copies after the record condition.
void appendCopyFilters(DbStatement &st, int filter, const QString &locations) {
  // Each filter begins with "and", so the statement must already hold a complete condition. Other
  // filter values add no restriction by number or barcode.
  if (filter == 2)
    st.append(u" and prop_no in (select text from cont_tmp)");
  else if (filter == 3)
    st.append(u" and bar_code in (select text from cont_tmp)");
  // The caller's list of quoted location codes, as the location choosers
  // leave it.
  if (!locations.isEmpty())
    st.append(QStringLiteral(" and dis_location in (") + locations + u')');
}

// One copy row's 906 data from its first column on: $a always, $b to $n
// when not empty.
QString holdingFieldData(const typSelectResult &rows, int row, int firstColumn) {
  // firstColumn is 1 for the batch query, whose column 0 is the record number, and 0 for the
  // single one. The two leading blanks are the indicators that subAppendHoldingFields cuts off
  // again.
  static const char codes[] = "abcdefghijklmn";
  QString data = QStringLiteral("  ");
  for (int c = 0; c < 14; ++c) {
    const QString v = rows.text(firstColumn + c, row);
    if (c == 0 || !v.isEmpty()) data += QChar(MarcSubfieldDelim) + QLatin1Char(codes[c]) + v;
  }
  return data;
}

}  // namespace

void subAddHoldingFields(typMarcRecord &record, int &intFilter, QString &strLocations) {
  DbStatement st = DbStatement::sql(QStringLiteral("SELECT ") + QLatin1String(kCopyColumns) +
                                    QStringLiteral("FROM indi_acct WHERE marc_rec_no="));
  st.text(record.strMarcNo);
  appendCopyFilters(st, intFilter, strLocations);
  st.append(u" ORDER BY prop_no ");
  g_intDbRet = LIB_DB_Select(st, g_varResult);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  QStringList fields;
  for (int r = 0; r < g_varResult.lngRecordCount; ++r) fields << holdingFieldData(g_varResult, r, 0);
  subAppendHoldingFields(record, fields);
}

int intLoadHoldingFields(const QStringList &marcNos, int intFilter, const QString &strLocations,
                         QHash<QString, QStringList> &fields) {
  // 450 numbers make three statements, of 200, 200 and 50.
  constexpr qsizetype kBatch = 200;
  for (qsizetype from = 0; from < marcNos.size(); from += kBatch) {
    DbStatement st = DbStatement::sql(QStringLiteral("SELECT marc_rec_no,") +
                                      QLatin1String(kCopyColumns) +
                                      QStringLiteral("FROM indi_acct WHERE marc_rec_no in ("));
    const QStringList batch = marcNos.mid(from, kBatch);
    for (qsizetype i = 0; i < batch.size(); ++i) {
      if (i) st.append(u",");
      st.text(batch[i]);
    }
    st.append(u")");
    appendCopyFilters(st, intFilter, strLocations);
    st.append(u" ORDER BY marc_rec_no,prop_no ");
    // A local result, so g_varResult keeps its rows, unlike in subAddHoldingFields.
    typSelectResult rows;
    g_intDbRet = LIB_DB_Select(st, rows);
    if (g_intDbRet < 0) return -1;
    // Fields are added to what the map already holds. A number found in two batches, or a map used
    // for a second load, would get its copies twice, so the numbers should be distinct and the map
    // empty.
    for (int r = 0; r < rows.lngRecordCount; ++r)
      fields[rows.text(0, r)] << holdingFieldData(rows, r, 1);
  }
  return 0;
}

void subAppendHoldingFields(typMarcRecord &record, const QStringList &fields) {
  // A copy that would make the record too long is left out; the rest go on.
  for (const QString &f : fields)
    intAppendField(record, NewFieldEntry(QStringLiteral("906"), f.left(2), f.mid(2)));
}

// With "/" as separator, "TP312/C12-2, 3" is cut at ", " to "TP312/C12-2"; the class part is
// "TP312/C", the serial 12, and the "-2" is dropped. Without a separator the whole text is the
// class part and the serial stays 0.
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
  // A separator at the very end is left out of the class part, whereas one with text after it is
  // kept.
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
  // Trailing nines turn to zeros until a digit can take the carry: "A0199" gives "A0200". When all
  // were nines, i ends at -1 and a 1 goes in front.
  qsizetype i = run.size() - 1;
  while (i >= 0 && run[i] == u'9') run[i--] = u'0';
  if (i < 0)
    run.prepend(u'1');
  else
    run[i] = QChar(run[i].unicode() + 1);
  return number.left(start) + run;
}
