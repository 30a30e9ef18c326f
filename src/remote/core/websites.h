#pragma once
// The web catalogues the network ISBN search asks: WebSite.ini in the
// base-parameter folder, GBK lines "flag|name|address" ended by CR LF, in
// the order of the window's server grid. The file is written whole through
// QSaveFile, so a failed write leaves the old one; empty lines are skipped
// when reading (they ended the list before, and the next save lost the
// servers after them).

#include <QString>
#include <QVector>

namespace orvelt::remote {

// One server of the list, with the fields a run of the search keeps.
struct typWebSite {
  bool blnEnabled = false;  // "查询": asked by the search
  QString strName;
  QString strAddress;  // scheme and host (port, base path), no final "/"
  bool blnActive = true;  // still asked in the current run
  int intFailures = 0;    // ISBNs of the run at which every attempt failed
  QString strAnswer;      // the decoded answer for the ISBN searched, "" none
  QString strFailure;     // why its last request of the run failed, "" when it answered
};

// <base-parameter folder>/WebSite.ini; "" before the program folders are
// known (nothing is read or written then).
QString strWebSiteIniPath();

// One line read: split at its first and second "|" (text after a third is
// dropped); a line without "|" is all flag. The flag enables for a number
// other than 0 or the word True; 0, False and any other text do not.
typWebSite typParseWebSiteLine(const QString &line);
// The line written: "1" or "0", "|", name, "|", address.
QString strWebSiteLine(const typWebSite &site);

// The servers of the file in file order; none (and nothing said) when the
// file is missing or cannot be read.
QVector<typWebSite> arrReadWebSites(const QString &path);
// Writes the servers whole; false with the reason, naming the file, in
// error when the file could not be written (the old one stays then).
bool blnWriteWebSites(const QString &path, const QVector<typWebSite> &sites, QString *error);

// The character of a name or address the file cannot keep ("|" splits the
// line, a line break ends it), or a null character when there is none.
QChar chWebSiteReserved(const QString &value);

}  // namespace orvelt::remote
