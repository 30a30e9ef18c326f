#pragma once
// The check of a record in its editor grid against the field rules of its
// MARC format (g_arrFieldInfo), its ISBNs and the language and country code
// tables (g_arrLanguage, g_arrCountry). It reads the grid rows and changes
// none of them (only the grid's subfield cursor moves); the record window
// shows the rows it finds in its check list and the save acts on the code.

#include <QString>
#include <QVector>

#include "recordwindow/editor/editorgrid.h"

namespace orvelt::editor {

// One row of the check list: the tag and what is wrong.
struct CheckRow {
  QString strTag;
  QString strMessage;
  bool operator==(const CheckRow &) const = default;
};

// The result of a check:
//   0  no problem;
//  -1  a mandatory field missing or a grid row that failed its rules;
//  -2  no such error, but an ISBN (010 $a for "C", 020 $a for "U") that
//      fails its check digit;
//  -3  neither, but a language or country code missing from its table.
struct CheckResult {
  int intCode = 0;
  QVector<CheckRow> arrRows;
};

// The whole check of the grid for a record of type letter marcType and
// format (0 CNMARC, 1 USMARC, 2 and 3 their authority formats). Rows come in
// this order: missing mandatory fields (rules from the third on), then each
// grid row's problems from row 2, then the codes, then the ISBNs.
CheckResult checkRecordGrid(EditorGrid &grid, const QString &marcType, int format);

// One grid row against the rule of its tag: -1 when it passes, 0 when it
// failed (its rows appended to rows).
int intCheckField(EditorGrid &grid, int row, int format, QVector<CheckRow> &rows);

// The language and country codes of the grid (101 $a and 102 $a for "C";
// 008 positions 35-37 and 15-17 for "U"; none otherwise) against the code
// tables: -1 when they pass or are absent, 0 when one is missing (its row
// appended).
int intCheckLangCountry(EditorGrid &grid, const QString &marcType, QVector<CheckRow> &rows);

// The country code a USMARC place of publication (008 positions 15-17)
// stands for: a three-letter place by its last letter (u US, c CA, k UK,
// a AU, else its first two letters), a shorter one as it is.
QString strUsPlaceCountry(const QString &place);

}  // namespace orvelt::editor
