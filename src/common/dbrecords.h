#pragma once
// A select read record by record into the caller's own rows, for the long
// lists read only to be shown: no table of every cell (typSelectTexts) is
// made first and then copied out of.

#include <QString>
#include <QVector>

#include <functional>

class DbStatement;

namespace orvelt::db {
class RowCells;
struct Column;
}  // namespace orvelt::db

// One record of LIB_DB_SelectRecords.
class DbRecordTexts {
 public:
  int fieldCount() const;
  // The field's text, as typSelectTexts::arrText holds it for the same
  // select (a field the select does not have reads as a null text). above
  // is what this gave for the same field of the record before, or null:
  // a field of the same text shares it.
  QString text(int field, const QString *above = nullptr) const;

 private:
  friend int LIB_DB_SelectRecords(const DbStatement &, const QVector<bool> &,
                                  const std::function<void(const DbRecordTexts &)> &);
  const orvelt::db::RowCells *m_cells = nullptr;
  const QVector<orvelt::db::Column> *m_columns = nullptr;
  const QVector<bool> *m_keepBlanks = nullptr;
};

// LIB_DB_SelectTexts of the statement (the same failures, the same
// last-error record, g_strSQL set to its text when it fails), with
// take(record) called for each record in order instead of a table made.
int LIB_DB_SelectRecords(const DbStatement &statement, const QVector<bool> &keepBlanks,
                         const std::function<void(const DbRecordTexts &)> &take);
