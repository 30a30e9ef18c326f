/*
 * Checks a web address or a file path first, then hands it as a URL to an installed opener or,
 * without one, to the desktop.
 */
#include "common/ui/webopener.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace orvelt::ui {

namespace {
std::function<bool(const QUrl &)> &webOpener() {
  static std::function<bool(const QUrl &)> opener;
  return opener;
}
std::function<bool(const QUrl &)> &fileOpener() {
  static std::function<bool(const QUrl &)> opener;
  return opener;
}
}  // namespace

bool openWebAddress(const QString &address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  // An address typed without its scheme has no host and is refused. QUrl stores the scheme in
  // lower case, so "HTTP" passes as well.
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    return false;
  if (webOpener()) return webOpener()(url);
  return QDesktopServices::openUrl(url);
}

void setWebOpener(std::function<bool(const QUrl &)> opener) {
  webOpener() = std::move(opener);
}

bool openLocalFile(const QString &path) {
  // A folder exists but is not a file, so it is refused too.
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  // The path is made absolute because a relative one would not give a complete file URL.
  const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  if (fileOpener()) return fileOpener()(url);
  return QDesktopServices::openUrl(url);
}

void setLocalFileOpener(std::function<bool(const QUrl &)> opener) {
  fileOpener() = std::move(opener);
}

}  // namespace orvelt::ui
