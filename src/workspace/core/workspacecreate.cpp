#include "workspace/core/workspacecreate.h"

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/rights.h"
#include "workspace/core/builtinqueries.h"
#include "workspace/core/typedstatement.h"
#include "workspace/core/workspacestore.h"

namespace orvelt::workspace {

WorkSpaceCreated createWorkSpace(const WorkSpaceCreation &c, TypedStatementHost *host) {
  WorkSpaceCreated out;
  auto refuse = [&](const QString &why) {
    out.outcome = WorkSpaceCreated::Outcome::Refused;
    out.refusal = why;
    return out;
  };
  const QString fault = strWorkSpaceNameFault(c.name);
  if (!fault.isEmpty()) return refuse(fault);
  if (c.remark.size() > kWorkSpaceRemarkMax)
    return refuse(QString::fromUtf8("E说明不能超过%1个字符!").arg(kWorkSpaceRemarkMax));

  // The text is made ready before anything is written: its refusal needs
  // no database.
  const bool typed =
      c.fill == WorkSpaceCreation::Fill::Typed || c.fill == WorkSpaceCreation::Fill::Free;
  QString statement;
  if (typed) {
    const QString why = c.fill == WorkSpaceCreation::Fill::Typed
                            ? strPrepareTypedStatement(c.statement, c.name, &statement)
                            : strPrepareFreeStatement(c.statement, c.name, &statement);
    if (!why.isEmpty()) return refuse(why);
  }

  // The typed query runs first, on a connection of its own: the work
  // space's transaction below holds its locks for the writes alone. A name
  // already taken fails at its insert, without the query run for nothing.
  QStringList typedNumbers;
  const int taken = typed ? intWorkSpaceExists(c.name) : 1;
  if (taken < 0) return out;
  if (taken == 0) {
    QString why;
    const int rc = intRunTypedStatement(statement, host, &typedNumbers, &why);
    if (rc == 1) return refuse(why);
    if (rc != 0) return out;
  }

  DbTransaction tx;
  if (!tx.begun()) return out;
  auto fail = [&] {
    const DbSharedState failure = saveDbSharedState();
    tx.rollback();
    restoreDbSharedState(failure);
    out.outcome = WorkSpaceCreated::Outcome::Failed;
    return out;
  };
  if (intCreateWorkSpace(c.name, c.remark, c.shared) != 0) return fail();
  // A log that cannot be written does not keep the work space from being
  // made; its statement alone is undone.
  if (c.writeLog && intWriteOperLog(QStringLiteral("20021"), {}, {}, {}, c.name) != 0)
    LIB_DB_ClearError();

  QString refusal;
  int rc = 0;
  switch (c.fill) {
    case WorkSpaceCreation::Fill::Blank:
      break;
    case WorkSpaceCreation::Fill::Typed:
    case WorkSpaceCreation::Fill::Free:
      rc = intAddWorkSpaceMembers(c.name, typedNumbers);
      if (rc == 0) out.members = typedNumbers.size();
      break;
    case WorkSpaceCreation::Fill::BuiltIn:
      rc = intFillByBuiltInQuery(c.name, c.builtInEntry, &out.members, &refusal);
      break;
  }
  if (rc == 1) {
    tx.rollback();
    return refuse(refusal);
  }
  if (rc != 0) return fail();
  if (tx.commit() != 0) {
    out.outcome = WorkSpaceCreated::Outcome::Failed;
    return out;
  }
  out.outcome = WorkSpaceCreated::Outcome::Created;
  return out;
}

}  // namespace orvelt::workspace
