/*
 * Finds themes on disk and turns their XML descriptions into objects. LoadThemes scans the
 * subfolders of a path, keeps those whose name fits the module, and has Initialize read each
 * description's header and pictures before the theme is listed under its ID. LoadTheme parses the
 * same description again for the form and control entries, so it depends on the ConfigFile that
 * Initialize stored. Both go through parse, which builds a Node tree that lives only for the
 * duration of the call.
 */
#include "extensions/core/theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "extensions/core/addin.h"
#include "extensions/core/utility.h"

std::unique_ptr<cThemesCollection> g_objThemes;
std::shared_ptr<cTheme> g_objCurTheme;
QString g_strThemeId;

namespace {

// The description as a small tree. Text nodes and comments are children
// without a name: an element holding only them still has child nodes. A
// whitespace-only text node is kept for the text it gives a Name or a Value
// but is no child node, as the format's readers drop it.
struct Node {
  // False for text, comments and processing instructions, which therefore never match in named().
  bool element = false;
  bool blank = false;  // a whitespace-only text node
  QString name;  // local name
  QList<QPair<QString, QString>> attributes;
  QList<Node> children;
  QString text;  // a text node's text
};

// Bounds the recursion of collectText and of destroying nested Nodes. With 64 elements open, a
// further nested one makes parse fail.
constexpr int kMaxDepth = 64;

bool parse(const QString &file, Node *root) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly) || f.size() > cTheme::kMaxDescriptionBytes) return false;
  // The read is capped too, so a file that grows after the size check brings in at most one byte
  // over the limit.
  QXmlStreamReader xml(f.read(cTheme::kMaxDescriptionBytes + 1));
  // Prefixes need no declaration this way; local() cuts them off, so "x:Form" is kept as "Form".
  xml.setNamespaceProcessing(false);
  // The path from the root to the innermost open element, as pointers into the children lists.
  // They stay valid because a list only grows while its owner is innermost, when none of its own
  // children is open any more.
  QList<Node *> open;
  bool haveRoot = false;
  auto local = [](QStringView qualified) {
    const qsizetype colon = qualified.indexOf(u':');
    return (colon < 0 ? qualified : qualified.mid(colon + 1)).toString();
  };
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement: {
        if (open.size() >= kMaxDepth) return false;
        Node n;
        n.element = true;
        n.name = local(xml.qualifiedName());
        for (const QXmlStreamAttribute &a : xml.attributes())
          n.attributes.append({local(a.qualifiedName()), a.value().toString()});
        if (open.isEmpty()) {
          *root = std::move(n);
          haveRoot = true;
          open.append(root);
        } else {
          open.last()->children.append(std::move(n));
          open.append(&open.last()->children.last());
        }
        break;
      }
      case QXmlStreamReader::EndElement:
        if (!open.isEmpty()) open.removeLast();
        break;
      case QXmlStreamReader::Characters:
        if (!open.isEmpty()) {
          Node t;
          t.blank = xml.isWhitespace();
          t.text = xml.text().toString();
          open.last()->children.append(std::move(t));
        }
        break;
      case QXmlStreamReader::Comment:
      case QXmlStreamReader::ProcessingInstruction:
        // An empty node that is not blank: it adds nothing to textOf but makes hasChildNodes true.
        if (!open.isEmpty()) open.last()->children.append(Node{});
        break;
      default:
        break;
    }
  }
  // atEnd() is also true after an error, so leaving the loop does not prove success. On failure
  // the root may hold a partial tree.
  return !xml.hasError() && haveRoot;
}

bool named(const Node &n, const char *name) {
  return n.element && n.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The first match wins. A missing attribute and an empty one both pass isEmpty(), so callers treat
// them alike.
QString attribute(const Node &e, const char *name) {
  for (const auto &a : e.attributes)
    if (a.first.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return a.second;
  return {};
}

// Appends in document order and includes nested elements: <Name>a<b>c</b></Name> yields "ac".
void collectText(const Node &n, QString *out) {
  if (!n.element) {
    *out += n.text;
    return;
  }
  for (const Node &c : n.children) collectText(c, out);
}

// An element's text as it stands, blanks included.
QString textOf(const Node &n) {
  QString s;
  collectText(n, &s);
  return s;
}

bool hasChildNodes(const Node &e) {
  for (const Node &c : e.children)
    if (!c.blank) return true;
  return false;
}

// A picture of the header: none for an empty name; false when it names a
// file that is missing, outside the folder or no picture.
bool loadPicture(const QString &folder, const QString &relative, QImage *out) {
  *out = QImage();
  if (relative.isEmpty()) return true;
  const QString file = orvelt::extensions::strFileInsideFolder(folder, relative);
  return !file.isEmpty() && QFileInfo(file).isFile() && out->load(file);
}

QList<cThemeParam> readList(const Node *list) {
  QList<cThemeParam> out;
  // A null list counts as empty, so the result of firstChild can be passed in unchecked.
  if (!list) return out;
  for (const Node &item : list->children) {
    if (!item.element) continue;
    cThemeParam p;
    if (named(item, "Property"))
      p.kind = cThemeParam::Property;
    else if (named(item, "Method"))
      p.kind = cThemeParam::Method;
    else
      continue;
    // The parts may come in any order. A repeated Name or Type replaces the earlier one, while
    // each Value is added to the list.
    for (const Node &c : item.children) {
      if (named(c, "Name"))
        p.name = textOf(c);
      else if (named(c, "Type"))
        p.type = cTheme::intTypeCode(textOf(c));
      else if (named(c, "Value"))
        p.values << textOf(c);
    }
    out << p;
  }
  return out;
}

// The pointer leads into e's own children and is valid only as long as that tree is left
// unchanged.
const Node *firstChild(const Node &e, const char *name) {
  for (const Node &c : e.children)
    if (named(c, name)) return &c;
  return nullptr;
}

}  // namespace

// The code is the 1-based position in the table, so the order of the names must stay as it is: "
// picture " is trimmed, found at index 5 and gives 6. An unknown name gives 0.
int cTheme::intTypeCode(const QString &typeName) {
  static const char *const names[] = {"CBool",   "Integer",  "Long",     "String",   "Double",
                                      "Picture", "RGBColor", "StrColor", "LongColor"};
  const QString t = typeName.trimmed();
  for (int i = 0; i < 9; ++i)
    if (t.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) return i + 1;
  return 0;
}

bool cTheme::Initialize(const QString &strConfigFile) {
  if (!QFileInfo(strConfigFile).isFile()) return false;
  Node root;
  if (!parse(strConfigFile, &root)) return false;
  ID = attribute(root, "id");
  ConfigFile = strConfigFile;
  // Must be set before the pictures are loaded, since their paths are resolved against it. A false
  // answer can leave the fields read so far filled in.
  ThemePath = strParentFolder(strConfigFile);
  if (ID.isEmpty()) return false;
  Name = attribute(root, "name");
  Description = attribute(root, "description");
  Version = attribute(root, "version");
  if (!loadPicture(ThemePath, attribute(root, "icon"), &DemoIcon)) return false;
  if (!loadPicture(ThemePath, attribute(root, "pic"), &DemoPic)) return false;
  UpgradeURL = attribute(root, "url");
  return true;
}

// False comes only from a control index that is not a 16-bit number; entries built before it stay
// in m_entries. A description that cannot be parsed adds no entries and answers true.
bool cTheme::LoadTheme() {
  Node root;
  if (!parse(ConfigFile, &root)) return true;
  auto build = [this](const Node &e, const QString &form, const QString &control, qint16 index) {
    // An element that is empty or holds only whitespace gets no entry; one holding just a comment
    // gets an entry with three empty lists.
    if (!hasChildNodes(e)) return;
    cThemeFormEntry entry;
    entry.formId = form;
    entry.controlId = control;
    entry.index = index;
    entry.before = readList(firstChild(e, "BeforeParam"));
    entry.apply = readList(firstChild(e, "ApplyParam"));
    entry.after = readList(firstChild(e, "AfterParam"));
    m_entries << entry;
  };
  for (const Node &form : root.children) {
    if (!named(form, "Form")) continue;
    const QString formId = attribute(form, "id");
    if (formId.isEmpty()) continue;
    for (const Node &part : form.children) {
      if (named(part, "Controls")) {
        for (const Node &control : part.children) {
          if (!named(control, "Control")) continue;
          const QString id = attribute(control, "id");
          if (id.isEmpty()) continue;
          const QString indexText = attribute(control, "index").trimmed();
          // -1 stands for a control without an index. Text such as "40000" does not fit qint16, so
          // toShort reports failure and loading stops.
          qint16 index = -1;
          if (!indexText.isEmpty()) {
            bool ok = false;
            index = indexText.toShort(&ok);
            if (!ok) return false;
          }
          build(control, formId, id, index);
        }
      } else if (named(part, "FormTheme")) {
        // An empty controlId with index -1 marks the entry as belonging to the form itself.
        build(part, formId, QString(), -1);
      }
    }
  }
  return true;
}

bool cThemeList::Add(std::shared_ptr<cTheme> theme, const QString &key) {
  // Item compares without case, so "Blue" is refused once "blue" is listed; the first one added
  // stays.
  if (!theme || key.isEmpty() || Item(key)) return false;
  m_items.push_back({key, std::move(theme)});
  return true;
}

bool cThemeList::Remove(const QString &key) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it)
    if (it->key.compare(key, Qt::CaseInsensitive) == 0) {
      // Erasing invalidates the iterator, so the loop must end here. One removal is enough, as Add
      // lets no key in twice.
      m_items.erase(it);
      return true;
    }
  return false;
}

std::shared_ptr<cTheme> cThemeList::Item(const QString &key) const {
  for (const Entry &e : m_items)
    if (e.key.compare(key, Qt::CaseInsensitive) == 0) return e.theme;
  return nullptr;
}

std::shared_ptr<cTheme> cThemeList::Item(int position) const {
  // Positions count from 1: position 1 reads m_items[0], while 0 and Count() + 1 give null.
  return position >= 1 && position <= Count() ? m_items[size_t(position - 1)].theme : nullptr;
}

std::shared_ptr<cTheme> cThemesCollection::SelectedItem() const {
  // With several themes selected, the first in list order is returned. The pointer needs no check
  // because Add refuses null themes.
  for (const auto &e : m_themes)
    if (e.theme->Selected) return e.theme;
  return nullptr;
}

QString cThemesCollection::strModuleCode(qint32 module) {
  static const char *const codes[] = {"cf",  "bm",  "dc", "lt1", "lt2",
                                      "lt3", "lt4", "qk", "tj",  "sys"};
  return module >= 0 && module <= 9 ? QString::fromLatin1(codes[module]) : QString();
}

bool cThemesCollection::blnThemeFolderName(const QString &name, qint32 module) {
  // For module 1, "QZUI.orvelt.bm.a.b" passes, while "qzui.orvelt.bm.a" has only four parts and
  // fails. Parts after the third are not compared.
  const QStringList parts = name.split(u'.');
  return parts.size() >= 5 && parts[0].compare(QLatin1String("qzui"), Qt::CaseInsensitive) == 0 &&
         parts[1].compare(QLatin1String("orvelt"), Qt::CaseInsensitive) == 0 &&
         parts[2].compare(strModuleCode(module), Qt::CaseInsensitive) == 0;
}

bool cThemesCollection::LoadThemes(const QString &strPath) {
  Clear();
  // An empty strPath keeps the Path already set, which allows a reload of the same folder.
  if (!strPath.isEmpty()) Path = strTrailingBackslash(strPath, false);
  const QDir dir(Path);
  if (Path.isEmpty() || !dir.exists() || !dir.isReadable()) return false;
  // Name order: which of two equal ids wins, and which theme is first, do
  // not depend on the file system.
  const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString &folder : folders) {
    if (!blnThemeFolderName(folder, Module)) continue;
    auto theme = std::make_shared<cTheme>();
    if (theme->Initialize(Path + u'/' + folder + u'/' + ConfigFile)) {
      // Copied before the move: the order in which arguments are evaluated is not fixed, so
      // reading theme->ID inside the call could meet an already emptied pointer.
      const QString id = theme->ID;
      // Add's refusal of a repeated id is ignored, and that theme is simply dropped.
      m_themes.Add(std::move(theme), id);
    }
  }
  // True means the folder could be read, even when no theme was found in it.
  return true;
}
