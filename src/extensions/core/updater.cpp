/*
 * Prepares what the upgrade programs and the cloud portal are given, from system parameters,
 * system values and site settings. At start the request file is written first and the updater
 * launched after it, so the program finds it complete. The portal address joins the encoded
 * library name with a check value that depends on the server date, which a replaceable function
 * can supply.
 */
#include "extensions/core/updater.h"

#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include "common/encoding.h"
#include "common/environment.h"
#include "common/md5.h"
#include "common/sitesettings.h"
#include "extensions/core/utility.h"
#include "platform/gbk.h"
#include "version.h"

namespace orvelt::extensions {

namespace {

// Returns a reference to the one stored function, so setCloudServerDate can replace it. While it
// is null, strCloudCheckValue reads system value 1.
std::function<QString()> &serverDate() {
  static std::function<QString()> date;
  return date;
}

QString libraryName() {
  return varGetSysPara(1).toString().remove(QString::fromUtf8("图书馆"));
}

}  // namespace

QString strUpgradeRequestText(const QString &programName) {
  const bool system = programName == systemModuleProgram();
  return QStringLiteral("[sys]\r\nurl=") + varGetSysPara(2).toString() +
         QStringLiteral("/cloud\r\nlocVer=") + varGetSysPara(99).toString() +
         QStringLiteral("\r\nerror=") + (system ? u'1' : u'0') + QStringLiteral("\r\n");
}

int intStartAutoUpdate(const QString &programName) {
  const QString configFolder = varGetSysValue(14).toString();
  if (configFolder.isEmpty()) return 0;
  const QString folder = strTrailingBackslash(configFolder, true) + QStringLiteral("Update");
  // The updater's own folder: it exists where the updater is installed.
  if (!QFileInfo(folder).isDir()) return 0;
  // The text replaces ver.ini only at commit, so a failed write leaves the previous file as it
  // was.
  QSaveFile f(folder + QStringLiteral("/ver.ini"));
  if (!f.open(QIODevice::WriteOnly)) return 0;
  f.write(gbk::encode(strUpgradeRequestText(programName)));
  if (!f.commit()) return 0;
  const QString program = strSiteSetting(QStringLiteral("AutoUpdateProgram")).trimmed();
  // The request file is already in place here and stays even when no program is configured.
  if (program.isEmpty()) return 0;
  QProcess::startDetached(strResolvePath(program), {});
  return 0;
}

QString strUpdaterEditions(const QString &module, int major, int minor, int revision) {
  // Four is the least width, not a limit: 3, 2, 15 for "qk" gives "editions=qk:3.2.0015", and a
  // revision above 9999 is written in full.
  return QStringLiteral("editions=") + module + u':' + QString::number(major) + u'.' +
         QString::number(minor) + u'.' + QStringLiteral("%1").arg(revision, 4, 10, QChar(u'0'));
}

QStringList updaterArguments(const QString &workerNo, const QString &module) {
  return {workerNo, strUpdaterEditions(module, ORVELT_VERSION_MAJOR, ORVELT_VERSION_MINOR,
                                       ORVELT_VERSION_REVISION)};
}

QString strCloudLibName() {
  return strUrlEncodeUtf8(libraryName());
}

QString strCloudCheckValue() {
  // Cutting to ten characters drops a time of day: "yyyy-mm-dd hh:mm" becomes "yyyymmdd".
  const QString date =
      (serverDate() ? serverDate()() : varGetSysValue(1).toString()).left(10).remove(u'-');
  // Uses the plain library name, while the address carries the percent-encoded one. The order of
  // the three parts decides the digest.
  const QString s = strSiteSetting(QStringLiteral("CloudClientWord")) + libraryName() + date;
  clsMD5Chi md5;
  return md5.Md5_String_Calc(s).mid(3, 7).toLower();
}

// Build it anew for each use, since the check value changes with the server date. The base is used
// as configured, so a trailing "/" there would be doubled.
QString strCloudPortalAddress() {
  const QString base = strSiteSetting(QStringLiteral("CloudPortal")).trimmed();
  if (base.isEmpty()) return {};
  const QString name = strCloudLibName();
  const QString check = strCloudCheckValue();
  return base + QStringLiteral("/qzcloud/visit.action?name=") + name + QStringLiteral("&crc=") +
         check;
}

void setCloudServerDate(std::function<QString()> date) {
  serverDate() = std::move(date);
}

}  // namespace orvelt::extensions
