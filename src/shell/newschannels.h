#pragma once
// The news-channel check and the opening of web addresses in the user's
// browser; the pages come through the page fetch (common/pagefetch.h).

#include <QString>
#include <QUrl>
#include <QVector>

#include <functional>

#include "common/ui/webopener.h"

struct typChannel;

namespace orvelt::shell {

// The browser opener lives with the window foundation; the shell keeps
// its names.
using orvelt::ui::openWebAddress;
using orvelt::ui::setWebOpener;

// A channel name reduced to characters that are safe in a file name.
QString safeChannelFileName(const QString &name);

// The news-channel check over channels (the last, empty element is not a
// channel) with cache files in folder. 0, or -1 at the first failed fetch or
// file operation.
int runChannelCheck(const QVector<typChannel> &channels, const QString &folder);

}  // namespace orvelt::shell
