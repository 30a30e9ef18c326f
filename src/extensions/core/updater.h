#pragma once
// The hand-off to the upgrade programs and to the cloud portal: the upgrade
// request file written at start, the interactive updater's arguments and
// the portal's page address with its daily check value.

#include <QString>
#include <QStringList>

#include <functional>

namespace orvelt::extensions {

// The program name of the suite's system-management module: its ver.ini
// says "error=1".
inline QString systemModuleProgram() {
  return QStringLiteral("orvelt-system");
}

// Writes <configuration folder>Update/ver.ini (GBK, CR LF: "[sys]",
// "url=" + parameter 2 + "/cloud", "locVer=" + parameter 99, "error=0")
// when that folder exists (it is never made), then starts the program of
// CFG/Site.ini key AutoUpdateProgram detached, without arguments. Every
// failure is silent. Always 0. programName: the running program's file
// name without extension.
int intStartAutoUpdate(const QString &programName);
// The four lines of ver.ini, CR LF each.
QString strUpgradeRequestText(const QString &programName);

// "editions=" + module + ":" + major.minor.rrrr (revision in four digits).
QString strUpdaterEditions(const QString &module, int major, int minor, int revision);
// The interactive updater's arguments: the worker number and the editions
// part of this build. The password travels in the child's environment.
QStringList updaterArguments(const QString &workerNo, const QString &module);

// Parameter 1 without any "图书馆", percent-encoded byte by byte.
QString strCloudLibName();
// Seven lower-case hexadecimal digits: characters 4 to 10 of the GBK MD5 of
// the client word (CFG/Site.ini key CloudClientWord), the library name
// without "图书馆" and the server date without its dashes.
QString strCloudCheckValue();
// CloudPortal + "/qzcloud/visit.action?name=" + name + "&crc=" + check
// value; "" when CFG/Site.ini has no CloudPortal.
QString strCloudPortalAddress();
// The server's date ("yyyy-mm-dd"), system value 1 unless a test sets it
// (null restores).
void setCloudServerDate(std::function<QString()> date);

}  // namespace orvelt::extensions
