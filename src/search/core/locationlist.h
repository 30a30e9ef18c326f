#pragma once
// A choice of several locations as the settings store and the export hold
// it: a comma list of quoted location codes ("'A01','B02'").

#include <QString>
#include <QStringList>

namespace orvelt::search {

// The codes of the list: items split at commas outside quotes, trimmed,
// their quotes removed; empty items dropped.
QStringList arrParseLocaList(const QString &list);
// The codes written back in the quoted form, each through strSqlQuote.
QString strFormatLocaList(const QStringList &codes);
// The codes that the location table holds, in their order, each once.
QStringList arrKnownLocations(const QStringList &codes);

}  // namespace orvelt::search
