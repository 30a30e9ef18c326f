/*
 * Connects the abstract ExtensionWindows interface to the extensions' free functions: each
 * override passes its arguments on unchanged and keeps no state.
 */
#include "extensions/shellextensionwindows.h"

#include "extensions/frmlastupdating.h"
#include "extensions/frmnewsmanager.h"
#include "extensions/infocentre.h"
#include "extensions/open.h"

namespace orvelt::extensions {

void ShellExtensionWindows::openAddinManager(QWidget *mainWindow) {
  // The qualifier is needed: inside the class the bare name finds this member first, and the call
  // would recurse without end. The same holds for the other qualified calls below.
  extensions::openAddinManager(mainWindow);
}
void ShellExtensionWindows::openThemeManager(QWidget *mainWindow) {
  extensions::openThemeManager(mainWindow);
}
bool ShellExtensionWindows::applyTheme(cTheme &theme) {
  return applyThemeToOpenWindows(theme);
}
void ShellExtensionWindows::openNewsManager(QWidget *mainWindow) {
  extensions::openNewsManager(mainWindow);
}
void ShellExtensionWindows::runUpdater(const QString &module, QWidget *owner,
                                       const QString &workerNo, const QString &workerPassword) {
  subRunUpdater(module, owner, workerNo, workerPassword);
}
void ShellExtensionWindows::showLicence(QWidget *owner) {
  showLicenceViewer(owner);
}
void ShellExtensionWindows::showLastUpdating(QWidget *owner) {
  extensions::showLastUpdating(owner);
}

}  // namespace orvelt::extensions
