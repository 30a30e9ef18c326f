#pragma once
// What the main window and the login window open of the information
// centre: the interactive updater, the release notes and the feedback
// window. The news centre opens through frmnewsmanager.h.

#include <QString>

class QWidget;

namespace orvelt::extensions {

// Runs the interactive updater (setting UpdateExcute) for the module and
// waits until it ends. A missing program asks whether to pick another; the
// pick is kept only when it is an executable file. The worker number and
// the build's editions go on the command line, the password only into the
// child's environment (ORVELT_C002).
void subRunUpdater(const QString &module, QWidget *owner, const QString &workerNo,
                   const QString &password);

}  // namespace orvelt::extensions
