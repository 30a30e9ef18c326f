/*
 * Keeps a second PostgreSQL connection whose open transaction holds a drawing's locks, and lends
 * it to the database layer for a while. LIB_DB_BeginDrawing gives out a number and begins the
 * transaction; a DbDrawingScope built with that number exchanges the connection with the
 * process-wide one, and leave() exchanges them back and records whether the transaction or the
 * connection has ended. On other backends only the number is given out. The state is file-wide, so
 * one drawing at most is open.
 */
#include "common/dbdrawing.h"

#include <memory>

#include "common/db.h"
#include "common/messages.h"
#include "platform/dbconnection.h"
#include "suitedb/session.h"

namespace {

using orvelt::db::Backend;
using orvelt::db::Connection;

int s_lockLimitMs = 10000;
// While s_swapped is true this holds the main connection instead, so code that wants the drawing's
// own goes through drawingConnection().
std::unique_ptr<Connection> s_drawing;
qint64 s_drawingNo = 0;  // the number of the last drawing begun
bool s_open = false;     // that drawing began its transaction
bool s_swapped = false;  // the drawing connection stands in for the main one
bool s_lost = false;
int s_pid = 0;

bool isPostgres(const Connection *c) {
  return c && c->backend() == Backend::PostgreSQL;
}

// The drawing connection, wherever it stands now.
Connection *drawingConnection() {
  return s_swapped ? LIB_DB_Connection() : s_drawing.get();
}

void recordFailure(const orvelt::db::Error &e, const QString &routine) {
  LIB_Beep();
  g_intErrKind = ErrExecute;
  g_lngErrNo = e.oraNo;
  g_strErrText = e.text;
  g_strErrRoutine = routine;
}

bool openDrawingConnection() {
  orvelt::db::Error e;
  auto c = Connection::open(g_strDbName, g_strDbUser, g_strDbPassword, &e);
  if (c && (!orvelt::suitedb::prepareSession(*c) || !blnApplyLockLimit(*c))) {
    // Copied before the reset, which destroys the connection that holds the error.
    e = c->lastError();
    c.reset();
  }
  if (!c) {
    recordFailure(e, QStringLiteral("LIB_DB_BeginDrawing"));
    return false;
  }
  orvelt::db::Rows r;
  s_pid = c->query(QStringLiteral("SELECT pg_backend_pid()"), r) && !r.rows.isEmpty()
              ? r.rows[0][0].toInt()
              : 0;
  s_drawing = std::move(c);
  s_lost = false;
  return true;
}

}  // namespace

int intDbLockLimitMs() {
  return s_lockLimitMs;
}

bool blnApplyLockLimit(Connection &c) {
  if (!isPostgres(&c)) return true;
  return c.execute(QStringLiteral("SET lock_timeout = %1").arg(s_lockLimitMs));
}

void setDbLockLimitMs(int ms) {
  s_lockLimitMs = ms;
  if (Connection *c = LIB_DB_Connection()) blnApplyLockLimit(*c);
  if (s_drawing) blnApplyLockLimit(*s_drawing);
}

bool blnDrawingsHoldLocks() {
  return isPostgres(LIB_DB_Connection());
}

qint64 LIB_DB_BeginDrawing() {
  LIB_DB_RollbackDrawing();
  LIB_DB_ClearError();
  Connection *main = LIB_DB_Connection();
  if (!main) {
    recordFailure({3114, QStringLiteral("ORA-03114: not connected to ORACLE")},
                  QStringLiteral("LIB_DB_BeginDrawing"));
    return -1;
  }
  // Raised on every backend, so an older number stops matching: once drawing 4 has begun,
  // blnDrawingOpen(3) is false.
  ++s_drawingNo;
  if (!isPostgres(main)) return s_drawingNo;
  if ((!s_drawing || s_lost) && !openDrawingConnection()) return -1;
  if (!s_drawing->begin()) {
    recordFailure(s_drawing->lastError(), QStringLiteral("LIB_DB_BeginDrawing"));
    return -1;
  }
  s_open = true;
  return s_drawingNo;
}

bool blnDrawingOpen(qint64 drawing) {
  const Connection *c = drawingConnection();
  return drawing == s_drawingNo && s_open && c && c->inTransaction();
}

void LIB_DB_RollbackDrawing() {
  if (Connection *c = drawingConnection(); c && s_open) c->rollback();
  s_open = false;
}

bool blnDrawingConnectionLost() {
  return s_lost;
}

DbDrawingScope::DbDrawingScope(qint64 drawing) {
  // A stale number or a scope inside another leaves m_active false and exchanges nothing, so
  // callers need to test active().
  if (drawing != s_drawingNo || s_swapped || !s_drawing || !s_open || !s_drawing->inTransaction())
    return;
  s_drawing = LIB_DB_ExchangeConnection(std::move(s_drawing));
  s_swapped = m_active = true;
}

DbDrawingScope::~DbDrawingScope() {
  leave();
}

void DbDrawingScope::leave() {
  if (!m_active) return;
  m_active = false;
  s_swapped = false;
  s_drawing = LIB_DB_ExchangeConnection(std::move(s_drawing));
  if (s_drawing->lastError().connectionLost) {
    // Gone with its lock; the next drawing opens a new one.
    s_lost = true;
    s_open = false;
    s_drawing.reset();
    s_pid = 0;
    return;
  }
  // A commit or rollback run inside the scope has ended the drawing.
  if (!s_drawing->inTransaction()) s_open = false;
}

void LIB_DB_CloseDrawingConnection() {
  LIB_DB_RollbackDrawing();
  // Inside a scope s_drawing is the main connection, and a reset would destroy that one; only the
  // rollback is done then.
  if (!s_swapped) {
    s_drawing.reset();
    s_pid = 0;
  }
}

int intDrawingBackendPid() {
  return s_drawing ? s_pid : 0;
}
