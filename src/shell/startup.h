#pragma once
// Program start-up: from process start to the login face, and the
// cataloguing set-up that follows the first login.

#include <QString>
#include <QStringList>

#include <functional>

#include "common/windowglobals.h"

class frmBMLogo;

namespace orvelt::shell {

// Services of modules that are not built yet, and the program's end. Each
// has a default that does the least the start-up needs; tests replace them.
struct StartupNeighbours {
  std::function<int()> loadAcqBaseData;   // acquisition base data; 0 or -1
  std::function<int()> startAutoUpdate;   // updater hand-off, never waited for
  std::function<int()> loadComposeParam;  // card and spine-label parameters
  std::function<int()> initZ3950;         // Z39.50 attributes, hosts, favourites
  std::function<void()> loadRunWindows;   // the two hidden whole-run windows
  std::function<void()> endProgram;       // LIB_DB_CloseAndEnd
};
StartupNeighbours &startupNeighbours();
void resetStartupNeighbours();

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
// program (after endProgram, which returns only in tests).
frmBMLogo *Main(QStringList arguments);

// 0; on a failure shows the message and ends the program.
int intInitCataModule();
