/*
 * Packs a record's type letter, document type code and OPAC flag into a four-character text, reads
 * them back, and applies such a text to all records of a batch. The small functions translate
 * between list items, letters and text through two tables sharing one index.
 * intChangeBatchMarcInfo builds a single UPDATE from the text and runs it with its log entry in
 * one transaction.
 */
#include "aids/core/marcinfo.h"

#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/rights.h"

namespace orvelt::aids {

namespace {

constexpr const char *kItems[kMarcTypeItems] = {"CN", "US", "CN规范", "US规范"};
// Same order as kItems. Case tells the items apart: "C" is item 0, "c" is item 2.
constexpr char16_t kLetters[kMarcTypeItems] = {u'C', u'U', u'c', u'u'};

}  // namespace

QString strMarcTypeItem(int item) {
  return item >= 0 && item < kMarcTypeItems ? QString::fromUtf8(kItems[item]) : QString();
}

QChar chMarcTypeLetter(int item) {
  return item >= 0 && item < kMarcTypeItems ? QChar(kLetters[item]) : QChar(u' ');
}

int intMarcTypeItemOf(const QString &exchange) {
  if (exchange.isEmpty()) return -1;
  for (int i = 0; i < kMarcTypeItems; ++i)
    if (exchange.at(0) == QChar(kLetters[i])) return i;
  return -1;
}

QString strDocTypeCodeOf(const QString &exchange) {
  return exchange.mid(1, 2);
}

bool blnOpacOf(const QString &exchange) {
  // An empty text counts as shown, since it does not end in "0".
  return !exchange.endsWith(u'0');
}

QString strMarcInfoText(int typeItem, const QString &docTypeCode, bool opac) {
  // The code is both padded and cut to two characters, "a" to "a" and a blank, "abc" to "ab",
  // which keeps the flag in fourth place.
  return chMarcTypeLetter(typeItem) + docTypeCode.leftJustified(2, u' ', true) +
         (opac ? u'1' : u'0');
}

QString strMarcInfoBatchName(MarcInfoBatch kind) {
  return QString::fromUtf8(kind == MarcInfoBatch::HandOver ? "交接批次" : "回溯批次");
}

int intChangeBatchMarcInfo(MarcInfoBatch kind, const QString &strMoveBatch,
                           const QString &exchange, qint64 *changed) {
  // Cleared first, so each early return leaves 0 rather than an old count.
  if (changed) *changed = 0;
  if (exchange.isEmpty()) return 0;
  // Read by position, as the record window reads the same answer.
  const QString text = exchange.leftJustified(4, u' ', true);
  const QString letter = text.left(1);
  const QString code = text.mid(1, 2);
  const QString flag = text.right(1);

  DbStatement st = DbStatement::sql(u"UPDATE marc SET ");
  if (!letter.trimmed().isEmpty()) st.append(u"marc_type=").text(letter).append(u",");
  if (!code.trimmed().isEmpty()) st.append(u"doc_type_code=").text(code).append(u",");
  // The flag is set without a condition. This keeps the SET list from being empty and gives the
  // commas above something to precede.
  st.append(u"opac_flag=").text(flag).append(u" WHERE marc_rec_no IN (");
  if (kind == MarcInfoBatch::HandOver) {
    st.append(u"SELECT marc_rec_no FROM transfer_doc WHERE move_batch=").text(strMoveBatch);
  } else {
    // An unaccepted copy has no acceptance batch: NULL, or '' as Oracle
    // stores it.
    st.append(u"SELECT marc_rec_no FROM indi_acct WHERE move_batch=")
        .text(strMoveBatch)
        .append(u" AND (chk_batch_no IS NULL OR chk_batch_no='')");
  }
  st.append(u")");

  // The change and its log row stand or fall together.
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return -1;
  }
  qint64 rows = 0;
  g_strSQL = st.literalText();
  g_intDbRet = LIB_DB_Run(st, &rows);
  // The log entry is attempted only after the update succeeded, and a failure of either rolls both
  // back.
  if (g_intDbRet != 0 ||
      intWriteOperLog(QStringLiteral("20020"), {}, {}, {}, strMarcInfoBatchName(kind),
                      strMoveBatch) != 0) {
    tx.rollback();
    LIB_ReportError();
    return -1;
  }
  if (tx.commit() != 0) {
    LIB_ReportError();
    return -1;
  }
  // The count is handed over only after the commit, so it never reports rows that were rolled
  // back.
  if (changed) *changed = rows;
  return 0;
}

}  // namespace orvelt::aids
