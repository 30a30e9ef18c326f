/*
 * Passes the main window's calls for record windows, recovery, the MARC clipboard and searches on
 * to free functions of this module and the search module. The class keeps no state of its own; the
 * one trace it leaves is the global OPAC flag, set again on every ask.
 */
#include "recordwindow/shellrecordwindows.h"

#include "marc/holdings906.h"
#include "recordwindow/open.h"
#include "recordwindow/recovery.h"
#include "search/open.h"

namespace orvelt::recordwindow {

QWidget *ShellRecordWindows::openRecordWindow(const orvelt::ui::RecordWindowRequest &request) {
  // The namespace must be spelled out: the plain name would find this member first and call itself
  // without end. marcClipboard and marcIsoText need it for the same reason.
  return recordwindow::openRecordWindow(request);
}
void ShellRecordWindows::beginRecoverySession() {
  subBeginRecoverySession();
}
int ShellRecordWindows::offerRecoveries(QWidget *mainWindow) {
  return intOfferRecoveries(mainWindow);
}
int ShellRecordWindows::keepRecoveries() {
  return intKeepRecoveriesForNextStart();
}
typMarcRecord *ShellRecordWindows::marcClipboard() {
  return recordwindow::marcClipboard();
}
QString ShellRecordWindows::marcIsoText() {
  return recordwindow::marcIsoText();
}
void ShellRecordWindows::showBookSearch(int kind, QWidget *parent) {
  search::subShowBookSearch(kind, parent);
}
void ShellRecordWindows::showCommonSearchSel(QWidget *parent) {
  search::showCommonSearchSel(parent);
}
void ShellRecordWindows::showCommonSearchBox(int setId) {
  search::showCommonSearchBox(setId);
}
bool ShellRecordWindows::hasOpacFlagColumn() {
  g_blnHasOpacFlagCol = bHasOpacFlagColumn();
  return g_blnHasOpacFlagCol;
}

}  // namespace orvelt::recordwindow
