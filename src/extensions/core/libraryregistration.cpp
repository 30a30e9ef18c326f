#include "extensions/core/libraryregistration.h"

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

}  // namespace

}  // namespace orvelt::extensions

bool blnRegisterComLibrary(const QString &strFile, bool blnRegister) {
  using namespace orvelt::extensions;
  const auto info = readAddinLibraryInfo(strFile);
  if (!info) return false;
  Steps s;
  const QString libKey = strTypeLibKey(info->library, info->major, info->minor);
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
