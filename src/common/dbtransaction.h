#pragma once
// The session's transaction held by a scope: begun when the guard is made,
// rolled back when the scope ends without a commit (an early return, an
// exception). Transactions do not nest: a guard made while one is open
// takes that one over, and its commit or rollback ends it.

class DbTransaction {
 public:
  DbTransaction();
  ~DbTransaction();
  DbTransaction(const DbTransaction &) = delete;
  DbTransaction &operator=(const DbTransaction &) = delete;

  // False when the transaction could not be begun; the last-error record
  // says why, and nothing must be written.
  bool begun() const { return m_begun; }
  // 0, or -1 when the commit failed (the transaction is undone and the
  // last-error record says why).
  int commit();
  // Ends the transaction at once, for a caller that reports a failure only
  // after the database is released.
  void rollback();

 private:
  bool m_begun = false;
  bool m_open = false;
};
