#pragma once
// What src/main.cpp installs for the extensions: the licence viewer behind
// the login window's link "查看最终用户许可协议", and the add-in manager of
// the main window's command "mnuToolAddins".

class QWidget;
class frmAddinManager;

namespace orvelt::extensions {

// Shows the licence viewer (frmCommonView) modally over owner, with nothing
// loaded, as the login window's link asks.
void showLicenceViewer(QWidget *owner);

// Fills the add-in manager's tree from g_objAddins and shows it modeless,
// owned by mainWindow: the one window, made on first use.
void openAddinManager(QWidget *mainWindow);
// The open add-in manager, or null (tests).
frmAddinManager *openedAddinManager();

}  // namespace orvelt::extensions
