/*
 * Keeps the list of add-ins and runs the shortcuts their descriptions name. LoadAddins fills the
 * list from the subfolders of Path; the free functions that work on g_objAddins do nothing while
 * it is null. ExcuteExtenShortcut splits a shortcut with blnParseShortcut, resolves its arguments
 * with varShortcutArgValue, then calls a method of an assembly or starts a program. Add-ins whose
 * Status is 2 stay listed until subRemoveDeletedAddins unregisters and removes them.
 */
#include "extensions/core/addins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <exception>

#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/session.h"
#include "extensions/core/utility.h"
#include "platform/prompter.h"
#include "version.h"

std::unique_ptr<cAddinsCollection> g_objAddins;

namespace {

constexpr int kErrShortcut = 5;

// LIB_ReportError() takes no arguments, so the global error fields are filled before the call.
void reportShortcutFailure(const QString &why) {
  g_intErrKind = kErrShortcut;
  g_lngErrNo = kErrShortcut;
  g_strErrText = QString::fromUtf8("插件快捷调用失败：") + why;
  g_strErrRoutine = QStringLiteral("cAddinsCollection.ExcuteExtenShortcut");
  LIB_ReportError();
}

void showProgramRefusal(const QString &why) {
  orvelt::PromptRequest r;
  r.type = u'E';
  r.icon = orvelt::PromptIcon::Error;
  r.title = QString::fromUtf8("错误提示");
  r.text = QString::fromUtf8("外部调用执行失败！\n") + why;
  orvelt::prompter().ask(r);
}

bool sameText(const QString &a, const char *b) {
  return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The folder as a direct subfolder of root, both resolved; "" otherwise.
QString directSubfolder(const QString &root, const QString &folder) {
  const QFileInfo f(folder);
  // The caller deletes the folder returned, so a link is refused here before it could be resolved
  // to its target.
  if (folder.isEmpty() || root.isEmpty() || f.isSymLink() || !f.isDir()) return {};
  const QString realRoot = QFileInfo(root).canonicalFilePath();
  const QString real = f.canonicalFilePath();
  if (realRoot.isEmpty() || real.isEmpty()) return {};
  // Exactly one level below root passes: for "/p/addins", "/p/addins/tools" does, while
  // "/p/addins/tools/sub" and the root itself do not.
  if (QFileInfo(real).absolutePath() != realRoot || real == realRoot) return {};
  return real;
}

}  // namespace

// "[Interface(Run,%C001%,5)]" gives kind "Interface", name "Run" and the arguments "%C001%" and
// "5". Text outside the brackets is ignored. The first "]" and the first ")" close, and commas
// separate, so no argument can contain these characters. The outputs are left alone on false.
bool blnParseShortcut(const QString &text, QString *kind, QString *name, QStringList *args) {
  const qsizetype open = text.indexOf(u'[');
  const qsizetype close = text.indexOf(u']');
  if (open < 0 || close <= open) return false;
  const QString inner = text.mid(open + 1, close - open - 1);
  const qsizetype lp = inner.indexOf(u'(');
  const qsizetype rp = inner.indexOf(u')');
  if (lp < 0 || rp <= lp) return false;
  const QString list = inner.mid(lp + 1, rp - lp - 1);
  if (list.isEmpty()) return false;
  QStringList items = list.split(u',');
  *kind = inner.left(lp);
  *name = items.takeFirst();
  *args = items;
  return true;
}

cAddin *cAddinsCollection::Item(const QString &id) const {
  for (const auto &a : m_addins)
    if (a->ID.compare(id, Qt::CaseInsensitive) == 0) return a.get();
  return nullptr;
}

bool cAddinsCollection::Add(std::unique_ptr<cAddin> addin) {
  // IDs are unique without regard to case, and an empty ID counts like any other, so a second
  // add-in without one is refused. The refused add-in is destroyed with the parameter.
  if (!addin || Item(addin->ID)) return false;
  m_addins.push_back(std::move(addin));
  return true;
}

void cAddinsCollection::Remove(const cAddin *addin) {
  for (auto it = m_addins.begin(); it != m_addins.end(); ++it)
    if (it->get() == addin) {
      // Erasing destroys the add-in, so the caller's pointer is dead afterwards; the iterator is
      // too, hence the immediate return.
      m_addins.erase(it);
      return;
    }
}

void cAddinsCollection::Clear() {
  m_addins.clear();
}

void cAddinsCollection::LoadAddins(const QString &strPath) {
  Clear();
  // An empty strPath reloads from the Path set earlier.
  if (!strPath.isEmpty()) Path = strTrailingBackslash(strPath, false);
  const QDir dir(Path);
  if (Path.isEmpty() || !dir.exists()) return;
  // Sorted by name, which decides between two folders whose add-ins share an ID: the first is
  // kept.
  const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString &folder : folders) {
    const QString file = dir.filePath(folder) + u'/' + ConfigFile;
    if (!QFileInfo(file).isFile()) continue;
    auto addin = std::make_unique<cAddin>();
    // Only a negative result leaves the add-in out; 1, a body read in part, still counts as
    // loaded.
    if (addin->Initialize(file, true) < 0) continue;
    addin->Status = 1;
    Add(std::move(addin));
  }
}

void cAddinsCollection::GetExtensByPath(const QString &path,
                                        QList<const cExtension *> &cols) const {
  for (const auto &a : m_addins)
    for (const cExtension &e : a->Extensions())
      if (e.ValidPath(path)) cols.append(&e);
}

QVariant cAddinsCollection::varShortcutArgValue(const QString &arg,
                                                QMap<QString, QString> *environment) const {
  const QString upper = arg.toUpper();
  if (upper == QLatin1String("%A001%")) return g_arrPath.value(0);
  // The connection travels as a bare void pointer, which means something only inside this process;
  // the receiver must cast it back to the right type.
  if (upper == QLatin1String("%B001%"))
    return QVariant::fromValue<void *>(static_cast<void *>(LIB_DB_Connection()));
  if (upper == QLatin1String("%B002%")) return g_strDbName;
  if (upper == QLatin1String("%B003%")) return g_strDbUser;
  if (upper == QLatin1String("%B004%")) {
    // The map tells the two kinds of call apart. An interface call passes none and gets the
    // password itself; a program call gets the placeholder back as its argument, and the value
    // goes into the environment map instead.
    if (!environment) return g_strDbPassword;
    environment->insert(QStringLiteral("ORVELT_B004"), g_strDbPassword);
    return arg;
  }
  if (upper == QLatin1String("%C001%")) return g_strWorkerNo;
  if (upper == QLatin1String("%C002%")) {
    const QString pwd = workerPassword ? workerPassword() : QString();
    if (!environment) return pwd;
    environment->insert(QStringLiteral("ORVELT_C002"), pwd);
    return arg;
  }
  if (upper == QLatin1String("%D001%"))
    return QStringLiteral("%1.%2.%3")
        .arg(ORVELT_VERSION_MAJOR)
        .arg(ORVELT_VERSION_MINOR)
        .arg(ORVELT_VERSION_REVISION);
  if (upper == QLatin1String("%D003%")) return varGetSysPara(1).toString();
  if (upper == QLatin1String("%D004%")) return varGetSysPara(99).toString();
  if (upper == QLatin1String("%E001%")) return QStringLiteral("ORVELT 3.5");
  if (upper == QLatin1String("%E002%"))
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  // Unlike the placeholders above, this prefix is matched with its case. It is 8 characters long,
  // so "%OBJECT%mnuFile" looks for "mnuFile", first the main form itself, then its descendants at
  // any depth. No form or no match gives an invalid QVariant.
  if (arg.startsWith(QLatin1String("%OBJECT%"))) {
    const QString name = arg.mid(8);
    QObject *form = m_mainForm.data();
    if (form) {
      if (form->objectName().compare(name, Qt::CaseInsensitive) == 0)
        return QVariant::fromValue<QObject *>(form);
      const QList<QObject *> all = form->findChildren<QObject *>();
      for (QObject *o : all)
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
          return QVariant::fromValue<QObject *>(o);
    }
    return QVariant();
  }
  // Anything not recognised is passed on literally.
  return arg;
}

void cAddinsCollection::ExcuteExtenShortcut(const QString &sClass, const QString &sShortcut,
                                            const QString &addinFolder) {
  // Exceptions end here, so a shortcut that throws does not keep the callers' loops from running
  // the next one.
  try {
    QString kind, name;
    QStringList texts;
    if (!blnParseShortcut(sShortcut, &kind, &name, &texts)) return;
    if (sameText(kind, "Interface")) {
      // The invalid QVariant fills index 0, so the shortcut's arguments start at 1.
      QVariantList argv{QVariant()};
      for (const QString &t : texts) argv << varShortcutArgValue(t);
      // The first add-in holding the class gets the call; if none does, nothing happens and
      // nothing is shown. Returning right after the call also means the walk never resumes over a
      // list the method may have changed.
      for (const auto &a : m_addins)
        if (cAssembly *as = a->GetAssemblyByKey(sClass)) {
          as->CallProcessByName(name, argv);
          return;
        }
    } else if (sameText(kind, "Program")) {
      QVariantList argv{QVariant()};
      QMap<QString, QString> environment;
      // What runs is the add-in's own program, not whatever the search path
      // or the current folder would find under its name.
      QString why;
      const QString file = orvelt::extensions::strShortcutProgram(name, addinFolder, &why);
      if (file.isEmpty()) {
        showProgramRefusal(why);
        return;
      }
      for (const QString &t : texts) argv << varShortcutArgValue(t, &environment);
      // A temporary that only carries the program's file name into RunExecute; it belongs to no
      // add-in.
      cAssembly program;
      program.ProgName = file;
      program.RunExecute(argv, environment);
    }
  } catch (const std::exception &e) {
    reportShortcutFailure(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    reportShortcutFailure(QString::fromUtf8("未知错误"));
  }
}

void subRunAddinInitShortcuts() {
  if (!g_objAddins) return;
  // Copied first: a shortcut may not change the list under the walk.
  QList<QPair<cAddinShortCut, QString>> all;
  for (const auto &a : g_objAddins->Addins())
    for (const cAddinShortCut &s : a->AddinInitProcess) all.append({s, a->AddinPath});
  for (const auto &[s, folder] : all)
    g_objAddins->ExcuteExtenShortcut(s.ClassName, s.ShortCut, folder);
}

void subRunExtensionShortcut(const QString &path, const QString &kind, const QString &id) {
  if (!g_objAddins) return;
  // Add-in by add-in, as GetExtensByPath walks them, each with its folder.
  QList<QPair<cAddinShortCut, QString>> matching;
  for (const auto &a : g_objAddins->Addins())
    for (const cExtension &e : a->Extensions()) {
      if (!e.ValidPath(path)) continue;
      // All matching items run, not just the first. An item without an id reads as "", so only an
      // empty id selects it.
      for (const cExtenItem &item : e.Items())
        if (item.ItemKey.compare(kind, Qt::CaseInsensitive) == 0 &&
            item.GetAttributeValue(QStringLiteral("id")).compare(id, Qt::CaseInsensitive) == 0)
          matching.append({{item.GetAttributeValue(QStringLiteral("Shortcut")),
                            item.GetAttributeValue(QStringLiteral("class"))},
                           a->AddinPath});
    }
  for (const auto &[s, folder] : matching)
    g_objAddins->ExcuteExtenShortcut(s.ClassName, s.ShortCut, folder);
}

void subReleaseAddinAssemblies() {
  if (!g_objAddins) return;
  // The add-ins and their cAssembly entries stay in the list; only Release() is called on each.
  for (const auto &a : g_objAddins->Addins())
    for (const auto &as : a->Assemblys()) as->Release();
}

void subRemoveDeletedAddins() {
  if (!g_objAddins) return;
  // The search starts over after each removal, because erasing invalidates the iterators of the
  // walk. Each turn takes one marked add-in out of the list, so the loop ends.
  for (;;) {
    const cAddin *found = nullptr;
    for (const auto &a : g_objAddins->Addins())
      if (a->Status == 2) {
        found = a.get();
        break;
      }
    if (!found) return;
    for (const auto &as : found->Assemblys()) as->UnRegisteLibrary();
    // The order matters: Remove() destroys found, so its libraries are unregistered and its folder
    // is worked out before that. An empty folder means the path is no direct subfolder of Path;
    // the add-in then leaves the list, but its files stay on disk.
    const QString folder = directSubfolder(g_objAddins->Path, found->AddinPath);
    g_objAddins->Remove(found);
    if (!folder.isEmpty()) blnDeleteFolder(folder, true, g_objAddins->Path);
  }
}
