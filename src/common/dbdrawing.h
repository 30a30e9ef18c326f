#pragma once
// The class-serial drawing's place in the database layer, and the lock
// limit of PostgreSQL sessions.
//
// A drawing reads the class maximum and, on PostgreSQL, keeps its row
// locked while the cataloguer types, until the call number is confirmed.
// It runs on a connection of its own (same login as the main one), so that
// nothing the main connection commits or rolls back meanwhile (a copy save,
// a re-login) ends or commits it, and the confirmation commits the number
// and the raised maximum there together. On SQLite (one workstation)
// nothing is held across typing, since a write lock would stop the
// program: the drawing only reads, and the confirmation is one short
// transaction on the main connection.
//
// No PostgreSQL statement waits for a lock longer than the lock limit:
// it then fails as ORA-00054.

#include <QtGlobal>

namespace orvelt::db {
class Connection;
}

// The lock limit in milliseconds; 10 seconds unless set (tests set less).
int intDbLockLimitMs();
// Sets it, for the connections open now and those opened later.
void setDbLockLimitMs(int ms);
// Gives a connection the lock limit (PostgreSQL); false with its error set.
bool blnApplyLockLimit(orvelt::db::Connection &connection);

// True when drawings hold their row until the confirmation (PostgreSQL).
bool blnDrawingsHoldLocks();

// Begins a drawing: a drawing still open (of any caller) is rolled back
// first; on PostgreSQL the drawing connection is opened when there is none
// (or the last one was lost) and its transaction begun. Returns the
// drawing's number, above 0, or -1 with the last-error record filled.
qint64 LIB_DB_BeginDrawing();
// True while the drawing of that number holds its transaction; always
// false on SQLite.
bool blnDrawingOpen(qint64 drawing);
// Rolls back whatever drawing is open.
void LIB_DB_RollbackDrawing();
// True when the last statement run on the drawing connection found it lost;
// the connection is then dropped and the next drawing opens a new one.
bool blnDrawingConnectionLost();

// While it lives, the layer's statements (LIB_DB_Select, LIB_DB_CallProc,
// the log and workload procedures ...) run on the drawing connection, when
// the drawing of that number is open; a commit or rollback there ends the
// drawing. Nothing
// that yields to the event loop may run inside it: a timer's statement
// would run on the drawing connection.
class DbDrawingScope {
 public:
  explicit DbDrawingScope(qint64 drawing);
  ~DbDrawingScope();
  DbDrawingScope(const DbDrawingScope &) = delete;
  DbDrawingScope &operator=(const DbDrawingScope &) = delete;
  bool active() const { return m_active; }
  // Puts the main connection back before the scope ends.
  void leave();

 private:
  bool m_active = false;
};

// Closes the drawing connection, rolling back its drawing (disconnect, a
// database about to be dropped).
void LIB_DB_CloseDrawingConnection();
// The server process of the drawing connection, 0 when there is none
// (tests end it to see a lost connection handled).
int intDrawingBackendPid();
