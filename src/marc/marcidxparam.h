#pragma once
// Index groups, display items, title fields, abbreviation patterns and stop
// words, read once after login from marc_idx_para, title_field and stopword.
// Columns are formats as intMarcFormat numbers them (0 C, 1 U, 2 c, 3 u).

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

struct typIdxGroup {
  QString strGrp = QStringLiteral("  ");  // two characters
  QString strFields;                      // field specifications, comma-separated
  QString strName;
  short intStopWord = 0;  // 1: keys are normalised with the stop-word lists
};

// [format][row 0 .. g_intIdxGroupMax]; the last row is always empty.
extern std::array<QVector<typIdxGroup>, 4> g_arrIdxGroup;
extern std::array<QVector<typIdxGroup>, 4> g_arrDisplayItem;
extern short g_intIdxGroupMax;
// marc_field in serial order, then one empty element.
extern QStringList g_arrTitleFieldCN;
extern QStringList g_arrTitleFieldUS;
// 0 CNMARC, 1 USMARC.
extern std::array<QString, 2> g_strAbbrevPattern;
extern std::array<QString, 2> g_strAbbrevGroups;
// Stop-word list, removed strings and the two sets of stop characters.
extern std::array<QString, 4> g_strStopWord;

// 0 when every table was loaded, -1 otherwise (a failed query leaves the
// last-error record to the database layer; too few stop-word rows are
// logged).
int intInitMarcIdxParam();
