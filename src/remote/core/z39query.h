#pragma once
// The Z39.50 attribute query in postfix form: operands
// "value"/use////truncation/ joined by " and" in reverse Polish order, the
// form the record window hands to its Z39.50 client. A '"' or '\' inside a
// value is written with a backslash before it, so the translation to the
// server's query can read the operand back whole.

#include <QString>
#include <QVector>

namespace orvelt::z39 {

// One condition: the value as typed, the attribute's use number, the match
// operator (0 前方匹配, 1 任意匹配, 2 完全匹配) and the captions the
// condition text shows.
struct Z39QueryRow {
  QString value;
  QString useAttr;
  int oper = 0;
  QString indexCaption;
};

struct Z39Query {
  QString strQuery;
  QString strQueryUnicode;  // "" unless unicode was asked for
  QString strCondText;      // caption <operator> value 并且 ..., without the last 并且
  int rows = 0;
};

// The truncation value of a match operator: "1", "101", "100".
QString strTruncation(int oper);
// "t"/u////r/ with t escaped.
QString strZ39Operand(const QString &value, const QString &use, const QString &trunc);
// The value with '"' and '\' escaped by a backslash.
QString strEscapeZ39Term(const QString &value);

// Rows with an empty value take no part. unicode: also the form whose
// values are hexadecimal UTF-8 (strUtf8HexViaDb).
Z39Query buildZ39Query(const QVector<Z39QueryRow> &rows, bool unicode);

}  // namespace orvelt::z39
