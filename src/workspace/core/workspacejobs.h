#pragma once
// What the work-space window does to the database and to files, without
// its widgets: deleting a work space with its records, removing members,
// and exporting records to a MARC text file. Each either does all of it
// or leaves everything as it was; none shows a message: the window does.

#include <QString>
#include <QStringList>

#include <functional>

namespace orvelt::workspace {

// intDeleteWorkSpaceWithRecords: a member record is still referenced.
inline constexpr int kWorkSpaceRecordHeld = 1;

// In one transaction: the members' call numbers, authority links and
// failed uploads, the member rows, each member record (BM_DeleteWholeMarc,
// in the order the members are read), the head row. 0 when all of it is
// gone; kWorkSpaceRecordHeld with *heldNo the record the procedure refused
// as referenced; -1 on any other failure (the last-error record says why).
// Nothing is changed unless 0.
int intDeleteWorkSpaceWithRecords(const QString &cataNo, QString *heldNo);

// Every row of each record from the work space, in one transaction: all of
// them or none. 0, or -1 with the last-error record filled.
int intRemoveWorkSpaceMembers(const QString &cataNo, const QStringList &marcRecNos);

struct WorkSpaceExportResult {
  qint64 written = 0;
  // Records no longer stored, or that cannot be written as ISO 2709.
  QStringList skipped;
  // Why the file failed; "" when it did not.
  QString error;
};

// Writes the records, in the given order, one ISO 2709 line each, to the
// file: appended to an existing one (which must hold the same encoding),
// a new one written whole. GBK: lengths in GBK bytes, "?" for what GBK
// lacks. UTF-16: each record rebuilt so that its lengths count UTF-16 bytes,
// whatever the database stores. progress(i, n) runs before record i (from
// 1). 0; -1 when the file failed (result.error says why), -2 when a record
// could not be read (the last-error record says why); after either the
// file is as it was before.
int intExportWorkSpaceRecords(const QStringList &marcRecNos, const QString &fileName,
                              bool unicode, const std::function<void(int, int)> &progress,
                              WorkSpaceExportResult &result);

}  // namespace orvelt::workspace
