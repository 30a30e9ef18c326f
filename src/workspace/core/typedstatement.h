#pragma once
// A statement the cataloguer types to fill a new work space. He types
// "INSERT INTO workspace_detl(cata_no,marc_rec_no)" and a query; what runs
// is his query alone, read-only, and the program inserts the record numbers
// it gives under the new work space's name. So a typed text cannot change
// or delete a row, make or drop anything, run a second statement or fill
// another work space, whatever it holds; it reads what the login reads, in
// the connected backend's dialect.
//
// Plain code over the database layer, no messages: refusals come back as
// texts for intShowMsg, database failures in the last-error record.

#include <QString>

namespace orvelt::workspace {

// The creation dialog's template, four lines joined by CR LF.
QString strTypedStatementTemplate();

// The creation dialog's text made ready: blanks trimmed, refused when it
// holds "DELETE", "UPDATE" or "DROP" anywhere (upper-cased, inside longer
// words too), every "工作区" replaced by the name with its apostrophes
// doubled, then one trailing CR LF and one trailing ";" taken off. The
// refusal ("E..."), or "" with the text in *statement.
QString strPrepareTypedStatement(const QString &typed, const QString &name, QString *statement);

// The free-statement dialog's text: its fixed head, the quoted name, the
// tail as typed and ")". Refused on the same keywords; "工作区" in the tail
// is replaced as above.
QString strPrepareFreeStatement(const QString &tail, const QString &name, QString *statement);

// What the guard finds in a statement.
struct TypedQuery {
  QString refusal;        // "E..." when it is refused; nothing runs then
  bool terminator = false;  // refused for a ";" that ends it: a database error
  QString query;          // the query after the column list, outer parentheses taken off
  int recordColumn = 1;   // which of its two columns (0 or 1) is marc_rec_no
};

// One statement: "INSERT INTO workspace_detl(cata_no,marc_rec_no)" (either
// column order, any letter case and spacing) and one query, no ";" outside
// its literals, comments and quoted names, parentheses paired. A ";" with
// nothing after it is the database's own refusal (ORA-00911, invalid
// character), as it was where the statement ran as typed.
TypedQuery parseTypedStatement(const QString &statement);

// Inside the caller's transaction: the query run read-only and its record
// numbers added as members of the work space. 0 with *added; 1 refused
// (*refusal, nothing run); -1 the database failed or refused the query
// (the last-error record says why, with the statement in g_strSQL).
// Nothing of the query stays either way: it runs in a savepoint that is
// rolled back, under PRAGMA query_only on SQLite and SET LOCAL
// transaction_read_only on PostgreSQL.
int intFillByTypedStatement(const QString &cataNo, const QString &statement, qint64 *added,
                            QString *refusal);

}  // namespace orvelt::workspace
