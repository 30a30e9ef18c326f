#pragma once
// The session's transaction held by a scope: begun when the guard is made,
// rolled back when the scope ends without a commit (an early return, an
// exception).
//
// Guards nest. A guard made while another is open holds a savepoint of
// that transaction: its commit keeps its work for the outer one to decide,
// its rollback (or an early return) undoes its own work only. A guard made
// while a transaction begun by hand is open (a class-serial drawing's)
// takes that one over: its commit ends it. When the database has undone
// the transaction by itself (a lost connection, an I/O error), no level
// can be begun and every commit fails, the outer ones too.
//
//   DbTransaction tx;
//   if (!tx.begun()) { LIB_ReportError(); return -1; }
//   ... statements ...
//   if (tx.commit() < 0) { LIB_ReportError(); return -1; }

#include "common/db.h"

class DbTransaction {
 public:
  DbTransaction();
  ~DbTransaction();
  DbTransaction(const DbTransaction &) = delete;
  DbTransaction &operator=(const DbTransaction &) = delete;

  // False when the transaction could not be begun; the last-error record
  // says why, and nothing must be written.
  bool begun() const { return m_begun; }
  // True for a guard inside another's transaction (a savepoint of it).
  bool nested() const { return m_level.depth > 1; }
  // 0, or -1 when the commit failed (the guard's work is undone and the
  // last-error record says why).
  int commit();
  // The writes that wait (LIB_DB_DeferWrites) and the commit in one, one
  // round trip on PostgreSQL: 1 committed; 0 a write failed, nothing
  // reported, the guard still open (the connection lost on the way is the
  // one failure the last-error record keeps: the commit may have reached
  // the server); -1 the commit failed, as commit().
  int commitDeferred();
  // Ends the guard's work at once, for a caller that reports a failure
  // only after the database is released.
  void rollback();

 private:
  DbLevel m_level;
  bool m_begun = false;
  bool m_open = false;
};
