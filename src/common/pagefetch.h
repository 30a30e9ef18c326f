#pragma once
// Page fetch over HTTP: the main window's GetHtml and the news-channel check
// read pages through it.

#include <QString>

namespace orvelt {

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

}  // namespace orvelt
