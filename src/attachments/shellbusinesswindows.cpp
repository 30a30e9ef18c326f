/*
 * Forwards each call of the business-window interface to the function that opens the window in its
 * own folder, so a caller needs only the interface. It holds no state and passes arguments and
 * results through unchanged; just one method chooses between targets, by window name.
 */
#include "attachments/shellbusinesswindows.h"

#include "acquisition/open.h"
#include "attachments/open.h"
#include "authority/open.h"
#include "batches/open.h"
#include "exchange/open.h"
#include "holdings/callno/open.h"
#include "statistics/open.h"
#include "workspace/open.h"

namespace orvelt::attachments {

int ShellBusinessWindows::loadAcqBaseData() {
  return acquisition::loadAcqBaseData();
}
void ShellBusinessWindows::openClassManager() {
  callno::openClassManager();
}
void ShellBusinessWindows::openWorkSpace() {
  workspace::openWorkSpace();
}
void ShellBusinessWindows::openLocationSortWkr(int operType) {
  batches::openLocationSortWkr(operType);
}
void ShellBusinessWindows::openChildWindow(const QString &window, const QString &caption) {
  // The names are compared exactly and with case; an unknown one opens nothing and gives no sign
  // of it. The caption is used for frmTransferDoc alone.
  if (window == QLatin1String("frmTransferDoc"))
    batches::openTransferDoc(caption);
  else if (window == QLatin1String("frmMoveBatch"))
    batches::openMoveBatch();
  else if (window == QLatin1String("frmExportTransfer"))
    batches::openExportTransfer();
  else if (window == QLatin1String("frmMissingProp"))
    batches::openMissingProp();
  else if (window == QLatin1String("frmClsMaxIO"))
    callno::openClassSerialIo();
}
void ShellBusinessWindows::openAttachmentList() {
  // The namespace is needed: a bare openAttachmentList() would find this method first and call
  // itself without end. The same holds for the other methods that share a name with their target.
  // The window pointer returned is dropped.
  attachments::openAttachmentList();
}
void ShellBusinessWindows::openUtf8MarcTrans() {
  exchange::openUtf8MarcTrans();
}
void ShellBusinessWindows::openExtMarcTrans() {
  exchange::openExtMarcTrans();
}
void ShellBusinessWindows::openMarcOut() {
  exchange::openMarcOut();
}
void ShellBusinessWindows::openAsordAutoIn() {
  acquisition::openAsordAutoIn();
}
void ShellBusinessWindows::openCheckAuto() {
  acquisition::openCheckAuto();
}
void ShellBusinessWindows::openSubjectManager() {
  authority::openSubjectManager();
}
void ShellBusinessWindows::openStatJob(QWidget *owner, const QString &jobHead) {
  statistics::openStatJob(owner, jobHead);
}
void ShellBusinessWindows::openLogSearch(QWidget *owner, const QString &logHead) {
  statistics::openLogSearch(owner, logHead);
}
void ShellBusinessWindows::openLogStat(QWidget *owner, const QString &logHead) {
  statistics::openLogStat(owner, logHead);
}
void ShellBusinessWindows::openMarcInDate() {
  statistics::openMarcInDate();
}

}  // namespace orvelt::attachments
