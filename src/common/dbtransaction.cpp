/*
 * Holds one database level from construction to its commit or rollback; m_open ensures that the
 * destructor rolls back only a level not yet ended.
 */
#include "common/dbtransaction.h"

DbTransaction::DbTransaction() {
  m_level = LIB_DB_BeginLevel();
  m_begun = m_open = m_level.depth > 0;
}

DbTransaction::~DbTransaction() {
  if (m_open) LIB_DB_RollbackLevel(m_level);
}

int DbTransaction::commit() {
  if (!m_open) return -1;
  m_open = false;
  return LIB_DB_CommitLevel(m_level);
}

int DbTransaction::commitDeferred() {
  if (!m_open) return -1;
  const int committed = LIB_DB_CommitLevelDeferred(m_level);
  // After 0 the level stays open, so rollback() or the destructor can still undo it.
  if (committed != 0) m_open = false;
  return committed;
}

void DbTransaction::rollback() {
  if (!m_open) return;
  m_open = false;
  LIB_DB_RollbackLevel(m_level);
}
