/*
 * Runs a book search from its conditions to the filled result list. intBookSeek trims a copy of
 * the conditions, has buildBookSeekStatement make the SQL, and shows a refusal instead of
 * querying. When the statement reads a value file, readValueFile and intFillValueList first put
 * the values into cont_tmp inside a transaction, which has to stay open until the last read of
 * that table. The globals g_varResultList, g_strSQL and g_intDbRet carry the outcome to the
 * callers.
 */
#include "search/core/bookseek.h"

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/windowglobals.h"
#include "marc/hitlist.h"
#include "marc/isbn.h"
#include "marc/marckeys.h"
#include "platform/gbk.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

using namespace orvelt::search;
using namespace Qt::StringLiterals;

namespace orvelt::search {

bool readValueFile(const QString &path, int fileKind, QStringList *values) {
  values->clear();
  if (!QFileInfo(path).isFile()) return false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  // readAll hands back what it got even when reading breaks off, so only the error state tells a
  // short list from a whole one.
  if (f.error() != QFileDevice::NoError) return false;
  static const QByteArray bom("\xEF\xBB\xBF");
  const QString text =
      bytes.startsWith(bom) ? QString::fromUtf8(bytes.mid(bom.size())) : gbk::decode(bytes);
  const bool isbn = fileKind == kFileIsbn;
  for (QStringView line : QStringView(text).split(u'\n')) {
    QString v = line.toString().toUpper().trimmed();
    if (isbn) v = strNormalizeKey(v);
    if (v.isEmpty()) continue;
    *values << v;
    if (!isbn) continue;
    // The statement compares list values by equality, so the other form must be complete, check
    // digit included.
    const QString alt = strIsbnAltKey(v);
    const QString other = alt + strIsbnCheckDigit(alt);
    if (!other.isEmpty()) *values << other;
  }
  return true;
}

int intFillValueList(const QStringList &values) {
  // Many rows a statement: one round trip and one prepared text per chunk.
  constexpr int kChunk = 250;
  // 600 values go in as 250, 250 and 100; an empty list runs no statement and gives 0.
  for (qsizetype from = 0; from < values.size(); from += kChunk) {
    const qsizetype n = qMin<qsizetype>(kChunk, values.size() - from);
    DbStatement st = DbStatement::sql(u"insert into cont_tmp(text) values (");
    for (qsizetype j = 0; j < n; ++j) {
      if (j) st.append(u"),(");
      st.text(values[from + j]);
    }
    st.append(u")");
    g_intDbRet = LIB_DB_Run(st);
    if (g_intDbRet < 0) return -1;
  }
  return 0;
}

}  // namespace orvelt::search

short intBookSeek(const BookSeekConditions &conditions) {
  g_varResultList = typSelectResult();
  BookSeekConditions c = conditions;
  subTrimSeekTexts(c);
  const BookSeekStatement st = buildBookSeekStatement(c, SqlLiteralStyle::current());
  if (!st.refusal.isEmpty()) {
    intShowMsg(st.refusal);
    return -1;
  }
  std::optional<DbTransaction> tx;
  if (st.valueFile) {
    QStringList values;
    if (!readValueFile(c.batch.file, c.batch.fileKind, &values)) {
      intShowMsg(u"E无法读取值文件："_s + c.batch.file);
      return -1;
    }
    // Outside a transaction the list's rows would outlive this search and
    // join the next one's values.
    tx.emplace();
    if (!tx->begun()) {
      LIB_ReportError();
      return -1;
    }
    if (intFillValueList(values) < 0) {
      LIB_ReportError();
      tx->rollback();
      return -1;
    }
  }
  g_strSQL = st.sql;
  typSelectResult result;
  g_intDbRet = LIB_DB_Select(g_strSQL, result);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return -1;
  }
  g_varResultList = std::move(result);
  // This reads with the same statement again, so it must come before the commit: cont_tmp may
  // still be needed.
  if (c.kind == kKindCatalogue) subLoadHitList(st.sql, 0);
  // The list is kept for a caller's transaction around the search (an
  // export reads it again), or goes with the search's own.
  if (tx && tx->commit() < 0) {
    g_varResultList = typSelectResult();
    LIB_ReportError();
    return -1;
  }
  // Set again, whatever the calls since the select have left in the global.
  g_strSQL = st.sql;
  return 0;
}
