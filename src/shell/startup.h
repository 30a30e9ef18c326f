#pragma once
// Program start-up: from process start to the login face, and the
// cataloguing set-up that follows the first login.

#include <QString>
#include <QStringList>

#include "common/windowglobals.h"

class frmBMLogo;

namespace orvelt::shell {

// The cataloguing set-up after the first successful login, before the main
// window opens: the module's tables and parameters, then Z39.50.
void subSetUpAfterFirstLogin();

// "major.minor.<first two digits of revision>": the text parameter 99 holds.
QString strClientVersionText(int major, int minor, int revision);
QString strClientVersionText();

// Whether intInitCataModule has run in this process.
bool cataModuleInitialised();
void resetCataModuleForTests();
void markCataModuleInitialised();

}  // namespace orvelt::shell

// Start-up with the program's arguments (without the program path). Returns
// the splash window on its login face, or null when start-up ended the
// program (after the desktop's endProgram, which returns only in tests).
frmBMLogo *Main(QStringList arguments);

// 0; on a failure shows the message and ends the program.
int intInitCataModule();
