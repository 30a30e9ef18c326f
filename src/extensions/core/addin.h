#pragma once
// One add-in as its description file addin.xml describes it: the header
// (id, name, version, provider, pictures, description), the classes it
// brings (one cAssembly per class, after its library is registered), the
// shortcuts run at start-up, the option shortcut the add-in manager offers
// and the extensions (places in the main window with the items put there).
//
// Element names compare without case and without a namespace prefix.
// Attribute names of the root, Import, Process and Extension compare
// exactly; those of Option and of extension items without case. Every file
// an add-in names (libraries, pictures) must lie inside its own folder:
// a path that leaves it is treated as a file that is not there.

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "extensions/core/assembly.h"

// A shortcut string and the class key an Interface shortcut addresses.
struct cAddinShortCut {
  QString ShortCut;
  QString ClassName;
};

// One item of an extension: its element name and its attributes in
// document order.
class cExtenItem {
 public:
  using AttributeTable = QList<QPair<QString, QString>>;

  QString ItemKey;

  void SetAttributeValue(const AttributeTable &table) { m_table = table; }
  const AttributeTable &attributes() const { return m_table; }
  // The first attribute named attr (letter case ignored), else defaultValue.
  QString GetAttributeValue(const QString &attr, const QString &defaultValue = {}) const;

 private:
  AttributeTable m_table;
};

// One extension: a backslash-separated path and its items.
class cExtension {
 public:
  cExtension() : m_segments{QString()} {}

  QString Path() const { return m_path; }
  // Also splits the path at every backslash, empty segments kept.
  void setPath(const QString &path);
  const QStringList &segments() const { return m_segments; }
  QList<cExtenItem> &Items() { return m_items; }
  const QList<cExtenItem> &Items() const { return m_items; }

  // True when this extension lies at or below path ("%frmMain%\%MainMenu%"
  // takes "%frmMain%\%MainMenu%\mnuFile" but not "%frmMain%\%MainMenuX").
  bool ValidPath(const QString &path) const;
  // The segment after the first segment equal to key (letter case ignored)
  // when that is not the last one; "" otherwise.
  QString GetChildPathKey(const QString &key) const;

 private:
  QString m_path;
  QStringList m_segments;
  QList<cExtenItem> m_items;
};

class cAddin {
 public:
  cAddin() = default;
  ~cAddin();
  cAddin(const cAddin &) = delete;
  cAddin &operator=(const cAddin &) = delete;

  QString ID, Name, Version, Provider;
  QImage DemoIcon, DemoPic;  // null: no picture
  QString UpgradeURL, Description;
  QString AddinFileName;  // the description file, full path
  QString AddinPath;      // its folder, no trailing "/"
  // 1 loaded at start-up, 0 installed in this run, 2 marked for removal.
  int Status = 0;
  std::unique_ptr<cAddinShortCut> AddinOption;
  QList<cAddinShortCut> AddinInitProcess;

  // Reads the description file; with bLoad false the header only (nothing
  // registered or loaded). 0 when read whole; -1 when the file is missing,
  // larger than kMaxDescriptionBytes, no XML or without a root (nothing
  // shown); 1 when the body's reading broke off part-way (a text or comment
  // inside an Extension): what was read before stays, the extension being
  // read is not added, and the add-in still counts as read.
  int Initialize(const QString &file, bool bLoad);

  // The text telling that this add-in's description could not be used,
  // with the failure's number. Nothing shows it: a description that fails
  // leaves its add-in out in silence.
  QString subFormatLoadFailure(int number) const;

  // The assemblies in the order their classes were first imported.
  const std::vector<std::unique_ptr<cAssembly>> &Assemblys() const { return m_assemblys; }
  const QList<cExtension> &Extensions() const { return m_extensions; }
  // The assembly of the class key (letter case ignored), or null.
  cAssembly *GetAssemblyByKey(const QString &sKey) const;

  // The largest description file read; a larger one does not load.
  static constexpr qint64 kMaxDescriptionBytes = 4 * 1024 * 1024;

 private:
  void subLoadImport(const QString &assembly, const QString &className);

  std::vector<std::unique_ptr<cAssembly>> m_assemblys;
  QList<cExtension> m_extensions;
};

namespace orvelt::extensions {
// The file a path of an add-in names, below folder: backslashes become "/";
// "" when the path is empty, absolute, has a drive letter or a ".."
// segment, or resolves (links followed) outside the folder.
QString strFileInsideFolder(const QString &folder, const QString &path);

// The program a Program shortcut of the add-in in addinFolder names: an
// absolute name as it stands; a relative one is a file inside the add-in's
// folder, else inside the program folder (strFileInsideFolder), never one
// the search path or the current folder would find. "" with the reason in
// *why when a relative name is no file in either folder or leads out.
QString strShortcutProgram(const QString &name, const QString &addinFolder, QString *why);
}  // namespace orvelt::extensions
