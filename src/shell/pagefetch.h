#pragma once
// Page fetch over HTTP for the data-centre search and the news channels, and
// the opening of web addresses in the user's browser.

#include <QString>
#include <QUrl>
#include <QVector>

#include <functional>

struct typChannel;

namespace orvelt::shell {

struct FetchResult {
  bool ok = false;  // a reply came back (any HTTP status with a body counts)
  QString text;     // the page, decoded by its charset, else UTF-8 when valid, else GBK
  QString error;    // why nothing came back
};

// Time-out of one fetch; the default is 30 seconds.
int fetchTimeoutMs();
void setFetchTimeoutMs(int ms);

// GETs address synchronously: the event loop runs without user input until
// the reply or the time-out. The proxy settings (UseProxy, ProxyAddress,
// ProxyPort, ProxyUserName, ProxyUserPwd) apply.
FetchResult fetchPage(const QString &address);

// Opens an address in the default browser: http and https only, never
// through a shell. False when refused or not opened.
bool openWebAddress(const QString &address);
// Tests replace the browser; null restores it.
void setWebOpener(std::function<bool(const QUrl &)> opener);

// A channel name reduced to characters that are safe in a file name.
QString safeChannelFileName(const QString &name);

// The news-channel check over channels (the last, empty element is not a
// channel) with cache files in folder. 0, or -1 at the first failed fetch or
// file operation.
int runChannelCheck(const QVector<typChannel> &channels, const QString &folder);

}  // namespace orvelt::shell
