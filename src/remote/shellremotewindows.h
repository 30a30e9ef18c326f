#pragma once
// The remote sources' windows as the main window and start-up reach them.

#include "common/ui/remotewindows.h"

namespace orvelt::remote {

class ShellRemoteWindows : public ui::RemoteWindows {
 public:
  int initZ3950() override;
  void openZ39AutoCond() override;
  void showPaperSearch() override;
  void openInternetBrowser(const QString &address) override;
  void dataCentreSearch(QWidget *parent, const QString &quickSearchText) override;
  void openNetSearch() override;
};

}  // namespace orvelt::remote
