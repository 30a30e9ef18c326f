#include "extensions/core/libraryregistration.h"

#include <QFileInfo>

#include "extensions/core/addinlibrary.h"
#include "extensions/core/registry.h"

namespace orvelt::extensions {

QString strTypeLibKey(const QString &library, quint16 major, quint16 minor) {
  return QStringLiteral("TypeLib\\") + library + u'\\' + QString::number(major, 16) + u'.' +
         QString::number(minor, 16);
}

namespace {

// One registry object for every step, as REG_SZ under HKEY_CLASSES_ROOT.
struct Steps {
  cRegistry reg;
  Steps() {
    reg.setClassKey(HKEY_CLASSES_ROOT);
    reg.setValueType(REG_SZ);
  }
  bool write(const QString &key, const QString &text) {
    reg.setSectionKey(key);
    reg.setValueKey(QString());
    reg.setValueType(REG_SZ);
    return reg.setValue(text);
  }
  bool remove(const QString &key) {
    reg.setSectionKey(key);
    return reg.DeleteKey();
  }
  QString read(const QString &key) {
    reg.setSectionKey(key);
    reg.setValueKey(QString());
    reg.setDefault(QVariant());
    return reg.Value().toString();
  }
};

QString fileKey(const QString &progId) {
  return progId + QStringLiteral("\\InprocServer32");
}
QString versionKey(const QString &progId) {
  return progId + QStringLiteral("\\VERSION");
}

bool sameFile(const QString &a, const QString &b) {
  if (a == b) return true;
  const QString ra = QFileInfo(a).canonicalFilePath();
  return !ra.isEmpty() && ra == QFileInfo(b).canonicalFilePath();
}

// The other library file, still there, that a class of the library is
// registered from; "" when every class is free, its own or left by a file
// that is gone (a registration nobody can use any more).
QString otherOwner(Steps &s, const AddinLibraryInfo &info, QString *progId) {
  for (const AddinClassInfo &c : info.classes) {
    const QString p = info.progId(c);
    const QString owner = s.read(fileKey(p));
    if (owner.isEmpty() || sameFile(owner, info.file) || !QFileInfo(owner).isFile()) continue;
    *progId = p;
    return owner;
  }
  return {};
}

}  // namespace

}  // namespace orvelt::extensions

bool blnRegisterComLibrary(const QString &strFile, bool blnRegister, QString *why) {
  using namespace orvelt::extensions;
  const auto info = readAddinLibraryInfo(strFile);
  if (!info) return false;
  Steps s;
  const QString libKey = strTypeLibKey(info->library, info->major, info->minor);
  // One add-in may not take over, nor remove, a class another add-in's
  // library has registered.
  QString progId;
  const QString owner = otherOwner(s, *info, &progId);
  if (!owner.isEmpty()) {
    if (why)
      *why = QString::fromUtf8("类%1已由%2注册，%3不能%4它")
                 .arg(progId, owner, info->file,
                      blnRegister ? QString::fromUtf8("再注册") : QString::fromUtf8("注销"));
    return false;
  }
  if (blnRegister) {
    for (const AddinClassInfo &c : info->classes) {
      const QString p = info->progId(c);
      if (!s.write(p, p) || !s.write(fileKey(p), info->file) ||
          !s.write(versionKey(p), QString::number(c.major) + u'.' + QString::number(c.minor)))
        return false;
    }
    return s.write(libKey, info->description);
  }
  for (const AddinClassInfo &c : info->classes) {
    const QString p = info->progId(c);
    if (!s.remove(versionKey(p)) || !s.remove(fileKey(p)) || !s.remove(p)) return false;
  }
  if (!s.remove(libKey)) return false;
  // The library's own key goes with its last version.
  s.reg.setSectionKey(QStringLiteral("TypeLib\\") + info->library);
  QStringList versions;
  int count = 0;
  if (!s.reg.EnumerateSections(versions, count)) return false;
  return count > 0 || s.reg.DeleteKey();
}

int intComLibraryRegistered(const QString &strFile) {
  using namespace orvelt::extensions;
  const auto info = readAddinLibraryInfo(strFile);
  if (!info) return -1;
  Steps s;
  s.reg.setSectionKey(strTypeLibKey(info->library, info->major, info->minor));
  if (!s.reg.KeyExists() || s.read(s.reg.SectionKey()) != info->description) return 0;
  for (const AddinClassInfo &c : info->classes)
    if (s.read(fileKey(info->progId(c))) != info->file) return 0;
  return 1;
}
