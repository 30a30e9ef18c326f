#pragma once
// What a query gives back: the result every select fills and the texts-only
// form of the long lists. Headers that hold or pass results include this
// alone; the statements themselves are in common/db.h.

#include <QString>
#include <QVariant>
#include <QVector>

// The result of every query, and the shape of the code tables, the message
// table and the parameter table. Cells are indexed (field, row): row 0 holds
// the column names, row 1 the type codes (10 text, 3 and 4 integers, 7
// double, anything else other), rows 2 .. lngRecordCount + 1 the values.
struct typSelectResult {
  int lngRecordCount = 0;
  int intFieldCount = 0;
  QVector<QVector<QVariant>> arrCell;  // arrCell[field][row]

  const QVariant &cell(int field, int row) const;
  // Record r counted from 0, as callers read it: cell (field, r + 2).
  const QVariant &value(int field, int record) const { return cell(field, record + 2); }
  // A whole number reads in its digits (1000000, not "1e+06").
  QString text(int field, int record) const;
  QString fieldName(int field) const { return cell(field, 0).toString(); }
  int fieldType(int field) const { return cell(field, 1).toInt(); }
};

// Type codes of row 1.
enum : int {
  DbTypeText = 10,
  DbTypeInteger = 3,
  DbTypeLong = 4,
  DbTypeDouble = 7,
  DbTypeOther = 0
};

// A select read once as texts, field by field, without a QVariant per
// cell: arrText[field][record] (records counted from 0) is what
// typSelectResult::text(field, record) gives for the same select, and
// arrFieldType[field] its fieldType. For the long lists read only to be
// shown.
struct typSelectTexts {
  int lngRecordCount = 0;
  int intFieldCount = 0;
  QVector<QString> arrFieldName;
  QVector<int> arrFieldType;
  QVector<QVector<QString>> arrText;  // arrText[field][record]
};
