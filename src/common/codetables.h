#pragma once
// The code tables: shared vocabularies loaded once after login into
// process-wide select results, the look-ups over them, and the fixed code
// lists that have no table. Dialogs index the arrays directly (row = list
// index + 2); column 0 is every look-up's key.

#include <QString>
#include <QVariant>

#include "common/dbresult.h"

extern typSelectResult g_arrLocation;
extern typSelectResult g_arrCircType;
extern typSelectResult g_arrCircTypeSort;
extern typSelectResult g_arrClsScheme;
extern typSelectResult g_arrClsGroup;
extern typSelectResult g_arrDocType;
extern typSelectResult g_arrCarrier;
extern typSelectResult g_arrGetMode;
extern typSelectResult g_arrLanguage;
extern typSelectResult g_arrCountry;
extern typSelectResult g_arrReaderType;
extern typSelectResult g_arrLendGrade;
extern typSelectResult g_arrWorker;
extern typSelectResult g_arrDepartment;
// Loaded for the circulation side; nothing here reads them.
extern typSelectResult g_arrCircRule;
extern typSelectResult g_arrRuleComp;
extern typSelectResult g_arrStatType;
extern typSelectResult g_arrStatTemplate;
extern typSelectResult g_arrViolate;
extern typSelectResult g_arrCloseDay;
extern typSelectResult g_arrOpenTime;
extern typSelectResult g_arrDepartmentUsed;
extern typSelectResult g_arrLocaGroup;
extern typSelectResult g_arrGroupRuleComp;
extern typSelectResult g_arrLimitType;

// Runs the selects in their fixed order; a failure (except of stat_template)
// is reported and stops the load, keeping what was loaded so far. 0 or -1.
int intLoadBaseCodes();

// Name look-ups: the name of the first record whose key equals the code, or
// the code itself when it is absent.
QString strLocationName(const QString &code);
QString strLocationShortName(const QString &code);  // falls back to the full name
QString strDepartmentName(const QString &code);
QString strDocTypeName(const QString &code);
QString strReaderTypeName(const QString &code);
QString strWorkerName(const QString &code);
QString strClsGroupName(const QString &code);
QString strCarrierName(const QString &code);
QString strClsSchemeName(const QString &code);
QString strClsSchemeMarcField(const QVariant &schemeId);  // "" when absent
int intDocTypeProp(const QString &code);                  // 0 when absent

// Index look-ups: the 0-based record index, -1 when absent, except
// intCircTypeIndex which gives 0 so that a combo box selects the first type.
int intArrayIndex(const typSelectResult &array, const QVariant &key);
int intClsGroupIndex(const QString &code);
int intCircTypeIndex(const QString &code);
int intDocTypeIndex(const QString &code);
int intClsSchemeIndex(const QVariant &schemeId);
int intLendGradeIndex(const QString &code);
int intCarrierIndex(const QString &code);
int intGetModeIndex(const QString &code);

// Fixed code lists (exact, case-sensitive).
QString strMarcTypeName(const QString &code);
QString strMarcTypeCode(const QString &name);
QString strMarcStatusName(const QString &code);
QString strItemStatusName(const QString &code);
QString strLendStateName(const QString &code);  // the code itself when unknown

namespace orvelt::codes {
// The number written at the start of a text (sign, digits, decimal point,
// exponent; blanks skipped), 0 when it starts with anything else.
double leadingNumber(const QString &text);
// Whether a text is wholly a number as leadingNumber reads it.
bool isWholeNumber(const QString &text, double *value);
}  // namespace orvelt::codes
