#pragma once
// The help books of a module, as the help window's contents tree shows them,
// read without widgets.
//
// The help folder is the program folder's "help"; a module's help folder is
// the first direct subfolder (by name, letter case ignored) whose name split
// at "." is exactly "qzhelp", "orvelt" and the module code, letter case
// ignored; each of its subfolders that holds "help_toc.xml" is one book.
// help_toc.xml: the root's "title" is the book's title; each child element
// of the root is an item whose level is the number that its name gives from
// its sixth character on ("level2"), with "name" its text and "href", when
// present, the path of its page below the book's folder (no "href": a
// chapter). Attribute names are exact. An item of level N hangs under the
// latest chapter of level N - 1 (level 1 under the book).

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace orvelt::extensions {

struct HelpNode {
  enum Kind { Book, Chapter, Page };
  Kind kind = Book;
  QString key;      // "K" + title, "T" + element name + name; "" for a page
  QString text;     // the title or the "name" value
  QString picture;  // "List" (book, chapter) or "Index" (page)
  QString tag;      // a page's file: the book's folder, "/" and "href"; else ""
                    // (also for an href that leads outside the book)
  int parent = -1;  // index in HelpContents::nodes; -1 at the top
};

struct HelpContents {
  QString moduleFolder;   // "" when the module has none
  QList<HelpNode> nodes;  // parents before their children, in reading order
  QSet<QString> keys;     // every key in the tree
  bool found = false;     // a book counts as found
  QStringList troubles;   // each book that broke or could not be read, and why
};

// The window caption for a module code (letter case ignored).
QString strHelpCaption(const QString &moduleId);

// The module's help folder below helpFolder, or "" (also when helpFolder
// is missing).
QString strModuleHelpFolder(const QString &helpFolder, const QString &moduleId);

// Reads every book of the module. A book whose contents file is not
// well-formed (or cannot be read) adds nothing yet counts as found; a book
// whose outline breaks (an item without a chapter of the level above, a
// level below 1, a key already in the tree) keeps the nodes read before the
// break and does not count. Each such book is written to the daily log.
HelpContents loadHelpContents(const QString &helpFolder, const QString &moduleId);

// One book into contents; true when it counts as found. A page whose href
// leads outside the book's folder is listed without a file (an empty tag)
// and written to the daily log.
bool loadHelpBook(const QString &bookFolder, HelpContents &contents);

// Whether file is folder or lies inside it, "." and ".." resolved and, where
// they exist, symbolic links followed: a help page shows nothing else.
bool blnHelpFileInside(const QString &folder, const QString &file);

}  // namespace orvelt::extensions
