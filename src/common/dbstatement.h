#pragma once
// One statement for the database layer: SQL text with the values it binds,
// or a stored procedure's name with its arguments. It runs with its values
// bound on both backends. Its literal text, the form that callers used to
// put into g_strSQL and that the error reporter logs, is made only when a
// failure is reported or a caller asks for it.
//
//   DbStatement st = DbStatement::sql(u"UPDATE marc SET m_title=");
//   st.stored(title).append(u" WHERE marc_rec_no=").text(no);
//   g_intDbRet = LIB_DB_Run(st);
//
//   DbStatement call = DbStatement::call(u"insert_marc_data");
//   call.text(no).number(serial).stored(piece).null().null();

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace orvelt::db {
class Connection;
}
struct LikePattern;
struct typSelectResult;  // common/dbresult.h
struct typSelectTexts;

// One value of a statement and the literal that stands for it in the text.
struct DbValue {
  enum Kind : unsigned char {
    Text,        // a text, written as strSqlQuote writes it
    Stored,      // record text: a unistr literal in a Unicode database
    Number,      // a whole number, written bare
    Null,        // NULL
    Expression,  // text the server evaluates (read from a caller's statement text)
    Param,       // a named bound parameter (":MARCNO"); value holds its name
    Bytes,       // bytes (a picture), bound as BLOB / bytea; written "<n bytes>"
  };
  Kind kind = Null;
  QVariant value;
};

class DbStatement {
 public:
  DbStatement() = default;

  // SQL text; values and more text are appended to it.
  static DbStatement sql(QStringView text = {});
  // A stored procedure; its arguments are appended in order.
  static DbStatement call(const QString &procedure);

  // The text forms callers write: the procedure name, a blank and its
  // quoted arguments (LIB_DB_CallProc), and SQL text in which a block
  // "Begin NAME(args); end;" is a call (LIB_DB_Execute). Arguments that are
  // literals (quoted text, NULL, whole numbers, unistr of a literal) are
  // read here; anything else is left to the server. The literal text is
  // the text as given.
  static DbStatement fromCallText(const QString &text);
  static DbStatement fromText(const QString &text);

  DbStatement &append(QStringView sqlText);  // SQL statements only
  DbStatement &text(const QString &value);
  DbStatement &stored(const QString &value);
  // A LIKE pattern (common/dblike.h) bound as a text, or as record text,
  // followed by its escape clause.
  DbStatement &like(const LikePattern &pattern);
  DbStatement &likeStored(const LikePattern &pattern);
  DbStatement &number(qint64 value);
  // A number with a fraction, written with up to 15 significant digits.
  DbStatement &decimal(double value);
  DbStatement &null();
  // Bytes stored as they are. The literal text says only how many there
  // are, so that no picture reaches g_strSQL or the daily log.
  DbStatement &bytes(const QByteArray &value);

  bool isCall() const { return m_call; }
  bool isEmpty() const { return !m_call && m_values.isEmpty() && m_segments.value(0).isEmpty(); }
  const QString &procedure() const { return m_procedure; }
  qsizetype count() const { return m_values.size(); }
  // After a call, an argument holds what the procedure wrote into it.
  QVariant value(qsizetype i) const { return m_values.value(i).value; }
  const QVector<DbValue> &values() const { return m_values; }
  QVector<DbValue> &values() { return m_values; }

  // The statement with its values written as literals: "NAME 'a',1,NULL"
  // for a call, the SQL with the literals in place otherwise.
  QString literalText() const;
  // The SQL with the backend's placeholders in place of the values.
  QString boundText(const orvelt::db::Connection &connection) const;
  // Why some text value of it cannot be stored as it is (see
  // strUnstorableText), "" when all can; *which gets that value's index.
  QString unstorableText(qsizetype *which = nullptr) const;

 private:
  bool m_call = false;
  QString m_procedure;
  QStringList m_segments{QString()};  // SQL: text before value i, then after the last
  QVector<DbValue> m_values;
  QString m_givenText;  // the caller's own text, when it was parsed from one
};

// Why no column holds the text as it is ("空字符（NUL）", "不成对的代理字符
// （UTF-16）"), or "" when every backend stores it unchanged.
QString strUnstorableText(QStringView text);
// The message that refuses a typed search text no column can hold ("" for
// any other text): such a character would be searched for as something
// else, or not at all.
QString strUnsearchableText(QStringView typed);

// Runs the statement: 0, or -1 with the last-error record filled and
// g_strSQL set to the statement's literal text (kind 1005, routine
// "LIB_DB_CallProc" for a call, "LIB_DB_Execute" otherwise). A call's
// output arguments come back in the statement. With affected given, an
// SQL statement's count of rows changed is written there (0 for a call).
int LIB_DB_Run(DbStatement &statement, qint64 *affected = nullptr);
// Runs a query into result, as LIB_DB_Select does; on failure g_strSQL is
// set to the statement's literal text.
int LIB_DB_Select(const DbStatement &statement, typSelectResult &result);
// The same as LIB_DB_SelectKeepingBlanks and LIB_DB_SelectTexts of a text.
int LIB_DB_SelectKeepingBlanks(const DbStatement &statement, typSelectResult &result,
                               const QVector<bool> &keepBlanks);
int LIB_DB_SelectTexts(const DbStatement &statement, typSelectTexts &result,
                       const QVector<bool> &keepBlanks = {});
// The first column of a query's first row as bytes, unchanged on both
// backends: 0 with *found true and bytes filled, 0 with *found false when
// no row came or its value is NULL, -1 as LIB_DB_Select fails.
int LIB_DB_SelectBytes(const DbStatement &statement, QByteArray &bytes, bool *found = nullptr);
