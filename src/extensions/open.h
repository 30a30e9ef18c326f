#pragma once
// What src/main.cpp installs for the extensions: the licence viewer behind
// the login window's link "查看最终用户许可协议", the add-in manager of
// the main window's command "mnuToolAddins", the theme manager of
// "mnuToolTheme" and the application of a theme to the open windows.

class QWidget;
class cTheme;
class frmAddinManager;
class frmThemeManager;

namespace orvelt::extensions {

// Shows the licence viewer (frmCommonView) modally over owner, with nothing
// loaded, as the login window's link asks.
void showLicenceViewer(QWidget *owner);

// Fills the add-in manager's tree from g_objAddins and shows it modeless,
// owned by mainWindow: the one window, made on first use.
void openAddinManager(QWidget *mainWindow);
// The open add-in manager, or null (tests).
frmAddinManager *openedAddinManager();

// Fills the theme manager's tree from g_objThemes and shows it modeless,
// owned by mainWindow: the one window, made on first use.
void openThemeManager(QWidget *mainWindow);
// The open theme manager, or null (tests).
frmThemeManager *openedThemeManager();

// ApplyTheme (extensions/themeapply.h) over the windows open now; it also
// starts the window tracker, so that later windows keep their opening order.
bool applyThemeToOpenWindows(cTheme &theme);
void installWindowTracker();

}  // namespace orvelt::extensions
