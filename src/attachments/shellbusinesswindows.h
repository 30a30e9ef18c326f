#pragma once
// The business windows as the main window and start-up reach them: this
// folder may use every folder that holds one.

#include "common/ui/businesswindows.h"

namespace orvelt::attachments {

class ShellBusinessWindows : public ui::BusinessWindows {
 public:
  int loadAcqBaseData() override;
  void openClassManager() override;
  void openWorkSpace() override;
  void openLocationSortWkr(int operType) override;
  // frmTransferDoc, frmMoveBatch, frmExportTransfer, frmMissingProp and
  // frmClsMaxIO; the main window names no other.
  void openChildWindow(const QString &window, const QString &caption) override;
  void openAttachmentList() override;
  void openUtf8MarcTrans() override;
  void openExtMarcTrans() override;
  void openMarcOut() override;
  void openAsordAutoIn() override;
  void openCheckAuto() override;
  void openSubjectManager() override;
  void openStatJob(QWidget *owner, const QString &jobHead) override;
  void openLogSearch(QWidget *owner, const QString &logHead) override;
  void openLogStat(QWidget *owner, const QString &logHead) override;
  void openMarcInDate() override;
};

}  // namespace orvelt::attachments
