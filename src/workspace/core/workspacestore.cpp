/*
 * Reads and writes the work-space head rows (workspace) and their member rows (workspace_detl),
 * building each statement from fixed SQL text with the caller's values added through text().
 * Loaders clear their output before they query, so a failure never leaves old data in it. Database
 * failures come back as -1, with the reason in the shared last-error record. Apart from
 * intDeleteWorkSpace, the functions here open no transaction: a caller that combines several
 * writes must hold one itself.
 */
#include "workspace/core/workspacestore.h"

#include <QDate>

#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/settingsregistry.h"

namespace orvelt::workspace {
namespace {

// Rows per statement: 30,000 members go in a few dozen statements, far
// inside either backend's limit on bound values.
constexpr int kMembersPerInsert = 500;

// The same value is stored as resp_wkr at creation and compared in intLoadWorkSpaceNames, which is
// how a worker gets to see his own unshared work spaces.
QString strLoggedWorker() {
  return varGetSysValue(4).toString();
}

// A stored value that is not a number counts as 0 days, which makes today the limit; the default
// applies only when nothing is stored.
int intLimitDays() {
  const QVariant v = settings().value(QStringLiteral("LimitDay"));
  return v.isValid() ? v.toInt() : settingDefault(QStringLiteral("LimitDay")).toInt();
}

// A failure that is no statement's: the last-error record as the layer
// fills it for a statement that could not run.
int intFailNoDate() {
  g_intErrKind = ErrSelect;
  g_lngErrNo = 0;
  g_strErrText = QString::fromUtf8("无法读取服务器日期");
  g_strErrRoutine = QStringLiteral("strWorkSpaceLimitDate");
  return -1;
}

// Goes by column position: each query read through it must select cata_no, resp_wkr, create_date,
// remark, share_flag in this order.
WorkSpaceRow rowOf(const typSelectResult &r, int i) {
  return {r.text(0, i), r.text(1, i), r.text(2, i), r.text(3, i), r.text(4, i)};
}

}  // namespace

// Blanks alone count as empty, but the length is taken untrimmed and in UTF-16 units: a name of
// exactly kWorkSpaceNameMax characters plus one trailing blank is refused.
QString strWorkSpaceNameFault(const QString &name) {
  if (name.trimmed().isEmpty()) return QString::fromUtf8("E请输入工作区名称!");
  if (name.size() > kWorkSpaceNameMax)
    return QString::fromUtf8("E工作区名称不能超过%1个字符!").arg(kWorkSpaceNameMax);
  return {};
}

// The oldest creation date that still counts as recent: with LimitDay 7, a server date on the 10th
// gives the 3rd, itself included. An empty result means the date could not be read and the
// last-error record is filled, so callers must stop rather than query with it.
QString strWorkSpaceLimitDate() {
  const QDate today = QDate::fromString(varGetSysValue(1).toString(), QStringLiteral("yyyy-MM-dd"));
  if (!today.isValid()) {
    intFailNoDate();
    return {};
  }
  return today.addDays(-intLimitDays()).toString(QStringLiteral("yyyy-MM-dd"));
}

// Owners are not filtered by visibility, so one may be listed whose work spaces are all unshared;
// intLoadWorkSpaceNames then gives another worker an empty list.
int intLoadWorkSpaceOwners(QStringList &owners) {
  owners.clear();
  typSelectResult r;
  if (LIB_DB_Select(DbStatement::sql(u"SELECT DISTINCT resp_wkr FROM workspace ORDER BY resp_wkr"),
                    r) != 0)
    return -1;
  for (int i = 0; i < r.lngRecordCount; ++i) owners << r.text(0, i);
  return 0;
}

// Returns unshared rows of other workers as well; blnWorkSpaceVisible is the test for leaving them
// out.
int intLoadWorkSpaceRows(bool recentOnly, QVector<WorkSpaceRow> &rows) {
  rows.clear();
  DbStatement st = DbStatement::sql(
      u" SELECT cata_no,resp_wkr,create_date,remark,share_flag    FROM workspace ");
  if (recentOnly) {
    const QString limit = strWorkSpaceLimitDate();
    if (limit.isEmpty()) return -1;
    st.append(u"  WHERE  create_date >= ").text(limit);
  }
  st.append(u"  ORDER BY cata_no ");
  typSelectResult r;
  if (LIB_DB_Select(st, r) != 0) return -1;
  rows.reserve(r.lngRecordCount);
  for (int i = 0; i < r.lngRecordCount; ++i) rows << rowOf(r, i);
  return 0;
}

// intLoadWorkSpaceNames states the same rule in SQL, so a change here must be made there too.
bool blnWorkSpaceVisible(const WorkSpaceRow &row, const QString &worker) {
  return row.share_flag == QLatin1String("1") || row.resp_wkr == worker;
}

// Gives "A【创建日期:D  说明:R】" for name A, date D and remark R, and "A【创建日期:D】" when the remark is
// empty.
QString strWorkSpaceNodeText(const WorkSpaceRow &row) {
  QString t = row.cata_no + QString::fromUtf8("【创建日期:") + row.create_date;
  if (!row.remark.isEmpty()) t += QString::fromUtf8("  说明:") + row.remark;
  return t + QString::fromUtf8("】");
}

int intLoadWorkSpaceNames(const QString &owner, bool recentOnly, QStringList &names) {
  names.clear();
  DbStatement st = DbStatement::sql(u"SELECT cata_no FROM workspace WHERE resp_wkr =");
  st.text(owner);
  if (recentOnly) {
    const QString limit = strWorkSpaceLimitDate();
    if (limit.isEmpty()) return -1;
    st.append(u" AND create_date>=").text(limit);
  }
  // Only the owner gets his unshared work spaces; the condition can start with AND because the
  // owner test has already opened the WHERE.
  if (owner != strLoggedWorker()) st.append(u" AND share_flag='1'");
  st.append(u" ORDER BY cata_no");
  typSelectResult r;
  if (LIB_DB_Select(st, r) != 0) return -1;
  for (int i = 0; i < r.lngRecordCount; ++i) names << r.text(0, i);
  return 0;
}

// A missing work space is no failure: the result is 0 with *found false and an empty row, so check
// both. found must not be null.
int intLoadWorkSpace(const QString &cataNo, WorkSpaceRow &row, bool *found) {
  row = {};
  *found = false;
  DbStatement st = DbStatement::sql(
      u"SELECT cata_no,resp_wkr,create_date,remark,share_flag FROM workspace   WHERE cata_no=");
  st.text(cataNo);
  typSelectResult r;
  if (LIB_DB_Select(st, r) != 0) return -1;
  if (r.lngRecordCount > 0) {
    row = rowOf(r, 0);
    *found = true;
  }
  return 0;
}

// Three-way result: 1 exists, 0 does not, -1 the query failed. Used as a plain bool, a failure
// would read as "exists".
int intWorkSpaceExists(const QString &cataNo) {
  DbStatement st = DbStatement::sql(u"select cata_no from workspace where cata_no=");
  st.text(cataNo);
  typSelectResult r;
  if (LIB_DB_Select(st, r) != 0) return -1;
  return r.lngRecordCount > 0 ? 1 : 0;
}

// kWorkSpaceNameRefused also covers a remark that is too long, and comes back before any statement
// runs, so the last-error record does not explain it. The date is stored as the server value's
// text, which the recent filter later compares with a yyyy-MM-dd limit.
int intCreateWorkSpace(const QString &cataNo, const QString &remark, bool shared) {
  if (!strWorkSpaceNameFault(cataNo).isEmpty() || remark.size() > kWorkSpaceRemarkMax)
    return kWorkSpaceNameRefused;
  const QString today = varGetSysValue(1).toString();
  if (today.isEmpty()) return intFailNoDate();
  DbStatement st = DbStatement::sql(
      u"INSERT INTO workspace(cata_no,resp_wkr,create_date,remark,share_flag)  VALUES(");
  st.text(cataNo).append(u",").text(strLoggedWorker()).append(u",").text(today);
  st.append(u",").text(remark).append(u",").text(shared ? QStringLiteral("1")
                                                        : QStringLiteral("0"));
  st.append(u")");
  return LIB_DB_Run(st) == 0 ? 0 : -1;
}

// Always creates the work space unshared, and leaves the remark column out of the insert.
int intCreateChosenWorkSpace(const QString &cataNo) {
  if (!strWorkSpaceNameFault(cataNo).isEmpty()) return kWorkSpaceNameRefused;
  const QString today = varGetSysValue(1).toString();
  if (today.isEmpty()) return intFailNoDate();
  DbStatement st =
      DbStatement::sql(u"INSERT INTO workspace(cata_no,resp_wkr,create_date,share_flag)  VALUES(");
  st.text(cataNo).append(u",").text(strLoggedWorker()).append(u",").text(today);
  st.append(u",").text(QStringLiteral("0")).append(u")");
  return LIB_DB_Run(st) == 0 ? 0 : -1;
}

// The name and owner stay as they are. The number of rows changed is not read, so 0 does not prove
// that the work space exists.
int intChangeWorkSpace(const QString &cataNo, const QString &remark, bool shared) {
  if (remark.size() > kWorkSpaceRemarkMax) return kWorkSpaceNameRefused;
  DbStatement st = DbStatement::sql(u"UPDATE workspace SET  remark=");
  st.text(remark).append(u" ,share_flag=").text(shared ? QStringLiteral("1") : QStringLiteral("0"));
  st.append(u"  WHERE cata_no=").text(cataNo);
  return LIB_DB_Run(st) == 0 ? 0 : -1;
}

// Removes the members and the head together or not at all; the MARC records themselves stay.
int intDeleteWorkSpace(const QString &cataNo) {
  DbTransaction tx;
  if (!tx.begun()) return -1;
  if (intDeleteWorkSpaceMemberRows(cataNo) != 0 || intDeleteWorkSpaceHead(cataNo) != 0) {
    // The failure stays in the last-error record for the caller to report.
    const DbSharedState failure = saveDbSharedState();
    tx.rollback();
    restoreDbSharedState(failure);
    return -1;
  }
  return tx.commit() == 0 ? 0 : -1;
}

int intDeleteWorkSpaceMemberRows(const QString &cataNo) {
  DbStatement st = DbStatement::sql(u" DELETE FROM workspace_detl WHERE cata_no=");
  st.text(cataNo);
  return LIB_DB_Run(st) == 0 ? 0 : -1;
}

int intDeleteWorkSpaceHead(const QString &cataNo) {
  DbStatement st = DbStatement::sql(u" DELETE FROM workspace WHERE cata_no=");
  st.text(cataNo);
  return LIB_DB_Run(st) == 0 ? 0 : -1;
}

// Must run before intDeleteWorkSpaceMemberRows: the sub-select finds the records through
// workspace_detl and would match nothing afterwards. A failure at the second table leaves the
// first one's deletions in place until the caller rolls back.
int intDeleteWorkSpaceRecordLinks(const QString &cataNo) {
  for (const char16_t *table : {u" DELETE FROM call_no_lst ", u" DELETE FROM marc_au ",
                                u" DELETE FROM upload_err_lst "}) {
    DbStatement st = DbStatement::sql(table);
    st.append(u"   WHERE marc_rec_no IN  (SELECT marc_rec_no FROM workspace_detl WHERE cata_no=")
        .text(cataNo)
        .append(u")");
    if (LIB_DB_Run(st) != 0) return -1;
  }
  return 0;
}

// Each record number comes once, even if the work space holds it twice. Unless ordered is set, the
// sequence is whatever the backend returns.
int intLoadWorkSpaceMemberNos(const QString &cataNo, bool ordered, QStringList &marcRecNos) {
  marcRecNos.clear();
  DbStatement st = workSpaceMembersQuery(cataNo);
  if (ordered) st.append(u" ORDER BY marc_rec_no");
  typSelectResult r;
  if (LIB_DB_Select(st, r) != 0) return -1;
  marcRecNos.reserve(r.lngRecordCount);
  for (int i = 0; i < r.lngRecordCount; ++i) marcRecNos << r.text(0, i);
  return 0;
}

int intAddWorkSpaceMember(const QString &cataNo, const QString &marcRecNo) {
  DbStatement st = DbStatement::sql(u"INSERT INTO workspace_detl(cata_no,marc_rec_no) VALUES(");
  st.text(cataNo).append(u",").text(marcRecNo).append(u")");
  return LIB_DB_Run(st) == 0 ? 0 : -1;
}

// Splits the list into batches: 1,200 numbers go as 500, 500 and 200 rows, two values to a row. An
// empty list runs no statement and succeeds. If a later batch fails, the earlier ones are already
// inserted, so the caller's transaction has to undo them.
int intAddWorkSpaceMembers(const QString &cataNo, const QStringList &marcRecNos) {
  for (qsizetype from = 0; from < marcRecNos.size(); from += kMembersPerInsert) {
    const qsizetype to = std::min<qsizetype>(marcRecNos.size(), from + kMembersPerInsert);
    DbStatement st = DbStatement::sql(u"INSERT INTO workspace_detl(cata_no,marc_rec_no) VALUES");
    // The test is against from, not 0, because each batch opens its own VALUES list: row 500
    // starts the second statement and must have no comma before it.
    for (qsizetype i = from; i < to; ++i)
      st.append(i == from ? u"(" : u",(")
          .text(cataNo)
          .append(u",")
          .text(marcRecNos[i])
          .append(u")");
    if (LIB_DB_Run(st) != 0) return -1;
  }
  return 0;
}

// appendSource continues the statement right after FROM and must name a source with a marc_rec_no
// column. The work-space name is the same in each row, so DISTINCT in effect works on the record
// number; members already present are not excluded. added may be null, and is set to 0 on failure.
int intAddWorkSpaceMembersByQuery(const QString &cataNo,
                                  const std::function<void(DbStatement &)> &appendSource,
                                  qint64 *added) {
  DbStatement st =
      DbStatement::sql(u"INSERT INTO workspace_detl(cata_no,marc_rec_no)  SELECT DISTINCT ");
  st.text(cataNo).append(u", marc_rec_no FROM ");
  appendSource(st);
  qint64 n = 0;
  const int rc = LIB_DB_Run(st, &n);
  if (added) *added = rc == 0 ? n : 0;
  return rc == 0 ? 0 : -1;
}

int intRemoveWorkSpaceMember(const QString &cataNo, const QString &marcRecNo) {
  DbStatement st = DbStatement::sql(u" DELETE FROM workspace_detl  WHERE cata_no= ");
  st.text(cataNo).append(u"  AND marc_rec_no=").text(marcRecNo);
  return LIB_DB_Run(st) == 0 ? 0 : -1;
}

// Ends inside an open WHERE clause, so the caller can go on with a further condition or an ORDER
// BY, as intLoadWorkSpaceMemberNos does.
void appendWorkSpaceMembers(DbStatement &statement, const QString &cataNo) {
  statement.append(u" SELECT DISTINCT marc_rec_no    FROM workspace_detl   WHERE cata_no=")
      .text(cataNo);
}

DbStatement workSpaceMembersQuery(const QString &cataNo) {
  DbStatement st = DbStatement::sql();
  appendWorkSpaceMembers(st, cataNo);
  return st;
}

}  // namespace orvelt::workspace
