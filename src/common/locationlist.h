#pragma once
// A choice of several locations as the settings store and the export hold
// it: a comma list of quoted location codes ("'A01','B02'").

#include <QString>
#include <QStringList>

namespace orvelt {

// The codes of the list: items split at commas outside quotes, trimmed,
// their quotes removed; empty items dropped.
QStringList arrParseLocaList(const QString &list);
// The codes written back in the quoted form, each through strSqlQuote.
QString strFormatLocaList(const QStringList &codes);
// The codes that the location table holds, in their order, each once.
QStringList arrKnownLocations(const QStringList &codes);

}  // namespace orvelt

// What the location choosers leave: the chosen location (code and name), or
// several, as quoted codes and their names joined by commas.
extern QString g_strSelLoca;
extern QString g_strSelLocaName;
