/*
 * Checks rights from session globals alone, and writes the operation log and the workload counters
 * through stored procedures. Both writers build a DbStatement, put its literal text in g_strSQL
 * before running it, and leave the result in g_intDbRet as well as returning it.
 */
#include "common/rights.h"

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/session.h"

bool blnCheckRight(const QString &rightCode, short mode, bool showRefusal) {
  if (g_strWorkerNo == QLatin1String("ROOT")) return true;
  switch (mode) {
    case 0: {
      const auto &column =
          g_arrRights.arrCell.isEmpty() ? QVector<QVariant>{} : g_arrRights.arrCell[0];
      // Cells are read from index 2 on, so the count is capped at size - 2: a record count of 3
      // with 4 cells checks only indexes 2 and 3, and an empty column gives -2, so the loop does
      // not run.
      const int n = std::min<int>(g_arrRights.lngRecordCount, column.size() - 2);
      for (int r = 0; r < n; ++r)
        if (column[r + 2].toString() == rightCode) return true;
      break;
    }
    case 4:
      return true;
    case 5:
      return g_blnWorkerCode2;
    // Modes other than 0, 4 and 5 are refused.
    default:
      break;
  }
  if (showRefusal) intShowMsg(QStringLiteral("ECM504") + rightCode);
  return false;
}

int intWriteOperLog(const QString &logType, const QString &marcNo, const QString &accessionNo,
                    const QString &certNo, const QString &data1, const QString &data2,
                    const QString &data3) {
  const QString args[] = {logType, g_strWorkerNo, g_strWorkstation, strLocationName(g_strLocation),
                          marcNo,  accessionNo,   certNo,           data1,
                          data2,   data3};
  DbStatement call = DbStatement::call(QStringLiteral("xt_log_detl"));
  for (const QString &a : args) call.text(a);
  // The statement as the error reporter logs it.
  g_strSQL = u' ' + call.literalText();
  g_intDbRet = LIB_DB_Run(call);
  return g_intDbRet;
}

int intAddWorkerJobQty(const QString &jobType, int kind, int volume, double amount) {
  DbStatement call = DbStatement::call(QStringLiteral("XT_wkr_job_qty"));
  // The second argument is system value 4, not g_strWorkerNo as in the log.
  call.text(jobType).text(varGetSysValue(4).toString()).number(kind).number(volume);
  call.decimal(amount);
  g_strSQL = call.literalText();
  g_intDbRet = LIB_DB_Run(call);
  return g_intDbRet;
}
