#pragma once
// The tree of Z39.50 sites and their databases that every target-choosing
// window shows (the linked-search conditions, the common search's target
// dialog, the options dialog's sites page): one node per site in table
// order, under it one node per database. Nodes carry their site and
// database indexes, so every database of every site can be chosen; the
// choice of a database is mirrored in blnSelected of the site table.

#include <QStringList>
#include <QTreeWidget>
#include <QVector>

#include "remote/core/z39config.h"

namespace orvelt::ui {

class Z39TargetTree : public QTreeWidget {
  Q_OBJECT
 public:
  // The picture of a node: a site, a database not chosen, a chosen one.
  enum Image { ImageDbOff = 1, ImageDbOn = 2, ImageSite = 3 };
  enum Role { HostRole = Qt::UserRole + 1, DbRole, ImageRole };

  explicit Z39TargetTree(QWidget *parent = nullptr);

  // Fills the tree from g_typZ39Host, every database not chosen (and its
  // blnSelected cleared); the number of nodes.
  int intFillTargetTree();

  // The site and database index of a node; database -1 for a site node.
  static int intNodeHost(const QTreeWidgetItem *item);
  static int intNodeDb(const QTreeWidgetItem *item);
  static bool blnIsDatabase(const QTreeWidgetItem *item);
  static int intNodeImage(const QTreeWidgetItem *item);

  QTreeWidgetItem *siteNode(int host) const;
  QTreeWidgetItem *databaseNode(int host, int db) const;

  // Chooses or leaves a database node (and its blnSelected).
  void subSetChosen(QTreeWidgetItem *item, bool chosen);
  // A click on a database node switches its choice; a site node does nothing.
  void subToggle(QTreeWidgetItem *item);
  // Every database not chosen.
  void subClearChoice();
  // The first database of that name under the first site of that name,
  // chosen and scrolled into view (its site expanded); false when none.
  bool blnChooseByName(const QString &site, const QString &db);
  // Applies a favourite's items: the databases it names chosen, every other
  // one not; "$$$" and "###" are left to the caller. The items that named
  // nothing, "site/db".
  QStringList subApplyItems(const QString &items);

  // The chosen databases in tree order (site order, then database order),
  // as indexes and as "site/db".
  QVector<orvelt::z39::ChosenDb> chosenDatabases() const;
  QStringList chosenNames() const;

 signals:
  void choiceChanged();

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void setImage(QTreeWidgetItem *item, int image);
};

}  // namespace orvelt::ui
