/*
 * Forwards each request of the main window and start-up to the matching function of the remote
 * sources.
 */
#include "remote/shellremotewindows.h"

#include "remote/core/z39config.h"
#include "remote/open.h"

namespace orvelt::remote {

int ShellRemoteWindows::initZ3950() {
  return intInitZ3950();
}
void ShellRemoteWindows::openZ39AutoCond() {
  showZ39AutoCond();
}
void ShellRemoteWindows::showPaperSearch() {
  // The qualifier is needed: the bare name would find this method again and recurse without end.
  remote::showPaperSearch();
}
void ShellRemoteWindows::openInternetBrowser(const QString &address) {
  showInternetBrowser(address);
}
void ShellRemoteWindows::dataCentreSearch(QWidget *parent, const QString &quickSearchText) {
  subDataCentreSearch(parent, quickSearchText);
}
void ShellRemoteWindows::openNetSearch() {
  showNetSearch();
}

}  // namespace orvelt::remote
