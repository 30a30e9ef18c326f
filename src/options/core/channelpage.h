#pragma once
// The news-channel page: each channel announced as a comment
// "<!--name,address--!>", the text after the last one making the spare
// entry. The cut takes the markers exactly, at their first occurrence,
// and runs once over the page.

#include <QString>
#include <QVector>

#include "common/environment.h"

namespace orvelt::options {

// The page's address: CFG/Site.ini's ChannelSite followed by
// "orvelt_channel.htm".
QString strChannelPageAddress();

// The channels of a page, unticked, without the spare entry: every piece
// from a "<!--" to the next "--!>" (or the end), trimmed, cut at its first
// "," into name and address; the last piece is the spare one and is
// dropped. A line break inside a name or address becomes a blank.
QVector<typChannel> cutChannelPage(const QString &page);

}  // namespace orvelt::options
