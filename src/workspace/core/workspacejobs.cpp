#include "workspace/core/workspacejobs.h"

#include <QFileInfo>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/settingsregistry.h"
#include "marc/iso2709.h"
#include "marc/marccodec.h"
#include "marc/marcload.h"
#include "marc/marctextfile.h"
#include "workspace/core/workspacestore.h"

namespace orvelt::workspace {
namespace {

// The reference refusal of the record procedures (a child row found).
constexpr int kOraChildFound = 2292;

// Rolls back and keeps the failure for the caller to report.
int rollBack(DbTransaction &tx, int rc) {
  const DbSharedState failure = saveDbSharedState();
  tx.rollback();
  restoreDbSharedState(failure);
  return rc;
}

// The record in its UTF-16 form: lengths and offsets in UTF-16 bytes, as
// the editor grid of the work-space window rebuilds it (no stamps, the
// delimiter held as itself, CR LF pairs by the EditMode setting).
bool rebuildUtf16(typMarcRecord &record) {
  namespace mc = orvelt::marc;
  mc::MarcCodecOptions o;
  o.units = mc::MarcUnits::Utf16;
  o.lineBreaks = mc::LineBreakRule::PairsBySetting;
  o.editMode = orvelt::settings().integer(QStringLiteral("EditMode"));
  o.marcType = record.strMarcType;
  return mc::intMarcRowsToRecord(record.strLeader, mc::marcRowsFromRecord(record), o, record) == 0;
}

}  // namespace

int intDeleteWorkSpaceWithRecords(const QString &cataNo, QString *heldNo) {
  if (heldNo) heldNo->clear();
  DbTransaction tx;
  if (!tx.begun()) return -1;
  QStringList members;
  if (intDeleteWorkSpaceRecordLinks(cataNo) != 0 ||
      intLoadWorkSpaceMemberNos(cataNo, false, members) != 0 ||
      intDeleteWorkSpaceMemberRows(cataNo) != 0)
    return rollBack(tx, -1);
  for (const QString &no : members) {
    DbStatement call = DbStatement::call(QStringLiteral("BM_DeleteWholeMarc"));
    call.text(no);
    if (LIB_DB_Run(call) != 0) {
      const bool held = g_lngErrNo == kOraChildFound;
      if (held && heldNo) *heldNo = no;
      return rollBack(tx, held ? kWorkSpaceRecordHeld : -1);
    }
  }
  if (intDeleteWorkSpaceHead(cataNo) != 0) return rollBack(tx, -1);
  return tx.commit() == 0 ? 0 : -1;
}

int intRemoveWorkSpaceMembers(const QString &cataNo, const QStringList &marcRecNos) {
  DbTransaction tx;
  if (!tx.begun()) return -1;
  for (const QString &no : marcRecNos)
    if (intRemoveWorkSpaceMember(cataNo, no) != 0) return rollBack(tx, -1);
  return tx.commit() == 0 ? 0 : -1;
}

int intExportWorkSpaceRecords(const QStringList &marcRecNos, const QString &fileName,
                              bool unicode, const std::function<void(int, int)> &progress,
                              WorkSpaceExportResult &result) {
  using orvelt::marc::MarcTextFile;
  result = {};
  // A file there already is added to in place (cut back on a failure); a
  // new one is written whole and only appears when complete.
  const MarcTextFile::Mode mode =
      QFileInfo::exists(fileName) ? MarcTextFile::Mode::Append : MarcTextFile::Mode::Replace;
  MarcTextFile file(fileName, unicode, mode);
  if (!file.open()) {
    result.error = file.errorString();
    return -1;
  }
  const int n = int(marcRecNos.size());
  for (int i = 0; i < n; ++i) {
    if (progress) progress(i + 1, n);
    const QString &no = marcRecNos[i];
    LIB_DB_ClearError();
    int loaded = -1;
    typMarcRecord record = GetMarcFromDB(no, &loaded);
    if (loaded != 0) {
      if (g_intErrKind != ErrNone) {
        const DbSharedState failure = saveDbSharedState();
        file.discard();
        restoreDbSharedState(failure);
        return -2;
      }
      result.skipped << no;
      continue;
    }
    if (unicode && !rebuildUtf16(record)) {
      result.skipped << no;
      continue;
    }
    const QString iso = strBuildIso2709(record);
    const MarcTextFile::Line line =
        iso.isEmpty() ? MarcTextFile::Line::Refused : file.writeRecord(iso);
    if (line == MarcTextFile::Line::Failed) {
      result.error = file.errorString();
      file.discard();
      result.written = 0;
      return -1;
    }
    if (line == MarcTextFile::Line::Refused)
      result.skipped << no;
    else
      ++result.written;
  }
  if (!file.close()) {
    result.error = file.errorString();
    result.written = 0;
    return -1;
  }
  return 0;
}

}  // namespace orvelt::workspace
