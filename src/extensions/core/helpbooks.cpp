/*
 * Turns a module's help books on disk into a flat list of tree nodes. loadHelpContents finds the
 * module's folder and passes one HelpContents to loadHelpBook for each book folder, so node
 * indexes and keys run on across books. A book is parsed whole into a plain list first and then
 * hung into the tree, which keeps a malformed file from adding nodes. Troubles are collected as
 * text and logged, and the load goes on with the next book.
 */
#include "extensions/core/helpbooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include "common/db.h"
#include "common/errorreport.h"

namespace orvelt::extensions {

namespace {

struct TocItem {
  QString element;  // the element's name, prefix included
  QString name;
  QString href;
  // Tells a page with an empty href from a chapter, which has no href at all.
  bool hasHref = false;
};

struct Toc {
  QString title;
  QList<TocItem> items;
};

QString attribute(const QXmlStreamAttributes &attrs, QLatin1String name, bool *present = nullptr) {
  for (const QXmlStreamAttribute &a : attrs)
    if (a.qualifiedName() == name) {
      if (present) *present = true;
      return a.value().toString();
    }
  if (present) *present = false;
  return {};
}

// The whole file first: one that is not well-formed adds nothing.
bool readToc(const QString &file, Toc *toc, QString *error) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = f.errorString();
    return false;
  }
  QXmlStreamReader xml(&f);
  int depth = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      ++depth;
      if (depth == 1) {
        toc->title = attribute(xml.attributes(), QLatin1String("title"));
      } else if (depth == 2) {
        TocItem item;
        item.element = xml.qualifiedName().toString();
        item.name = attribute(xml.attributes(), QLatin1String("name"));
        item.href = attribute(xml.attributes(), QLatin1String("href"), &item.hasHref);
        toc->items << item;
      }
    } else if (xml.isEndElement()) {
      --depth;
    }
  }
  // The loop ends on a parse error as well as at the end of the file, so this test is what tells
  // them apart.
  if (xml.hasError()) {
    *error = QStringLiteral("%1 (%2:%3)")
                 .arg(xml.errorString())
                 .arg(xml.lineNumber())
                 .arg(xml.columnNumber());
    return false;
  }
  return true;
}

// The number a text starts with after blanks, as the level of an element
// name from its sixth character on; 0 when it starts with none.
int leadingNumber(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  qint64 n = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    n = n * 10 + (text[i].unicode() - u'0');
    // For "level12b" the text passed in is "12b" and the result 12. The cap keeps the cast to int
    // in range and turns a larger number into 0, which loadHelpBook refuses as a level.
    if (n > 1'000'000) return 0;
  }
  return int(n);
}

void log(const QString &text) {
  // The shared database state is put back after logging, so the caller finds it as it was.
  const DbSharedState saved = saveDbSharedState();
  LIB_WriteLogFile(QStringLiteral("frmHelp"), text);
  restoreDbSharedState(saved);
}

}  // namespace

QString strHelpCaption(const QString &moduleId) {
  static const struct {
    const char *code, *caption;
  } kCaptions[] = {
      {"bm", "蔚柘帮助【编目】"},      {"cf", "蔚柘帮助【采访】"},
      {"dc", "蔚柘帮助【典藏】"},      {"qk", "蔚柘帮助【期刊】"},
      {"sys", "蔚柘帮助【系统管理】"}, {"tj", "蔚柘帮助【统计】"},
      {"lt1", "蔚柘帮助【流通借还】"}, {"lt2", "蔚柘帮助【流通管理】"},
      {"lt3", "蔚柘帮助【流通阅览】"}, {"lt4", "蔚柘帮助【流通委托】"},
  };
  for (const auto &c : kCaptions)
    if (moduleId.compare(QLatin1String(c.code), Qt::CaseInsensitive) == 0)
      return QString::fromUtf8(c.caption);
  return QString::fromUtf8("蔚柘帮助");
}

QString strModuleHelpFolder(const QString &helpFolder, const QString &moduleId) {
  const QDir dir(helpFolder);
  // An empty path must be stopped here: QDir would take it for the current directory.
  if (helpFolder.isEmpty() || !dir.exists()) return {};
  const QStringList names =
      dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString &name : names) {
    const QStringList parts = name.split(u'.');
    // qzhelp.orvelt.bm fits module bm; qzhelp.orvelt.bm.old has four parts and does not.
    if (parts.size() == 3 && parts[0].compare(QLatin1String("qzhelp"), Qt::CaseInsensitive) == 0 &&
        parts[1].compare(QLatin1String("orvelt"), Qt::CaseInsensitive) == 0 &&
        parts[2].compare(moduleId, Qt::CaseInsensitive) == 0)
      return dir.filePath(name);
  }
  return {};
}

bool loadHelpBook(const QString &bookFolder, HelpContents &contents) {
  const QString file = bookFolder + QStringLiteral("/help_toc.xml");
  Toc toc;
  QString error;
  if (!readToc(file, &toc, &error)) {
    const QString text = QString::fromUtf8("帮助目录文件无法读取，未列出：%1：%2").arg(file, error);
    contents.troubles << text;
    log(text);
    return true;
  }
  const auto broken = [&](const QString &why) {
    const QString text = QString::fromUtf8("帮助目录文件%1在此中断：%2").arg(file, why);
    contents.troubles << text;
    log(text);
    LIB_ReportError();
    return false;
  };
  // The letters K and T keep book titles and chapter names from clashing in the one key set. The
  // check comes before the append, so a second book of the same title adds no node.
  const QString bookKey = QStringLiteral("K") + toc.title;
  if (contents.keys.contains(bookKey))
    return broken(QString::fromUtf8("书名“%1”已有").arg(toc.title));
  contents.keys.insert(bookKey);
  const int book = int(contents.nodes.size());
  contents.nodes.append({HelpNode::Book, bookKey, toc.title, QStringLiteral("List"), {}, -1});
  // The node to hang the next level's items under, by level; "" after a page.
  QHash<int, int> parents{{0, book}};
  for (const TocItem &item : toc.items) {
    const int level = leadingNumber(QStringView(item.element).mid(5));
    const auto parent = parents.constFind(level - 1);
    if (level < 1) return broken(QString::fromUtf8("“%1”的级别不是1或以上").arg(item.element));
    // A page stores -1 for its level, so an item one level deeper right after it finds no chapter
    // and ends the book.
    if (parent == parents.constEnd() || *parent < 0)
      return broken(QString::fromUtf8("“%1”（%2）没有上一级的章节").arg(item.name, item.element));
    HelpNode node;
    node.text = item.name;
    node.parent = *parent;
    if (item.hasHref) {
      node.kind = HelpNode::Page;
      node.picture = QStringLiteral("Index");
      node.tag = bookFolder + u'/' + item.href;
      // An absolute href is refused by itself, because joined to the folder after a slash it would
      // look like a path inside.
      if (QDir::isAbsolutePath(item.href) || !blnHelpFileInside(bookFolder, node.tag)) {
        node.tag.clear();
        const QString text =
            QString::fromUtf8("帮助目录文件%1的页面“%2”超出帮助书的文件夹，未打开：%3")
                .arg(file, item.name, item.href);
        contents.troubles << text;
        log(text);
      }
    } else {
      node.kind = HelpNode::Chapter;
      node.picture = QStringLiteral("List");
      // The key holds no parent, so two chapters of the same element and name count as duplicates
      // even under different chapters or books.
      node.key = QStringLiteral("T") + item.element + item.name;
      if (contents.keys.contains(node.key))
        return broken(QString::fromUtf8("章节“%1”（%2）已有").arg(item.name, item.element));
      contents.keys.insert(node.key);
    }
    // The size before the append is this node's index. With the book at 0, a level1 chapter
    // becomes node 1 and is stored for level 1; a level2 page then gets parent 1, becomes node 2
    // and stores -1.
    parents[level] = node.kind == HelpNode::Page ? -1 : int(contents.nodes.size());
    contents.nodes.append(node);
  }
  return true;
}

bool blnHelpFileInside(const QString &folder, const QString &file) {
  if (folder.isEmpty() || file.isEmpty()) return false;
  const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
  // The slash keeps a sibling such as book2 from passing as part of book.
  if (path != root && !path.startsWith(root + u'/')) return false;
  const QString realRoot = QFileInfo(root).canonicalFilePath();
  const QString realPath = QFileInfo(path).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist; the comparison of the cleaned paths
  // above then decides alone.
  return realPath.isEmpty() || realRoot.isEmpty() || realPath == realRoot ||
         realPath.startsWith(realRoot + u'/');
}

HelpContents loadHelpContents(const QString &helpFolder, const QString &moduleId) {
  HelpContents contents;
  contents.moduleFolder = strModuleHelpFolder(helpFolder, moduleId);
  if (contents.moduleFolder.isEmpty()) return contents;
  const QDir dir(contents.moduleFolder);
  const QStringList books =
      dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString &name : books) {
    const QString folder = dir.filePath(name);
    if (!QFile::exists(folder + QStringLiteral("/help_toc.xml"))) continue;
    if (loadHelpBook(folder, contents)) contents.found = true;
  }
  return contents;
}

}  // namespace orvelt::extensions
