#pragma once
// The work-space tables (workspace, workspace_detl) as every window and job
// reads and writes them: one function per statement, each with its values
// bound. Reads and writes return 0, or -1 with the last-error record filled
// and nothing reported: the caller reports, inside or after its own
// transaction. A name that is blank or too long is refused before any
// statement (kWorkSpaceNameRefused).
//
// Visibility: a worker sees his own work spaces and the shared ones
// (share_flag '1') of other workers. Recent: create_date at or after the
// server date less the live LimitDay days, compared as "yyyy-mm-dd" text.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "common/dbresult.h"
#include "common/dbstatement.h"

namespace orvelt::workspace {

// The dialogs accept no more.
inline constexpr int kWorkSpaceNameMax = 20;
inline constexpr int kWorkSpaceRemarkMax = 255;
// A write refused for its name or a remark too long; no statement ran.
inline constexpr int kWorkSpaceNameRefused = -2;

// One workspace row; a NULL column reads as "".
struct WorkSpaceRow {
  QString cata_no;
  QString resp_wkr;
  QString create_date;
  QString remark;
  QString share_flag;
};

// Why the name cannot be a work space's ("E..." for intShowMsg), "" when it
// can. The name is taken as given: callers trim first.
QString strWorkSpaceNameFault(const QString &name);

// The oldest creation date that counts as recent: the server date less the
// live LimitDay days, "yyyy-mm-dd"; "" with the last-error record filled
// when the server date cannot be read.
QString strWorkSpaceLimitDate();

// Every worker who owns a work space, in order, whether or not any of them
// is visible to the logged-in worker.
int intLoadWorkSpaceOwners(QStringList &owners);

// The rows the work-space tree is built from (cata_no, resp_wkr,
// create_date, remark, share_flag), by name; only the recent ones when
// recentOnly. Every owner's rows: the tree applies the visibility rule as
// it builds a worker's nodes (blnWorkSpaceVisible).
int intLoadWorkSpaceRows(bool recentOnly, QVector<WorkSpaceRow> &rows);

// Whether the logged-in worker sees the row.
bool blnWorkSpaceVisible(const WorkSpaceRow &row, const QString &worker);

// The tree's text of a work space: name, creation date and, when there is
// one, the remark (NULL and '' alike are none).
QString strWorkSpaceNodeText(const WorkSpaceRow &row);

// The names of one owner the logged-in worker may pick, by name: all of his
// own, only the shared ones of another owner; only the recent ones when
// recentOnly.
int intLoadWorkSpaceNames(const QString &owner, bool recentOnly, QStringList &names);

// One work space by its name; *found false when there is none.
int intLoadWorkSpace(const QString &cataNo, WorkSpaceRow &row, bool *found);

// 1 when a work space of that name exists, 0 when none, -1 on failure.
int intWorkSpaceExists(const QString &cataNo);

// A new work space of the logged-in worker, dated by the server: with its
// remark and share flag (the creation dialogs), or private without a remark
// (the chooser). A name taken already fails on PK_WORKSPACE.
int intCreateWorkSpace(const QString &cataNo, const QString &remark, bool shared);
int intCreateChosenWorkSpace(const QString &cataNo);

// The remark and the share flag ('1' or '0') of a work space.
int intChangeWorkSpace(const QString &cataNo, const QString &remark, bool shared);

// Its members, then the work space itself, in one transaction (a savepoint
// of the caller's when one is open): either both go or neither does.
int intDeleteWorkSpace(const QString &cataNo);

// Members, added as given (a record may stand more than once). Many are
// written a few hundred to a statement; the caller holds the transaction
// that makes them all or none.
int intAddWorkSpaceMember(const QString &cataNo, const QString &marcRecNo);
int intAddWorkSpaceMembers(const QString &cataNo, const QStringList &marcRecNos);

// The distinct marc_rec_no that a query yields, added as members:
// "INSERT INTO workspace_detl(cata_no,marc_rec_no) SELECT DISTINCT name,
// marc_rec_no FROM " followed by what appendSource writes (its tables and
// conditions, values bound). No parentheses around the SELECT: SQLite
// refuses them there. *added gets the count of rows written.
int intAddWorkSpaceMembersByQuery(const QString &cataNo,
                                  const std::function<void(DbStatement &)> &appendSource,
                                  qint64 *added = nullptr);

// Every row of one record in a work space.
int intRemoveWorkSpaceMember(const QString &cataNo, const QString &marcRecNo);

// Each member once, in the database's order, or by number when ordered.
int intLoadWorkSpaceMemberNos(const QString &cataNo, bool ordered, QStringList &marcRecNos);

// What the deletion with records removes over all the members at once:
// their call numbers, authority links and failed uploads, one statement
// each; then the member rows alone, and the head row alone. The caller
// holds the transaction.
int intDeleteWorkSpaceRecordLinks(const QString &cataNo);
int intDeleteWorkSpaceMemberRows(const QString &cataNo);
int intDeleteWorkSpaceHead(const QString &cataNo);

// The members as a sub-query of an IN condition on marc_rec_no, each record
// once: " SELECT DISTINCT marc_rec_no FROM workspace_detl WHERE cata_no=".
DbStatement workSpaceMembersQuery(const QString &cataNo);
// Appends it to a statement (inside the caller's parentheses).
void appendWorkSpaceMembers(DbStatement &statement, const QString &cataNo);

}  // namespace orvelt::workspace
