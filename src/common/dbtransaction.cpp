#include "common/dbtransaction.h"

#include "common/db.h"

DbTransaction::DbTransaction() {
  m_begun = m_open = LIB_DB_BeginTrans() == 0;
}

DbTransaction::~DbTransaction() {
  if (m_open) LIB_DB_Rollback();
}

int DbTransaction::commit() {
  if (!m_open) return -1;
  m_open = false;
  return LIB_DB_CommitTrans();
}

void DbTransaction::rollback() {
  if (!m_open) return;
  m_open = false;
  LIB_DB_Rollback();
}
