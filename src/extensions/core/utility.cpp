/*
 * Path helpers and the file, folder and process operations built on them, with "/" as the
 * separator. Relative paths are resolved against the program folder by strResolvePath, which the
 * delete, create and run functions call first. Deleting a folder is the strictest: it compares
 * real paths and requires the target to lie below a root the caller names.
 */
#include "extensions/core/utility.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "common/environment.h"

namespace {

// The folder's real path without a trailing "/" (the root stays "/"); ""
// when it does not exist.
QString canonicalFolder(const QString &path) {
  const QFileInfo info(path);
  return info.exists() ? info.canonicalFilePath() : QString();
}

// True only strictly below: a folder is not inside itself, and "/a/bc" is not inside "/a/b"
// because the character after the prefix must be "/". The root already ends in "/", so it has its
// own case.
bool isInside(const QString &path, const QString &folder) {
  if (folder == QLatin1String("/")) return path.size() > 1 && path.startsWith(u'/');
  return path.size() > folder.size() + 1 && path.startsWith(folder) && path[folder.size()] == u'/';
}

constexpr QFileDevice::Permissions kOwnerAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Whether folder or anything below it is marked read-only (no write bit
// for its owner), whoever we are.
bool readOnly(const QFileInfo &fi) {
  return !fi.isSymLink() && !(fi.permissions() & QFileDevice::WriteOwner);
}

// The folder is tested apart because the iterator yields only what lies below it. Hidden and
// system entries are included, since they would be deleted too.
bool holdsReadOnly(const QString &folder) {
  if (readOnly(QFileInfo(folder))) return true;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    if (readOnly(it.fileInfo())) return true;
  }
  return false;
}

// Gives the owner every right on folder and each folder and file below it,
// so that nothing read-only stops the delete. Links are left as they are.
void clearReadOnly(const QString &folder) {
  // Has to come before the iterator is made, which must be able to read the folder.
  QFile::setPermissions(folder, QFile::permissions(folder) | kOwnerAll);
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    const QFileInfo fi = it.fileInfo();
    if (fi.isSymLink()) continue;
    // Folders need the execute right to be entered; files get only read and write. Rights are
    // added to the present ones, none are taken away.
    const QFileDevice::Permissions add =
        fi.isDir() ? kOwnerAll : (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(p, QFile::permissions(p) | add);
  }
}

}  // namespace

QString strProgramFolder() {
  if (!g_arrPath.isEmpty() && !g_arrPath[0].isEmpty()) return g_arrPath[0];
  return orvelt::programHome() + u'/';
}

// An absolute path comes back unchanged. Otherwise the parts are only joined, so ".." segments
// remain in the result.
QString strResolvePath(const QString &path, const QString &base) {
  if (path.isEmpty()) return {};
  if (QDir::isAbsolutePath(path)) return path;
  return strTrailingBackslash(base.isEmpty() ? strProgramFolder() : base, true) + path;
}

bool blnSetCurrentFolder(const QString &folder) {
  return !folder.isEmpty() && QDir::setCurrent(folder);
}

// The result keeps its "/": "/a/b.txt" gives "/a/". A path that already ends in "/" comes back
// whole, and one without any gives "".
QString strParentFolder(const QString &path) {
  const qsizetype at = path.lastIndexOf(u'/');
  return at < 0 ? QString() : path.left(at + 1);
}

// Removes a single "/" only, so without add the root "/" becomes "".
QString strTrailingBackslash(const QString &path, bool add) {
  if (path.isEmpty()) return path;
  const bool ends = path.endsWith(u'/');
  if (add) return ends ? path : path + u'/';
  return ends ? path.chopped(1) : path;
}

void subDeleteFile(const QString &path) {
  const QString file = strResolvePath(path);
  // isDir follows links, so a link to a folder is left alone as well.
  if (file.isEmpty() || QFileInfo(file).isDir()) return;
  QFile::remove(file);
}

// Makes one level at a time and answers 0 when the whole path exists, else -1. Folders made before
// a failure stay.
int intCreateFolderPath(const QString &path) {
  const QString full = strResolvePath(path);
  if (full.isEmpty()) return -1;
  const QStringList parts = full.split(u'/');
  // parts[0] is "" for the root.
  QString running;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    running += parts[i] + u'/';
    // Doubled or trailing slashes give empty parts: "/a//b" splits into "", "a", "", "b", and only
    // "a" and "b" are looked at.
    if (i == 0 || parts[i].isEmpty()) continue;
    const QFileInfo info(running);
    if (info.isDir()) continue;
    // Something other than a folder holds the name. The link test catches a link that points
    // nowhere, for which exists() is false.
    if (info.exists() || info.isSymLink()) return -1;
    if (!QDir().mkdir(running)) return -1;
  }
  return 0;
}

bool blnHasDriveColon(const QString &text) {
  return text.contains(u':');
}

bool blnDeleteFolder(const QString &folder, bool force, const QString &root) {
  if (folder.isEmpty() || root.isEmpty()) return false;
  const QString target = strResolvePath(folder);
  const QFileInfo info(target);
  if (!info.exists() || !info.isDir()) return false;
  // Real paths are compared from here on, so links and ".." on the way cannot disguise where the
  // folder lies.
  const QString real = canonicalFolder(target);
  const QString realRoot = canonicalFolder(strResolvePath(root));
  const QString program = canonicalFolder(strProgramFolder());
  if (real.isEmpty() || realRoot.isEmpty() || real == QLatin1String("/")) return false;
  // Refuses the program folder and every folder above it: with the program in "/opt/qz", both
  // "/opt/qz" and "/opt" are refused. A folder below it passes here and is left to the root check.
  if (!program.isEmpty() && (real == program || isInside(program, real))) return false;
  if (!isInside(real, realRoot)) return false;
  // A link is refused: what it points at is not the caller's folder.
  if (info.isSymLink()) return false;
  // Without force a single read-only item leaves the whole folder untouched; with it, rights are
  // changed before the delete.
  if (force)
    clearReadOnly(real);
  else if (holdsReadOnly(real))
    return false;
  QDir(real).removeRecursively();
  // The answer rests on whether the folder is gone. False can therefore also mean that part of the
  // content was deleted.
  return !QFileInfo::exists(real);
}

// Blocks the calling thread until the program ends, without a time limit. 0 says only that it
// started and has ended; its exit code is not passed on.
int intShellAndWait(const QString &program, const QStringList &arguments, int showStyle,
                    QString *errorText, const QMap<QString, QString> &environment) {
  (void)showStyle;
  QString file = program;
  // A bare name stays as it is, so that the system's search path finds it; one with a "/" is
  // resolved against the program folder.
  if (program.contains(u'/')) file = strResolvePath(program);
  if (file.isEmpty()) {
    if (errorText) *errorText = QString::fromUtf8("没有指定程序");
    return -1;
  }
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  process.setProgram(file);
  process.setArguments(arguments);
  if (!environment.isEmpty()) {
    // Starts from the current environment because setProcessEnvironment replaces all of it. A
    // given name overrides an inherited one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
  }
  process.start();
  if (!process.waitForStarted(-1)) {
    if (errorText) *errorText = process.errorString();
    return -1;
  }
  process.waitForFinished(-1);
  return 0;
}
