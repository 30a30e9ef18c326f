#pragma once
// The record windows and their searches as the main window reaches them.

#include "common/ui/recordwindows.h"

namespace orvelt::recordwindow {

class ShellRecordWindows : public ui::RecordWindows {
 public:
  QWidget *openRecordWindow(const orvelt::ui::RecordWindowRequest &request) override;
  void beginRecoverySession() override;
  int offerRecoveries(QWidget *mainWindow) override;
  int keepRecoveries() override;
  typMarcRecord *marcClipboard() override;
  QString marcIsoText() override;
  void showBookSearch(int kind, QWidget *parent) override;
  void showCommonSearchSel(QWidget *parent) override;
  void showCommonSearchBox(int setId) override;
  // Also leaves the answer in g_blnHasOpacFlagCol.
  bool hasOpacFlagColumn() override;
};

}  // namespace orvelt::recordwindow
