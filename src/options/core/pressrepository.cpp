/*
 * Reads, checks and changes the publisher table, and sorts and searches a loaded list in memory.
 * Statements are built as text in the global g_strSQL and their result goes to g_intDbRet, so each
 * function fills the first just before running it. Changes run one per transaction, while the list
 * loaders hand back the database result without reporting a failure. Sorting and searching work on
 * the loaded columns and do not query again.
 */
#include "options/core/pressrepository.h"

#include <QStringView>

#include <algorithm>
#include <numeric>

#include "common/dbtransaction.h"
#include "common/errorreport.h"

namespace orvelt::options {
namespace {

// The order is the meaning of a column index: strPressColumn looks names up here, and
// intLoadPressList selects its columns in this order.
const char *const kColumns[kPressColumnCount] = {
    "press_code", "press_name",   "press_address", "press_postcode", "press_tele",
    "press_fax",  "press_ftp",    "url",           "press_email",    "cont_address",
    "reg_date",   "country_code", "area_code",     "remark"};

// A short list is filled up with quoted empty strings and surplus values are ignored, so the
// number of arguments is fixed.
QString argumentList(const QStringList &values) {
  QStringList quoted;
  for (int i = 0; i < kPressColumnCount; ++i)
    quoted << strSqlQuote(i < values.size() ? values[i] : QString());
  return quoted.join(QLatin1Char(','));
}

// One statement in a transaction of its own; a failure is undone and
// reported.
int intRunInTransaction(bool procedure) {
  // g_strSQL must already hold the statement. The result is 0, or -1 after the error was reported.
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return -1;
  }
  g_intDbRet = procedure ? LIB_DB_CallProc(g_strSQL, 1) : LIB_DB_Execute(g_strSQL, 0);
  if (g_intDbRet < 0) {
    // The change is undone before the error is reported.
    tx.rollback();
    LIB_ReportError();
    return -1;
  }
  if (tx.commit() < 0) {
    LIB_ReportError();
    return -1;
  }
  return 0;
}

int intCallInTransaction(const QString &call) {
  g_strSQL = call;
  return intRunInTransaction(true);
}

}  // namespace

QString strPressColumn(int column) {
  return column >= 0 && column < kPressColumnCount ? QLatin1String(kColumns[column]) : QString();
}

int intLoadPressList(typSelectTexts &result) {
  QStringList cols;
  for (const char *c : kColumns) cols << QStringLiteral("press.") + QLatin1String(c);
  g_strSQL = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) +
             QStringLiteral(" FROM press ORDER BY press.press_code, press.press_name");
  // A negative result goes back unreported, so the caller has to deal with it.
  g_intDbRet = LIB_DB_SelectTexts(g_strSQL, result);
  return g_intDbRet;
}

int intLoadUsedCountries(typSelectResult &result) {
  g_strSQL = QStringLiteral(
      "SELECT country_code.country_code, country_code.country_name FROM country_code WHERE "
      "country_code.code_use_flag = '1'");
  g_intDbRet = LIB_DB_Select(g_strSQL, result);
  return g_intDbRet;
}

// Returns 1 when the pair exists, 0 when it is free and -1 on a database error, so the result must
// not be tested as a plain truth value.
int intPressPairTaken(const QString &code, const QString &name, const QString *excludeCode,
                      const QString *excludeName) {
  g_strSQL = QStringLiteral(
                 "SELECT press.press_code, press.press_name FROM press WHERE press.press_code = ") +
             strSqlQuote(code) + QStringLiteral(" AND press.press_name = ") + strSqlQuote(name);
  // While a publisher is edited its own row would match its unchanged pair; excluding the old pair
  // keeps that from counting as taken. Both parts are needed for the exclusion to apply.
  if (excludeCode && excludeName)
    g_strSQL += QStringLiteral(" AND NOT (press.press_code = ") + strSqlQuote(*excludeCode) +
                QStringLiteral(" AND press.press_name = ") + strSqlQuote(*excludeName) +
                QLatin1Char(')');
  typSelectResult found;
  g_intDbRet = LIB_DB_Select(g_strSQL, found);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return -1;
  }
  return found.lngRecordCount > 0 ? 1 : 0;
}

int intDeletePress(const QString &code, const QString &name) {
  g_strSQL = QStringLiteral("DELETE FROM press WHERE press_code=") + strSqlQuote(code) +
             QStringLiteral(" AND press_name=") + strSqlQuote(name);
  // Runs as a plain statement, not as a procedure call.
  return intRunInTransaction(false);
}

QString strInsertPressCall(const QStringList &values) {
  return QStringLiteral("insert_press ") + argumentList(values);
}

QString strUpdatePressCall(const QStringList &values, const QString &oldCode,
                           const QString &oldName) {
  // The old pair follows the filled-up values, so it keeps the same argument positions however
  // short the list is.
  return QStringLiteral("update01_press ") + argumentList(values) + QLatin1Char(',') +
         strSqlQuote(oldCode) + QLatin1Char(',') + strSqlQuote(oldName);
}

int intAddPress(const QStringList &values) {
  return intCallInTransaction(strInsertPressCall(values));
}

int intChangePress(const QStringList &values, const QString &oldCode, const QString &oldName) {
  return intCallInTransaction(strUpdatePressCall(values, oldCode, oldName));
}

void subSortPressRows(typSelectTexts &result, int field) {
  if (field < 0 || field >= result.intFieldCount || result.lngRecordCount < 2) return;
  const QVector<QString> &key = result.arrText[field];
  // Row numbers are sorted instead of rows, because the data lies in columns: keys C, A, B give
  // the order 1, 2, 0, which is then applied to each column.
  std::vector<int> order(size_t(result.lngRecordCount));
  std::iota(order.begin(), order.end(), 0);
  // Stable, so rows with equal keys keep their earlier order. It must finish before the columns
  // are rebuilt, since key refers to one of them.
  std::stable_sort(order.begin(), order.end(),
                   [&key](int a, int b) { return QStringView(key[a]).compare(key[b]) < 0; });
  for (QVector<QString> &column : result.arrText) {
    QVector<QString> sorted;
    sorted.reserve(column.size());
    // Each row number occurs once in order, so no text is moved from twice.
    for (int r : order) sorted << std::move(column[r]);
    column = std::move(sorted);
  }
}

int intFindPressRow(const typSelectTexts &result, int field, const QString &text, int from) {
  if (field < 0 || field >= result.intFieldCount) return -1;
  const QVector<QString> &column = result.arrText[field];
  // A negative start counts as 0. Passing the last hit plus one finds the next match; there is no
  // wrap to the top.
  for (int r = std::max(0, from); r < result.lngRecordCount; ++r)
    if (column[r].startsWith(text, Qt::CaseSensitive)) return r;
  return -1;
}

}  // namespace orvelt::options
