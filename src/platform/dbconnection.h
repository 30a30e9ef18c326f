#pragma once
// One connection to the suite database, over libsqlite3 or libpq.
//
// The data source name picks the backend: a file path or "sqlite:" path is
// SQLite; a PostgreSQL connection string ("host=... dbname=...") or a
// "postgresql:" / "postgres:" URI is PostgreSQL.
//
// Failures never throw: each call returns false and leaves an error in
// lastError(), already in the Oracle form the error reporter reads.

#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

namespace orvelt::db {

enum class Backend { SQLite, PostgreSQL };

enum class ColumnClass { Text, Integer, Long, Double, Other };

struct Column {
  QString name;
  ColumnClass cls = ColumnClass::Text;
  int declaredSize = -1;  // VARCHAR(n) / CHAR(n); -1 when none is declared
};

// A query result. Cells are null QVariants or QStrings holding the value's
// text as the server printed it; the caller converts.
struct Rows {
  QVector<Column> columns;
  QVector<QVector<QVariant>> rows;  // rows[r][c]
};

// A query result read once as texts, column by column, without a QVariant
// per cell. cells[c][r] holds the text query() would give for the cell (a
// blob's bytes read as UTF-8), or a null QString for NULL; an empty text is
// never null. A cell the same as the one above it in its column shares its
// text.
struct TextColumns {
  QVector<Column> columns;
  QVector<QVector<QString>> cells;  // cells[c][r], one vector per column
  int rowCount = 0;
};

// One row of Connection::queryRows(), each cell read only when asked for.
class RowCells {
 public:
  // The cell's text as queryTexts() gives it (a null QString for NULL, or
  // for a column the row does not have), less its trailing blanks when
  // trimBlanks. above is the text this gave for the same column of the row
  // before, or null: a cell of the same text shares it.
  virtual QString text(int column, const QString *above, bool trimBlanks) const = 0;

 protected:
  ~RowCells() = default;
};

struct Error {
  int oraNo = 0;  // 0 none; the Oracle number the failure maps onto, or -1
  QString text;   // "ORA-nnnnn: ..." followed by the server's own message
  bool connectionLost = false;
  bool isSet() const { return oraNo != 0 || !text.isEmpty(); }
};

// What a query a user typed may read (Connection::queryTyped).
struct TypedReadRules {
  // PostgreSQL: the role it runs as, and the function owned by that role
  // which runs it (schema-qualified): runner(query, columns, rows) gives
  // the query's first rows, each column as text, inside the role's own
  // rights, where the role cannot be changed back.
  QString role;
  QString runner;
  // SQLite: the tables and views of the main database it may read, the
  // columns of those it may not ("table.column"), and the functions it
  // may call; all lower case. Anything else is refused.
  QSet<QString> tables;
  QSet<QString> hiddenColumns;
  QSet<QString> functions;
};

// How long and how far a typed query may go.
struct TypedLimits {
  int timeoutMs = 30000;
  int maxRows = 1000000;
  // When above 0, a query of another number of columns is not run: it
  // comes back Done with its columns and no rows.
  int columns = 0;
  // When 0 or more, only that column's texts come back (the others' cells
  // stay empty). Every column is still worked out, so that a fault or a
  // call in one the caller does not read still ends the query.
  int textsOf = -1;
  // Called about every 50 ms while the query runs (the message loop of the
  // caller); false cancels it.
  std::function<bool()> goOn;
};

enum class TypedEnd {
  Done,
  MoreRows,   // the first maxRows rows are in out; there were more
  TimedOut,   // nothing in out
  Cancelled,  // nothing in out
  Failed,     // the database refused or failed it: lastError()
};

// Splits a data source name; false when it names neither backend.
bool parseDsn(const QString &dsn, Backend *backend, QString *target);

class Connection {
 public:
  virtual ~Connection() = default;

  // Opens a connection; on failure returns null and fills *error.
  static std::unique_ptr<Connection> open(const QString &dsn, const QString &user,
                                          const QString &password, Error *error);

  virtual Backend backend() const = 0;

  // Parameters bind as $1.. on PostgreSQL and ?1.. on SQLite; write them
  // with placeholder(i) to stay portable. A null QVariant binds NULL.
  virtual bool query(const QString &sql, Rows &out, const QVector<QVariant> &params = {}) = 0;
  virtual bool queryTexts(const QString &sql, TextColumns &out,
                          const QVector<QVariant> &params = {}) = 0;
  // queryTexts() read row by row, for long lists kept in rows of the
  // caller's own: row() is called for each row in order, with columns
  // filled (a column of no declared type takes its class from the first
  // row holding a value in it). No table of the cells is made.
  virtual bool queryRows(const QString &sql, const QVector<QVariant> &params,
                         QVector<Column> &columns,
                         const std::function<void(const RowCells &)> &row) = 0;
  virtual bool execute(const QString &sql, const QVector<QVariant> &params = {},
                       qint64 *affected = nullptr) = 0;
  // queryTexts() of a query that cannot write, for statements a user types:
  // SQLite under PRAGMA query_only, PostgreSQL in a savepoint of its own
  // made read-only (SET LOCAL transaction_read_only) and rolled back to
  // afterwards, so that nothing a function of the query did stays and the
  // query cannot switch the mode back. Outside a transaction it runs in one
  // of its own, rolled back. One statement only, as queryTexts() runs.
  virtual bool queryTextsReadOnly(const QString &sql, TextColumns &out) = 0;

  // A query a user typed, on a connection opened for it alone and closed
  // afterwards, outside any transaction of its own: run as
  // SELECT * FROM (query) within the rules, read-only, with the texts and
  // rows it may make bounded, given up after limits.timeoutMs and when
  // limits.goOn says so (PostgreSQL: a cancel request; SQLite: its
  // progress handler). Nothing of what it did stays; the connection's
  // settings are as before afterwards.
  virtual TypedEnd queryTyped(const QString &query, const TypedReadRules &rules,
                              const TypedLimits &limits, TextColumns &out) = 0;

  // begin() inside an open transaction does nothing, and commit() or
  // rollback() ends the whole transaction, its levels too.
  //
  // When the database undoes an open transaction by itself (SQLite after
  // an I/O error, a full disk or a lock it could not get; PostgreSQL when
  // the connection is lost), the transaction is lost: every statement
  // fails until the caller ends it, commit() fails, rollback() succeeds.
  // What was meant for the transaction never runs outside it.
  virtual bool begin() = 0;
  virtual bool commit() = 0;
  virtual bool rollback() = 0;
  // True from begin() until commit() or rollback(), lost or not.
  bool inTransaction() const { return m_inTransaction || m_lost; }
  bool transactionLost() const { return m_lost; }
  // For a connection that replaces one lost while a caller's transaction
  // was open: that transaction is lost here too, with its levels.
  void takeOverLostTransaction(const Error &cause) {
    m_error = cause;
    loseTransaction();
  }
  void takeOverLostTransaction(const Connection &lostOne, const Error &cause) {
    m_txSerial = lostOne.m_txSerial;
    m_levels = lostOne.m_levels;
    takeOverLostTransaction(cause);
  }

  // Levels of a transaction (the guard of common/dbtransaction.h). A level
  // is named by the transaction's serial, unique in the process, and its
  // depth. beginLevel() outside a transaction begins one, at depth 1;
  // inside one begun by begin() alone it takes that one over as depth 1;
  // inside a level it opens a savepoint, the next depth. It gives the
  // depth, or 0 with the error set. Ending a level ends the levels inside
  // it: depth 1 commits or rolls back the transaction, a deeper one
  // releases its savepoint or goes back to it, so that only its own work
  // is undone. A level no longer open (its transaction ended, or an outer
  // level ended first) fails to commit (ORA-01086) and rolls back as
  // nothing. While the transaction is lost, no level begins, every commit
  // fails and only depth 1 ends it.
  int beginLevel();
  bool commitLevel(quint64 serial, int depth);
  bool rollbackLevel(quint64 serial, int depth);
  // commitDeferred() at a level: 1, 0 or -1 as there.
  int commitLevelDeferred(quint64 serial, int depth);
  quint64 transactionSerial() const { return inTransaction() ? m_txSerial : 0; }
  int levels() const { return inTransaction() ? m_levels : 0; }
  bool levelOpen(quint64 serial, int depth) const {
    return depth >= 1 && inTransaction() && serial == m_txSerial && depth <= m_levels;
  }

  // Runs body as one statement: when it returns false, everything it did is
  // undone and nothing else (the caller's transaction goes on); outside a
  // transaction it commits by itself. The body leaves its error in
  // lastError(); it is kept.
  virtual bool atomic(const std::function<bool()> &body) = 0;

  // Writes that wait: inside an open transaction, from deferWrites() until
  // sendDeferred(), an execute() that asks for no count of rows may only
  // queue its statement and report success, so that the queue goes to the
  // server in one round trip (PostgreSQL); any other call sends the queue
  // first. sendDeferred() sends what is left and is true when every
  // statement since deferWrites() succeeded; when one failed, none of them
  // stands, the transaction is as deferWrites() found it, and the caller
  // runs them again one by one to meet the failure where it belongs.
  // dropDeferred() undoes them all likewise. deferWrites() is false when
  // nothing waits (SQLite, where a statement costs no round trip; no open
  // transaction); the other two do nothing then.
  virtual bool deferWrites() { return false; }
  virtual bool sendDeferred() { return true; }
  virtual void dropDeferred() {}
  // True from deferWrites() until the writes are sent or dropped.
  virtual bool deferring() const { return false; }
  // sendDeferred() and commit() in one (PostgreSQL: in the same round
  // trip): 1 when the writes stood and the transaction is committed; 0 when
  // a write failed, as for sendDeferred(), the transaction still open; -1
  // when the commit itself failed, the transaction undone.
  virtual int commitDeferred() {
    if (!sendDeferred()) return 0;
    return commit() ? 1 : -1;
  }

  // A table of this connection alone whose rows last only until the
  // transaction that wrote them ends, by commit or rollback (Oracle's global
  // temporary table with ON COMMIT DELETE ROWS); made when missing, in front
  // of any shared table of the same name. columns is the column list of a
  // CREATE TABLE.
  virtual bool createTransactionTable(const QString &name, const QString &columns) = 0;

  // Declared size of a table's column (VARCHAR(n)), -1 when it has none or
  // does not exist.
  virtual int declaredSize(const QString &table, const QString &column) = 0;
  virtual bool tableExists(const QString &table) = 0;

  // The sqlite3 or PGconn handle beneath, for measurements beside the
  // layer; nothing else writes through it.
  virtual void *nativeHandle() const = 0;

  // The user name that qualifies constraint names in error texts.
  QString owner() const { return m_owner; }

  QString placeholder(int index) const;  // 1-based
  const Error &lastError() const { return m_error; }
  void clearError() { m_error = {}; }
  // For code that runs as a stored procedure and fails on its own rules.
  void setError(int oraNo, const QString &text) { m_error = {oraNo, text, false}; }

 protected:
  // A transaction begins: the backends' begin() calls it.
  void startTransaction();
  // The savepoint of a level deeper than 1, made, released, or gone back
  // to and released; false with the error set.
  virtual bool savepoint(const QByteArray &name) = 0;
  virtual bool releaseSavepoint(const QByteArray &name) = 0;
  virtual bool rollbackToSavepoint(const QByteArray &name) = 0;
  // The database has undone the open transaction after the failure now in
  // m_error.
  void loseTransaction();
  // True, with the error set, while a lost transaction is not ended.
  bool refuseWhileLost();
  // Ends a lost transaction: rollback() true, commit() false.
  bool endLost(bool committing);

  bool m_inTransaction = false;
  bool m_lost = false;
  quint64 m_txSerial = 0;
  int m_levels = 0;
  Error m_lostBy;
  QString m_owner;
  Error m_error;
};

}  // namespace orvelt::db
