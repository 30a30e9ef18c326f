#include "workspace/core/workspacecreate.h"

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/rights.h"
#include "workspace/core/builtinqueries.h"
#include "workspace/core/typedstatement.h"
#include "workspace/core/workspacestore.h"

namespace orvelt::workspace {

WorkSpaceCreated createWorkSpace(const WorkSpaceCreation &c) {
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
  QString statement;
  if (c.fill == WorkSpaceCreation::Fill::Typed || c.fill == WorkSpaceCreation::Fill::Free) {
    const QString why = c.fill == WorkSpaceCreation::Fill::Typed
                            ? strPrepareTypedStatement(c.statement, c.name, &statement)
                            : strPrepareFreeStatement(c.statement, c.name, &statement);
    if (!why.isEmpty()) return refuse(why);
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
      rc = intFillByTypedStatement(c.name, statement, &out.members, &refusal);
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
