#pragma once
// The news-channel check and the opening of web addresses in the user's
// browser; the pages come through the page fetch (common/pagefetch.h).

#include <QString>
#include <QUrl>
#include <QVector>

#include <functional>

struct typChannel;

namespace orvelt::shell {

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
