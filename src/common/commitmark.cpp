/*
 * Each process keeps one row in commit_mark under a random key and overwrites its token in every
 * marked transaction. Reading the token back after reconnecting shows whether that transaction was
 * stored, since row and work commit together.
 */
#include "common/commitmark.h"

#include <QRandomGenerator>

#include "common/db.h"
#include "common/dbstatement.h"
#include "platform/dbconnection.h"

namespace {

QString randomHex() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QString out;
  // Zero-padded to 8 digits a word, so 1 gives 00000001 and the result has 32 digits.
  for (const quint32 w : words) out += QStringLiteral("%1").arg(w, 8, 16, QChar(u'0'));
  return out;
}

// This program's row: one key for the life of the process.
const QString &markKey() {
  static const QString key = randomHex();
  return key;
}

}  // namespace

QString strWriteCommitMark() {
  const QString token = randomHex();
  DbStatement st = DbStatement::sql(u"INSERT INTO commit_mark (mark_key, mark_token) VALUES (");
  st.text(markKey()).append(u", ").text(token);
  // The row holds just the latest token, so an earlier mark reads as not stood once a later one
  // commits.
  st.append(u") ON CONFLICT (mark_key) DO UPDATE SET mark_token = excluded.mark_token");
  return LIB_DB_Run(st) == 0 ? token : QString();
}

int intCommitMarkStood(const QString &mark) {
  if (mark.isEmpty() || !LIB_DB_Connection()) return -1;
  DbStatement st = DbStatement::sql(u"SELECT mark_token FROM commit_mark WHERE mark_key = ");
  st.text(markKey());
  typSelectResult r;
  if (LIB_DB_Select(st, r) != 0) {
    LIB_DB_ClearError();
    return -1;
  }
  return r.lngRecordCount > 0 && r.text(0, 0) == mark ? 1 : 0;
}

void subDropCommitMark() {
  if (!LIB_DB_Connection()) return;
  DbStatement st = DbStatement::sql(u"DELETE FROM commit_mark WHERE mark_key = ");
  st.text(markKey());
  if (LIB_DB_Run(st) != 0) LIB_DB_ClearError();
}

// Ask before running another statement, because LIB_DB_Run and the selects clear the error first.
bool blnDbCommitOutcomeUnknown() {
  const orvelt::db::Connection *c = LIB_DB_Connection();
  if (!c || c->lastError().connectionLost) return true;
  return g_lngErrNo == 3113 || g_lngErrNo == 3114;
}

int intEndDeferredCommitLost(DbTransaction &tx) {
  const orvelt::db::Connection *c = LIB_DB_Connection();
  if (c && !c->lastError().connectionLost && g_lngErrNo != 3113 && g_lngErrNo != 3114) return 0;
  // Saved across the rollback so that blnDbCommitOutcomeUnknown can still find 3113 or 3114
  // afterwards.
  const DbSharedState lost = saveDbSharedState();
  tx.rollback();
  restoreDbSharedState(lost);
  return -1;
}
