#pragma once
// What the main window and start-up ask of the remote sources: Z39.50, the
// linked-search conditions, the thesis and network searches, the data
// centre and the built-in browser. The remote folder provides it.

#include <QString>

#include <memory>

class QWidget;

namespace orvelt::ui {

class RemoteWindows {
 public:
  virtual ~RemoteWindows() = default;
  // Z39.50 attributes, hosts and favourites, read at the first login; 0 or -1.
  virtual int initZ3950() = 0;
  // The linked-search conditions window (mnuZ39AutoCond), shown as a child.
  virtual void openZ39AutoCond() = 0;
  // The thesis search window (frmPaperSearch) in the main window's area,
  // or the open one brought forward.
  virtual void showPaperSearch() = 0;
  // The built-in web browser opened at the address.
  virtual void openInternetBrowser(const QString &address) = 0;
  // The data-centre search (subDataCentreSearch): its dialog, modal, starts
  // with the quick-search text.
  virtual void dataCentreSearch(QWidget *parent, const QString &quickSearchText) = 0;
  // The network ISBN search window (frmNetSearch), or the open one brought
  // forward.
  virtual void openNetSearch() = 0;
};

// No remote windows: nothing is shown; a web address opens in the desktop's
// browser (web addresses only, never through a shell).
class NoRemoteWindows : public RemoteWindows {
 public:
  int initZ3950() override { return 0; }
  void openZ39AutoCond() override {}
  void showPaperSearch() override {}
  void openInternetBrowser(const QString &address) override;
  void dataCentreSearch(QWidget *, const QString &) override {}
  void openNetSearch() override {}
};

RemoteWindows &remoteWindows();
void setRemoteWindows(std::unique_ptr<RemoteWindows> provider);

}  // namespace orvelt::ui
