#pragma once
// A statement the cataloguer types to fill a new work space. He types
// "INSERT INTO workspace_detl(cata_no,marc_rec_no)" and a query; what runs
// is his query alone, and the program inserts the record numbers it gives
// under the new work space's name. The query runs on a connection of its
// own within the reader rules of the suite database (common/db.h,
// LIB_DB_SelectTyped): it reads the catalogue and nothing else (not the
// workers' passwords, rights or logs), cannot write, signal another
// session or hold a lock of the program's, and is given up after the
// installation's time bound or at Cancel. So a typed text cannot change,
// stop or slow anything but its own fill, whatever it holds; it is written
// in the connected backend's dialect.
//
// Plain code over the database layer, no messages: refusals come back as
// texts for intShowMsg, database failures in the last-error record.

#include <QString>
#include <QStringList>

#include "platform/dbconnection.h"

namespace orvelt::workspace {

// The most records a typed statement may give; more are refused.
inline constexpr int kTypedRecordsMax = 1000000;
// The time bound of a typed statement: CFG/Site.ini [Site] TypedSqlSeconds,
// this many seconds when unset.
inline constexpr int kTypedSecondsDefault = 30;
int intTypedStatementSeconds();

// The creation dialog's template, four lines joined by CR LF.
QString strTypedStatementTemplate();

// The creation dialog's text made ready: blanks trimmed, refused when it
// holds "DELETE", "UPDATE" or "DROP" anywhere (upper-cased, inside longer
// words too), every "工作区" replaced by the name with its apostrophes
// doubled, then one trailing CR LF and one trailing ";" taken off. The
// refusal ("E..."), or "" with the text in *statement.
QString strPrepareTypedStatement(const QString &typed, const QString &name, QString *statement);

// The free-statement dialog's text: its fixed head, the quoted name, the
// tail as typed without one trailing ";" and the blanks and line breaks
// around it, and ")". Refused on the same keywords; "工作区" in the tail is
// replaced as above.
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
// its literals, comments and quoted names as the backend reads them (SQLite
// also [name] and `name`; PostgreSQL also E'...' with its backslashes,
// $tag$...$tag$ and nested comments), parentheses paired. A ";" with
// nothing after it is the database's own refusal (ORA-00911, invalid
// character), as it was where the statement ran as typed.
TypedQuery parseTypedStatement(const QString &statement, db::Backend backend);

// The message loop and the progress window while a typed query runs.
class TypedStatementHost {
 public:
  virtual ~TypedStatementHost() = default;
  // Before the query runs, with its time bound: the progress window with
  // its Cancel.
  virtual void begin(int seconds) = 0;
  // The message loop, about every 50 ms while it runs; false once Cancel
  // was pressed.
  virtual bool goOn() = 0;
  // After it, however it ended.
  virtual void end() = 0;
};

// The record numbers the statement's query gives, in its order, the empty
// ones left out: 0 with *numbers; 1 refused (*refusal: the guard, the
// reader rules, the time bound, Cancel, too many records, or a read the
// rules do not allow; nothing of it stays); -1 the database failed or
// refused the query (the last-error record says why, with the statement
// in g_strSQL). host may be null: no window, no Cancel.
int intRunTypedStatement(const QString &statement, TypedStatementHost *host, QStringList *numbers,
                         QString *refusal);

}  // namespace orvelt::workspace
