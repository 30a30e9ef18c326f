/*
 * Reads an add-in's XML description into memory and brings in what it names. cAddin::Initialize
 * first parses the whole file into a tree of Nodes, then copies the root's attributes and, with
 * bLoad set, walks the body in the fixed order Runtime, Initialize, Option, Extension. Paths of
 * libraries and pictures pass through strFileInsideFolder before a file is touched. Shortcut
 * programs are resolved separately by strShortcutProgram, when a shortcut runs.
 */
#include "extensions/core/addin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "common/db.h"
#include "common/errorreport.h"
#include "extensions/core/libraryregistration.h"
#include "extensions/core/utility.h"
#include "platform/prompter.h"

namespace orvelt::extensions {

// Works in two stages: first on the text, segment by segment, then on the canonical paths. With
// folder "/a/tools", "lib\x.so" gives "/a/tools/lib/x.so", while "lib/../x.so" is refused although
// it would end up inside.
QString strFileInsideFolder(const QString &folder, const QString &path) {
  QString p = path;
  p.replace(u'\\', u'/');
  if (p.isEmpty() || folder.isEmpty() || p.startsWith(u'/') || blnHasDriveColon(p)) return {};
  for (const QString &segment : p.split(u'/'))
    if (segment == QLatin1String("..")) return {};
  const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  const QString file = QDir::cleanPath(root + u'/' + p);
  // Links inside the folder may not lead out of it either.
  const QString realRoot = QFileInfo(root).canonicalFilePath();
  const QString realFile = QFileInfo(file).canonicalFilePath();
  // The slash after realRoot keeps a sibling such as "/a/tools2/x" from passing as part of
  // "/a/tools". A file that does not exist has an empty canonical path, so only the textual checks
  // apply to it and its path is still returned.
  if (!realFile.isEmpty() && !realRoot.isEmpty() && !realFile.startsWith(realRoot + u'/'))
    return {};
  return file;
}

QString strShortcutProgram(const QString &name, const QString &addinFolder, QString *why) {
  QString program = name;
  program.replace(u'\\', u'/');
  if (!program.isEmpty() && QDir::isAbsolutePath(program)) return program;
  // The add-in's own folder is tried first, so its file wins over one of the same name in the
  // program folder.
  for (const QString &folder : {addinFolder, strProgramFolder()}) {
    const QString file = strFileInsideFolder(folder, program);
    if (!file.isEmpty() && QFileInfo(file).isFile()) return file;
  }
  if (why) *why = QString::fromUtf8("程序%1不在插件文件夹或程序文件夹中").arg(name);
  return {};
}

}  // namespace orvelt::extensions

namespace {

// A failure while reading the body: what was read stays.
struct ReadFailure {};

// The description as a small tree: names as written (prefix included),
// attributes in document order. Text and comments are kept as nodes without
// a name, since an extension holding one ends the reading.
struct Node {
  bool element = false;
  QString name;
  QList<QPair<QString, QString>> attributes;
  QList<Node> children;
};

QString localName(const QString &name) {
  const qsizetype colon = name.indexOf(u':');
  return colon < 0 ? name : name.mid(colon + 1);
}

bool isElement(const Node &n, const char *name) {
  return n.element && localName(n.name).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The attribute whose whole name is name (letter case and prefix
// included); "" when missing.
QString exactAttribute(const Node &e, const char *name) {
  for (const auto &a : e.attributes)
    if (a.first == QLatin1String(name)) return a.second;
  return {};
}

// Counts open elements, the root included: 64 nested levels pass and the start of a 65th makes the
// parse fail.
constexpr int kMaxDepth = 64;

bool parseDescription(const QByteArray &bytes, Node *root) {
  QXmlStreamReader xml(bytes);
  // With namespaces off, a prefix that was never declared is no parse error; localName() strips it
  // later.
  xml.setNamespaceProcessing(false);
  QList<Node *> open;
  bool haveRoot = false;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement: {
        // Deeper than any description goes: refused before the tree's
        // teardown could run out of stack.
        if (open.size() >= kMaxDepth) return false;
        Node n;
        n.element = true;
        n.name = xml.qualifiedName().toString();
        for (const QXmlStreamAttribute &a : xml.attributes())
          n.attributes.append({a.qualifiedName().toString(), a.value().toString()});
        if (open.isEmpty()) {
          *root = n;
          haveRoot = true;
          open.append(root);
        } else {
          open.last()->children.append(n);
          // The pointer stays valid while it is in open: appending to a children list can move
          // only siblings that are already closed and popped, and an ancestor's list does not grow
          // until the element inside it ends.
          open.append(&open.last()->children.last());
        }
        break;
      }
      case QXmlStreamReader::EndElement:
        if (!open.isEmpty()) open.removeLast();
        break;
      case QXmlStreamReader::Characters:
        // Indentation between elements is dropped here; otherwise each line break inside an
        // Extension would count as text and break off the reading.
        if (!open.isEmpty() && !xml.isWhitespace()) open.last()->children.append(Node{});
        break;
      case QXmlStreamReader::Comment:
        if (!open.isEmpty()) open.last()->children.append(Node{});
        break;
      default:
        break;
    }
  }
  // The loop also stops on a parse error, so a document cut off midway is refused even though root
  // is partly filled by then.
  return !xml.hasError() && haveRoot;
}

// A refused path, a missing file and an unreadable image all come back as a null image, so a bad
// picture does not make the add-in fail.
QImage loadPicture(const QString &folder, const QString &relative) {
  const QString file = orvelt::extensions::strFileInsideFolder(folder, relative);
  QImage img;
  if (!file.isEmpty() && QFileInfo(file).isFile()) img.load(file);
  return img;
}

void showRegistrationFailure(const QString &assembly, const QString &why) {
  orvelt::PromptRequest r;
  r.type = u'E';
  r.icon = orvelt::PromptIcon::Error;
  r.title = QString::fromUtf8("提示");
  r.text = QString::fromUtf8("注册") + assembly + QString::fromUtf8("文件失败");
  if (!why.isEmpty()) r.text += QString::fromUtf8("：") + why;
  orvelt::prompter().ask(r);
}

}  // namespace

QString cExtenItem::GetAttributeValue(const QString &attr, const QString &defaultValue) const {
  for (const auto &p : m_table)
    if (p.first.compare(attr, Qt::CaseInsensitive) == 0) return p.second;
  return defaultValue;
}

void cExtension::setPath(const QString &path) {
  m_path = path;
  m_segments = path.split(u'\\');
}

// The backslash added to both sides makes the prefix end at a segment border. For own path "A\B"
// and path "A", the first two characters of "A\B\" equal "A\"; for path "A\B\C", the whole "A\B\"
// is compared and differs.
bool cExtension::ValidPath(const QString &path) const {
  const QString own = m_path + u'\\';
  const QString given = path + u'\\';
  return own.left(given.size()).compare(given, Qt::CaseInsensitive) == 0;
}

QString cExtension::GetChildPathKey(const QString &key) const {
  // Stops one short of the end, since the last segment has no successor: in
  // "%frmMain%\%MainMenu%\mnuFile" the key "%MainMenu%" gives "mnuFile" and "mnuFile" gives "".
  for (int i = 0; i + 1 < m_segments.size(); ++i)
    if (m_segments[i].compare(key, Qt::CaseInsensitive) == 0) return m_segments[i + 1];
  return {};
}

QString cAddin::subFormatLoadFailure(int number) const {
  return QString::fromUtf8("不能调用插件定义文件\n") + AddinFileName +
         QString::fromUtf8("。 原因：\n\n") + QString::number(number);
}

// Sets the order of teardown: assemblies go last. Left to the members' own destruction, they would
// go before the shortcuts and the option, in reverse order of declaration.
cAddin::~cAddin() {
  m_extensions.clear();
  AddinOption.reset();
  AddinInitProcess.clear();
  m_assemblys.clear();
}

cAssembly *cAddin::GetAssemblyByKey(const QString &sKey) const {
  for (const auto &a : m_assemblys)
    if (a->ClassName.compare(sKey, Qt::CaseInsensitive) == 0) return a.get();
  return nullptr;
}

void cAddin::subLoadImport(const QString &assembly, const QString &className) {
  const QString file = orvelt::extensions::strFileInsideFolder(AddinPath, assembly);
  // A library outside the add-in's folder is refused as one that does not
  // register.
  QString why;
  // Registration is tried only when the library does not already count as registered. For a path
  // that was refused neither call runs, so why stays empty and the message carries no reason.
  if (file.isEmpty() ||
      (intComLibraryRegistered(file) != 1 && !blnRegisterComLibrary(file, true, &why))) {
    showRegistrationFailure(assembly, why);
    return;
  }
  // The first import of a class key wins. The test comes after registration, so a repeated key
  // still gets its library registered.
  if (GetAssemblyByKey(className)) return;
  auto a = std::make_unique<cAssembly>();
  a->ClassName = className;
  a->AssemblyFile = file;
  a->LoadAssemblyLibrary(className);
  m_assemblys.push_back(std::move(a));
}

int cAddin::Initialize(const QString &file, bool bLoad) {
  AddinFileName = file;
  AddinPath = strTrailingBackslash(strParentFolder(file), false);
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxDescriptionBytes) return -1;
  Node root;
  // The read is bounded as well as the size test, so a file growing in between is not taken in
  // without limit.
  if (!parseDescription(f.read(kMaxDescriptionBytes + 1), &root)) return -1;
  ID = exactAttribute(root, "id");
  Name = exactAttribute(root, "name");
  Version = exactAttribute(root, "version");
  Provider = exactAttribute(root, "provider");
  DemoIcon = loadPicture(AddinPath, exactAttribute(root, "icon"));
  DemoPic = loadPicture(AddinPath, exactAttribute(root, "pic"));
  UpgradeURL = exactAttribute(root, "url");
  Description = exactAttribute(root, "description");
  if (!bLoad) return 0;

  // The pointers returned aim into root.children, so root must not change while they are in use.
  auto children = [&](const char *name) {
    QList<const Node *> out;
    for (const Node &n : root.children)
      if (isElement(n, name)) out << &n;
    return out;
  };
  try {
    // Runs before the other parts wherever Runtime stands in the document. A ReadFailure thrown
    // later by an Extension does not undo the libraries loaded here.
    for (const Node *runtime : children("Runtime"))
      for (const Node &n : runtime->children)
        if (isElement(n, "Import"))
          subLoadImport(exactAttribute(n, "assembly"), exactAttribute(n, "class"));
    for (const Node *init : children("Initialize"))
      for (const Node &n : init->children)
        if (isElement(n, "Process"))
          AddinInitProcess.append({exactAttribute(n, "shortcut"), exactAttribute(n, "class")});
    for (const Node *option : children("Option")) {
      // Several Option elements share one object; a later attribute overwrites an earlier one.
      if (!AddinOption) AddinOption = std::make_unique<cAddinShortCut>();
      for (const auto &a : option->attributes) {
        const QString name = localName(a.first);
        if (name.compare(QLatin1String("ShortCut"), Qt::CaseInsensitive) == 0)
          AddinOption->ShortCut = a.second;
        else if (name.compare(QLatin1String("Class"), Qt::CaseInsensitive) == 0)
          AddinOption->ClassName = a.second;
      }
    }
    for (const Node *e : children("Extension")) {
      cExtension ext;
      ext.setPath(exactAttribute(*e, "path"));
      for (const Node &n : e->children) {
        // Only elements carry attributes: anything else ends the reading.
        if (!n.element) throw ReadFailure{};
        cExtenItem item;
        item.ItemKey = localName(n.name);
        cExtenItem::AttributeTable table;
        for (const auto &a : n.attributes) table.append({localName(a.first), a.second});
        item.SetAttributeValue(table);
        ext.Items().append(item);
      }
      m_extensions.append(ext);
    }
  } catch (const ReadFailure &) {
    return 1;
  }
  return 0;
}
