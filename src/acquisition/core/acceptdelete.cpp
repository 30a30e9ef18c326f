#include "acquisition/core/acceptdelete.h"

#include <cmath>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/rights.h"
#include "common/u8.h"

namespace orvelt::acquisition {
int intBatchCopyFigure(int distinctCallNos, int copies) {
  if (distinctCallNos == 0) return copies;
  return int(std::nearbyint(double(copies) / double(distinctCallNos)));
}

BatchDeleteResult intDeleteAcceptBatch(const QString &batch,
                                       const std::function<void(const QString &)> &progress) {
  BatchDeleteResult res;
  auto show = [&](const QString &t) {
    if (progress) progress(t);
  };
  DbStatement summary = DbStatement::sql(
      u"SELECT marc_rec_no,count(distinct call_no),count(*),sum(price) FROM indi_acct "
      u" WHERE chk_batch_no=");
  summary.text(batch).append(u" group by marc_rec_no order by marc_rec_no");
  typSelectResult rows;
  if (LIB_DB_Select(summary, rows) != 0) {
    LIB_ReportError();
    res.outcome = BatchDeleteResult::Outcome::QueryFailed;
    return res;
  }
  // A copy on loan keeps its rows, as the copy procedures keep them.
  DbStatement loans = DbStatement::sql(
      u"SELECT a.prop_no FROM indi_acct a WHERE a.chk_batch_no=");
  loans.text(batch).append(
      u" AND EXISTS (SELECT 1 FROM lend_lst l WHERE l.prop_no = a.prop_no) ORDER BY a.prop_no");
  typSelectResult onLoan;
  if (LIB_DB_Select(loans, onLoan) != 0) {
    LIB_ReportError();
    res.outcome = BatchDeleteResult::Outcome::QueryFailed;
    return res;
  }
  if (onLoan.lngRecordCount > 0) {
    res.outcome = BatchDeleteResult::Outcome::OnLoan;
    res.message = u8("E财产号") + onLoan.text(0, 0) + u8("已借出，不能删除该验收批次");
    return res;
  }

  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    res.outcome = BatchDeleteResult::Outcome::Failed;
    return res;
  }
  DbStatement items = DbStatement::sql(
      u"DELETE FROM item  WHERE prop_no IN (SELECT prop_no FROM indi_acct WHERE chk_batch_no=");
  items.text(batch).append(u")");
  // A call number stays while a copy outside the batch carries it.
  DbStatement callNos = DbStatement::sql(
      u"DELETE FROM call_no_lst WHERE call_no IN (SELECT distinct call_no FROM indi_acct WHERE "
      u"chk_batch_no=");
  callNos.text(batch).append(
      u") AND NOT EXISTS (SELECT 1 FROM indi_acct o WHERE o.call_no = call_no_lst.call_no AND "
      u"(o.chk_batch_no IS NULL OR o.chk_batch_no <> ");
  callNos.text(batch).append(u"))");
  DbStatement copies = DbStatement::sql(u"DELETE FROM indi_acct WHERE chk_batch_no=");
  copies.text(batch);
  const std::pair<const char *, DbStatement *> steps[] = {
      {"正在删除复本", &items}, {"正在删除索书号", &callNos}, {"正在删除财产", &copies}};
  for (const auto &[label, st] : steps) {
    show(u8(label));
    if (LIB_DB_Run(*st) != 0) {
      const DbSharedState failure = saveDbSharedState();
      tx.rollback();
      restoreDbSharedState(failure);
      LIB_ReportError();
      res.outcome = BatchDeleteResult::Outcome::Failed;
      return res;
    }
  }
  const int n = rows.lngRecordCount;
  res.records = n;
  // The records in a few statements where the database can; else one
  // call each, a record that keeps copies of another batch staying, its
  // refusal undoing only itself.
  QVector<QVector<QVariant>> records;
  records.reserve(n);
  for (int i = 0; i < n; ++i) records << QVector<QVariant>{rows.text(0, i)};
  const int together = n > 0 ? LIB_DB_CallProcRows(QStringLiteral("BM_DeleteWholeMarc"), records) : 0;
  if (together < 0) {
    const DbSharedState failure = saveDbSharedState();
    tx.rollback();
    restoreDbSharedState(failure);
    LIB_ReportError();
    res.outcome = BatchDeleteResult::Outcome::Failed;
    return res;
  }
  // The workload and log rows wait, where writes can, to go with the
  // commit in one round trip; when one is refused there, they are written
  // again one by one, each failure let go.
  const bool waiting = together == 0 && LIB_DB_DeferWrites();
  auto countRecord = [&](int i) {
    const QString no = rows.text(0, i);
    const int c = intBatchCopyFigure(rows.value(1, i).toInt(), rows.value(2, i).toInt());
    if (intAddWorkerJobQty(QStringLiteral("112"), 1, c, rows.value(3, i).toDouble()) != 0)
      LIB_DB_ClearError();
    if (intWriteOperLog(QStringLiteral("10012"), no, {}, {}, {}, batch, QString::number(c)) != 0)
      LIB_DB_ClearError();
  };
  for (int i = 0; i < n; ++i) {
    show(u8("正在删除不需要的MARC ") + QString::number(i + 1) + u8("/") + QString::number(n));
    if (together != 0) {
      // A record that keeps copies of another batch stays; its refusal
      // undoes only itself.
      DbTransaction sp;
      DbStatement call = DbStatement::call(QStringLiteral("BM_DeleteWholeMarc"));
      call.text(rows.text(0, i));
      if (sp.begun() && LIB_DB_Run(call) == 0) sp.commit();
      else sp.rollback();
      LIB_DB_ClearError();
    }
    countRecord(i);
  }
  if (waiting) {
    const int committed = tx.commitDeferred();
    if (committed > 0) {
      show(u8("验收记录成功删除"));
      return res;
    }
    if (committed < 0) {
      LIB_ReportError();
      res.outcome = BatchDeleteResult::Outcome::Failed;
      return res;
    }
    LIB_DB_DropDeferred();
    for (int i = 0; i < n; ++i) countRecord(i);
  }
  if (tx.commit() != 0) {
    LIB_ReportError();
    res.outcome = BatchDeleteResult::Outcome::Failed;
    return res;
  }
  show(u8("验收记录成功删除"));
  return res;
}

}  // namespace orvelt::acquisition
