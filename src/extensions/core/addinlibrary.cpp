/*
 * Turns a library file's plugin metadata into a checked AddinLibraryInfo, and a programmatic name
 * into a live object. createAddinObject follows the name through the registry to a file, lets
 * readAddinLibraryInfo check the metadata, and only then loads the library and calls its factory.
 * Failures in both go through failWith, which stores the text when the caller asked for it and
 * returns the empty value.
 */
#include "extensions/core/addinlibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QRegularExpression>

#include "extensions/core/addininterface.h"
#include "extensions/core/registry.h"
#include "extensions/core/utility.h"

namespace orvelt::extensions {

namespace {

bool isName(const QString &text) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
  return re.match(text).hasMatch();
}

template <typename T>
T failWith(QString *error, const QString &text, T value = {}) {
  if (error) *error = text;
  return value;
}

}  // namespace

bool parseAddinVersion(const QString &text, quint16 *major, quint16 *minor) {
  static const QRegularExpression re(QStringLiteral("^([0-9]{1,5})\\.([0-9]{1,5})$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return false;
  const uint a = m.captured(1).toUInt(), b = m.captured(2).toUInt();
  // Five digits can reach 99999, hence the range test: "1.70000" is refused, "01.5" gives 1 and 5.
  // The outputs are written only on success.
  if (a > 0xFFFF || b > 0xFFFF) return false;
  *major = quint16(a);
  *minor = quint16(b);
  return true;
}

std::optional<AddinLibraryInfo> readAddinLibraryInfo(const QString &file, QString *error) {
  using R = std::optional<AddinLibraryInfo>;
  const QString path = QDir::cleanPath(strResolvePath(file));
  if (file.isEmpty() || !QFileInfo(path).isFile())
    return failWith<R>(error, QString::fromUtf8("文件不存在：") + path);
  const QJsonObject meta = QPluginLoader(path).metaData();
  if (meta.isEmpty()) return failWith<R>(error, QString::fromUtf8("不是插件库：") + path);
  if (meta.value(QLatin1String("IID")).toString() != QLatin1String(ORVELT_ADDIN_IID))
    return failWith<R>(error, QString::fromUtf8("不是本系统的插件库：") + path);
  const QJsonObject md = meta.value(QLatin1String("MetaData")).toObject();
  const auto bad = [&](const char *what) {
    return failWith<R>(
        error,
        QString::fromUtf8("插件库的描述不正确（%1）：%2").arg(QString::fromUtf8(what), path));
  };
  AddinLibraryInfo info;
  info.file = path;
  info.library = md.value(QLatin1String("library")).toString();
  if (!isName(info.library)) return bad("library");
  const QJsonValue description = md.value(QLatin1String("description"));
  // A missing description is accepted and becomes ""; one of another type is refused.
  if (!description.isUndefined() && !description.isString()) return bad("description");
  info.description = description.toString();
  if (!parseAddinVersion(md.value(QLatin1String("version")).toString(), &info.major, &info.minor))
    return bad("version");
  const QJsonValue classes = md.value(QLatin1String("classes"));
  if (!classes.isUndefined() && !classes.isArray()) return bad("classes");
  // One bad entry refuses the whole library. An entry that is no object reads as an empty one and
  // fails the name test.
  for (const QJsonValue &v : classes.toArray()) {
    const QJsonObject o = v.toObject();
    AddinClassInfo c;
    c.name = o.value(QLatin1String("name")).toString();
    if (!isName(c.name)) return bad("classes.name");
    if (!parseAddinVersion(o.value(QLatin1String("version")).toString(), &c.major, &c.minor))
      return bad("classes.version");
    info.classes << c;
  }
  return info;
}

QObject *createAddinObject(const QString &progId, QString *error) {
  const QString notRegistered = QString::fromUtf8("类%1没有注册").arg(progId);
  // A backslash would make the name reach a subkey, such as "Tools.Reader\InprocServer32", instead
  // of a class key.
  if (progId.isEmpty() || progId.contains(u'\\')) return failWith<QObject *>(error, notRegistered);
  cRegistry reg;
  reg.setClassKey(HKEY_CLASSES_ROOT);
  reg.setSectionKey(progId);
  if (!reg.KeyExists()) return failWith<QObject *>(error, notRegistered);
  reg.setSectionKey(progId + QStringLiteral("\\InprocServer32"));
  reg.setValueType(REG_SZ);
  const QString file = reg.Value().toString();
  QString why;
  const auto info = readAddinLibraryInfo(file, &why);
  if (!info) return failWith<QObject *>(error, why);
  const AddinClassInfo *found = nullptr;
  // The match ignores case, but the factory later gets found->name: "tools.reader" leads to
  // createObject("Reader"). found points into info, which must outlive it.
  for (const AddinClassInfo &c : info->classes)
    if (!found && QString::compare(info->progId(c), progId, Qt::CaseInsensitive) == 0) found = &c;
  if (!found)
    return failWith<QObject *>(error,
                               QString::fromUtf8("插件库%1中没有类%2").arg(info->file, progId));
  // Destroying a QPluginLoader does not unload its library, so the object's code outlives this
  // local loader.
  QPluginLoader loader(info->file);
  QObject *root = loader.instance();
  // qobject_cast of null gives null, so a failed load and a root object of another kind share this
  // branch.
  auto *library = qobject_cast<AddinLibrary *>(root);
  if (!library)
    return failWith<QObject *>(
        error, QString::fromUtf8("插件库%1无法装载：%2").arg(info->file, loader.errorString()));
  QObject *object = library->createObject(found->name);
  if (!object)
    return failWith<QObject *>(
        error, QString::fromUtf8("插件库%1没有创建类%2的对象").arg(info->file, progId));
  return object;
}

}  // namespace orvelt::extensions
