#pragma once
// Every add-in of the running program, the shortcut strings they run and
// the hooks through which the main window reaches them.
//
// A shortcut is "[Kind(name,arg1,...)]": text before "[" and after "]" is
// ignored, nothing is trimmed, a comma cannot be escaped. Kind "Interface"
// calls the method name of the first add-in object of the class key;
// "Program" starts the program name (never found on the search path). Each argument that equals a macro
// (letter case ignored) stands for a value of the running program:
//
//   %A001% program folder      %B001% the connection object (a void*)
//   %B002% database name       %B003% database user   %B004% its password
//   %C001% worker number       %C002% the worker's stored password
//   %D001% program version     %D003% library name (system parameter 1)
//   %D004% client version on the server (system parameter 99)
//   %E001% "ORVELT 3.5"        %E002% the program's file name, no extension
//
// and "%OBJECT%name" (upper case as written) is the first object below the
// main window named name (letter case ignored), a QObject*; empty when none
// is. Any other argument passes its own text. Objects travel as whole
// pointers. A Program child gets the passwords only in its environment
// (ORVELT_B004, ORVELT_C002): its argument keeps the macro's own text.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "extensions/core/addin.h"

class cAddinsCollection {
 public:
  cAddinsCollection() = default;
  ~cAddinsCollection() { Clear(); }
  cAddinsCollection(const cAddinsCollection &) = delete;
  cAddinsCollection &operator=(const cAddinsCollection &) = delete;

  QString Path;        // the add-ins folder, no trailing "/"
  QString ConfigFile;  // "addin.xml"
  void setMainForm(QObject *vForm) { m_mainForm = vForm; }
  QObject *MainForm() const { return m_mainForm; }
  // What the core cannot reach: the worker's stored password (the main
  // window hands in g_strWorkerPwd).
  std::function<QString()> workerPassword;

  // The add-ins in load order.
  const std::vector<std::unique_ptr<cAddin>> &Addins() const { return m_addins; }
  // The add-in of the id (letter case ignored), or null.
  cAddin *Item(const QString &id) const;
  // Adds under the add-in's ID; false (and the add-in dropped) when that id
  // is taken.
  bool Add(std::unique_ptr<cAddin> addin);
  void Remove(const cAddin *addin);
  void Clear();

  // Reloads the list from every subfolder of strPath ("" keeps Path) that
  // holds ConfigFile; the first folder of an id wins, a description that
  // does not load is left out, nothing is shown.
  void LoadAddins(const QString &strPath);
  // Appends every extension at or below Path, add-in by add-in.
  void GetExtensByPath(const QString &Path, QList<const cExtension *> &cols) const;
  // Runs the shortcut; a failure goes to LIB_ReportError. A Program's
  // relative name is a file of addinFolder (the shortcut's add-in), else of
  // the program folder (strShortcutProgram); any other is refused with a
  // message.
  void ExcuteExtenShortcut(const QString &sClass, const QString &sShortcut,
                           const QString &addinFolder = {});

  // The value of one argument text for an Interface call, or, with
  // environment given, for a Program child: the passwords then stay their
  // macro's text and go into *environment.
  QVariant varShortcutArgValue(const QString &arg,
                               QMap<QString, QString> *environment = nullptr) const;

 private:
  std::vector<std::unique_ptr<cAddin>> m_addins;
  QPointer<QObject> m_mainForm;
};

// Parts a shortcut string: the kind, the name and the argument texts
// (their values are the collection's business). False when it is none.
bool blnParseShortcut(const QString &text, QString *kind, QString *name, QStringList *args);

// The collection of the running program: the main window makes it at
// start-up and drops it at exit.
extern std::unique_ptr<cAddinsCollection> g_objAddins;

// The main window's hooks over g_objAddins (each does nothing without it).
void subRunAddinInitShortcuts();
void subRunExtensionShortcut(const QString &path, const QString &kind, const QString &id);
void subReleaseAddinAssemblies();
// Unregisters and deletes every add-in of Status 2, each once; only a
// direct subfolder of the add-ins folder is ever deleted.
void subRemoveDeletedAddins();
