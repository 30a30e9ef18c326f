#pragma once
// The publisher table as the publisher windows read and write it: the list,
// the countries a publisher may have, the test for a code and name already
// taken, and the delete, add and change, each in its own transaction. A
// failed write is undone and reported here; the caller keeps what was typed.

#include <QString>
#include <QStringList>

#include "common/dbresult.h"

namespace orvelt::options {

// The columns of press in the order the list selects them and the
// procedures take them.
inline constexpr int kPressColumnCount = 14;
enum PressColumn : int {
  PressCode = 0,
  PressName = 1,
  PressAddress = 2,
  PressCountry = 11,
  PressArea = 12,
  PressRemark = 13
};
QString strPressColumn(int column);

// Every row, its 14 columns, ordered by code (the names of one code in
// order too, so that the list reads alike each time), into the held result. The
// layer's return code; a failure is left in the last-error record.
int intLoadPressList(typSelectTexts &result);

// The countries in use (code_use_flag '1'): field 0 the code, 1 the name,
// in the table's order. The layer's return code, not reported.
int intLoadUsedCountries(typSelectResult &result);

// 1 when a row has this code and name (the text as typed), 0 when none,
// -1 when the query failed (reported). With excludeCode/excludeName set,
// the row being changed, which has them, is not counted.
int intPressPairTaken(const QString &code, const QString &name,
                      const QString *excludeCode = nullptr, const QString *excludeName = nullptr);

// Deletes the row of the pair in a transaction: 0, or -1 after the
// failure was undone and reported.
int intDeletePress(const QString &code, const QString &name);

// insert_press with the 14 values, and update01_press with them and the
// pair the row had, each through the procedure call with empty values sent
// as one blank, in a transaction of its own: 0, or -1 after the failure was
// undone and reported.
int intAddPress(const QStringList &values);
int intChangePress(const QStringList &values, const QString &oldCode, const QString &oldName);

// The call texts themselves (the values through strSqlQuote).
QString strInsertPressCall(const QStringList &values);
QString strUpdatePressCall(const QStringList &values, const QString &oldCode,
                           const QString &oldName);

// Reorders the held result by one of its fields, ascending, texts by code
// point, rows with equal texts in the order they had.
void subSortPressRows(typSelectTexts &result, int field);

// The first record from `from` on (counted from 0) whose field begins with
// the text, compared as typed; -1 when none.
int intFindPressRow(const typSelectTexts &result, int field, const QString &text, int from);

}  // namespace orvelt::options
