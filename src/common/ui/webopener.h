#pragma once
// Opening a web address in the user's browser, for every window that hands
// the user over to a web page.

#include <QString>
#include <QUrl>

#include <functional>

namespace orvelt::ui {

// Opens an address in the default browser: http and https only, never
// through a shell, without waiting. False when refused or not opened.
bool openWebAddress(const QString &address);
// Tests replace the browser; null restores it.
void setWebOpener(std::function<bool(const QUrl &)> opener);

// Opens a local file with the desktop's program for it (a file: address,
// never a command line). False when it is no file or was not opened.
bool openLocalFile(const QString &path);
// Tests replace the desktop; null restores it.
void setLocalFileOpener(std::function<bool(const QUrl &)> opener);

}  // namespace orvelt::ui
