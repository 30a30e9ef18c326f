#pragma once
// The database layer: every statement of the system passes through here.
//
// Callers put the statement in g_strSQL, store the call's result in
// g_intDbRet and test its sign; on failure the last-error record below says
// why and LIB_ReportError turns it into messages.
//
// What a select gives back is declared in common/dbresult.h, which headers
// that only hold or pass results include instead of this one.

#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

#include "common/dbresult.h"

// Last-error kinds.
enum : int {
  ErrNone = 0,
  ErrConnect = 1001,
  ErrSelect = 1003,
  ErrExecute = 1005,
  ErrLogWrite = 1007
};

// Shared statement text, result code and scratch result.
extern QString g_strSQL;
extern int g_intDbRet;
extern typSelectResult g_varResult;

// The last-error record.
extern int g_intErrKind;
extern int g_lngErrNo;
extern QString g_strErrText;
extern QString g_strErrRoutine;

// Connection inputs, filled from orvelt.ini by intReadEnvironment.
extern QString
    g_strDbName;  // the DSN: a file path / "sqlite:" path, or a PostgreSQL conninfo / URI
extern QString g_strDbUser;
extern QString g_strDbPassword;  // in the clear in memory only; never logged

// Connect-time switches.
extern bool g_blnUnicodeDb;
extern bool g_blnMarcSummaryCols;
extern int g_intIdxKeyLen;
extern bool g_blnClsSerialByGroup;

int LIB_DB_Connect();
int LIB_DB_Close();
[[noreturn]] void LIB_DB_CloseAndEnd();
// 0, or -1 when no transaction could be begun (the last-error record says
// why); a begin inside an open transaction does nothing, and a commit or
// rollback ends the whole transaction. Code outside the layer holds its
// transactions through DbTransaction (common/dbtransaction.h), which nests.
int LIB_DB_BeginTrans();
int LIB_DB_CommitTrans();
int LIB_DB_Rollback();
int LIB_DB_CallProc(const QString &statement, int quoteMode = 0);
int LIB_DB_Execute(const QString &statement, int quoteMode = 0);
int LIB_DB_Select(const QString &statement, typSelectResult &result);
void LIB_DB_ClearError();
int LIB_ORA_GetErrorNo();
int LIB_ORA_AlterParamValue(const QString &name, const QVariant &value);
QString strSqlQuote(const QVariant &value);
bool blnIsUnicodeDb();
bool blnHasMarcSummaryCols();
int intGetIdxKeyLen();

// The shared statement text, result code and last-error record, taken whole.
// A timer or click that runs while an operation yields (the keep-alive
// query) saves them first and restores them after its own statement, so that
// the operation still finds its own statement and failure to report.
struct DbSharedState {
  QString strSQL;
  int intDbRet = 0;
  int intErrKind = 0;
  int lngErrNo = 0;
  QString strErrText;
  QString strErrRoutine;
};
DbSharedState saveDbSharedState();
void restoreDbSharedState(const DbSharedState &state);

// --- Beyond the declared layer ---------------------------------------------

namespace orvelt::db {
class Connection;
}

// Writes that wait, inside the open transaction: from LIB_DB_DeferWrites()
// on, a statement that asks for no count of rows may only be queued, and
// LIB_DB_Run gives 0 for it; LIB_DB_SendDeferred() sends the queue (on
// PostgreSQL, in one round trip) and is true when all of them succeeded.
// When one failed, none of them stands, nothing is reported, and the
// caller runs them again as they come, to meet the failure where it
// belongs. LIB_DB_DropDeferred() undoes them likewise. LIB_DB_DeferWrites()
// is false when nothing waits (SQLite; no open transaction).
bool LIB_DB_DeferWrites();
bool LIB_DB_SendDeferred();
void LIB_DB_DropDeferred();
// Levels of the session's transaction, for DbTransaction
// (common/dbtransaction.h) alone: a transaction, or a savepoint inside
// one. A level that could not be begun has depth 0 (the last-error record
// says why).
struct DbLevel {
  quint64 serial = 0;
  int depth = 0;
};
DbLevel LIB_DB_BeginLevel();
int LIB_DB_CommitLevel(const DbLevel &level);
void LIB_DB_RollbackLevel(const DbLevel &level);
// The writes that wait and the level's commit in one: 1, 0 or -1 as
// LIB_DB_CommitDeferred; a 0 after the connection was lost on the way
// leaves that in the last-error record.
int LIB_DB_CommitLevelDeferred(const DbLevel &level);
// LIB_DB_SendDeferred and LIB_DB_CommitTrans in one (one round trip on
// PostgreSQL): 1 committed; 0 a write failed, nothing reported, the
// transaction still open; -1 the commit failed, as LIB_DB_CommitTrans
// fails.
int LIB_DB_CommitDeferred();

// The process-wide connection, for the few callers that use the database
// object directly (record loaders of a GBK database, number drawing, cover
// images, add-ins); null before LIB_DB_Connect.
orvelt::db::Connection *LIB_DB_Connection();
// Closes the process-wide connection (tests, and before dropping a database),
// and the class-serial drawing's own (common/dbdrawing.h).
void LIB_DB_Disconnect();
// Puts another connection in the place of the process-wide one and returns
// the one that was there: the class-serial drawing runs the layer's
// statements on its own connection this way (common/dbdrawing.h).
std::unique_ptr<orvelt::db::Connection> LIB_DB_ExchangeConnection(
    std::unique_ptr<orvelt::db::Connection> connection);
// Many calls of one index-row procedure (INSERT_MARC_IDX and its kin) in
// one statement, each row the call's four argument values (or of
// insert_stat_result_detl, three, a repeated row refused; or of
// BM_DeleteWholeMarc, the record number, a record still held left as its
// refusal leaves it, in a few statements): 0 when all are
// done (a repeated row skipped, as its refusal would be), 1 when nothing
// was done and the caller is to make the calls one by one through
// LIB_DB_CallProc, which gives each its own outcome; -1, with the
// last-error record filled, when the failure undid the open transaction or
// lost the connection, so that no row can be written.
int LIB_DB_CallProcRows(const QString &procedure, const QVector<QVector<QVariant>> &rows);
// The same with the rows' values one after another, width a row.
int LIB_DB_CallProcRows(const QString &procedure, const QVector<QVariant> &values, int width);
// After a failed call: true when the statement was refused for what it
// holds (a duplicate key, a value a column or procedure does not take) and
// the session's transaction goes on; false for the database's own failures
// (no space, an I/O error, a lock, a lost connection) and whenever the
// failure has undone the open transaction.
bool blnDbFailureIsRefusal();
// True when a literal of the text stands for the text itself on every
// backend: it holds no NUL and no half of a surrogate pair.
bool blnLiteralIsText(const QString &text);
// LIB_DB_Select of a query's first maxRecords rows only: the database stops
// there, so a caller that refuses results above a limit asks for one row
// more than the limit and never reads the rest.
int LIB_DB_SelectAtMost(const QString &statement, typSelectResult &result, int maxRecords);
// LIB_DB_Select, except that the text of the columns marked keeps its
// trailing blanks.
int LIB_DB_SelectKeepingBlanks(const QString &statement, typSelectResult &result,
                               const QVector<bool> &keepBlanks);

// LIB_DB_SelectKeepingBlanks (LIB_DB_Select when no column is marked) into
// texts: the same failures, the same last-error record.
int LIB_DB_SelectTexts(const QString &statement, typSelectTexts &result,
                       const QVector<bool> &keepBlanks = {});
// The same for a query a user typed, run so that it cannot write
// (db::Connection::queryTextsReadOnly): nothing it does stays.
int LIB_DB_SelectTextsReadOnly(const QString &statement, typSelectTexts &result);

// A query a cataloguer typed: run on a connection of its own, opened for
// it with the program's login and closed afterwards, within the suite
// database's reader rules (suitedb/typedreader.h): read-only, reading the
// catalogue alone, given up after intTimeoutSeconds or when goOn says so.
// Nothing of it stays, and it holds no lock of the main connection.
struct typTypedSelect {
  int intTimeoutSeconds = 30;
  int lngMaxRecords = 1000000;
  // When above 0, a query of another number of fields comes back with its
  // fields and no records, unrun.
  int intFieldCount = 0;
  // When 0 or more, only that field's texts are read (TypedLimits::textsOf).
  int intTextField = -1;
  // The caller's message loop, about every 50 ms; false cancels.
  std::function<bool()> goOn;
};
enum class TypedSelectEnd {
  Done,
  MoreRecords,  // result holds the first lngMaxRecords; there were more
  TimedOut,
  Cancelled,
  Refused,  // *refusal says why ("E..."): the reader rules cannot be met
  Failed,   // the last-error record says why, with the query in g_strSQL
};
TypedSelectEnd LIB_DB_SelectTyped(const QString &query, const typTypedSelect &how,
                                  typSelectTexts &result, QString *refusal);

// Named bound parameters (":SVRDATE", ":MARCNO"): a block run by
// LIB_DB_Execute or LIB_DB_CallProc reads and writes them by name.
void LIB_ORA_AddParam(const QString &name, const QVariant &value = {});
QVariant LIB_ORA_GetParamValue(const QString &name);
void LIB_ORA_RemoveParam(const QString &name);

// Oracle-only forms rendered for the connected backend.
QString strSqlServerNow();  // the server's "yyyy-mm-dd hh:mm:ss" as an expression
QString strSqlForUpdate();  // " FOR UPDATE" where the backend has row locks, else ""

// Quote mode 1: every empty literal '' becomes ' ', a doubled apostrophe
// inside a literal stays.
QString strBlankEmptyLiterals(const QString &statement);
