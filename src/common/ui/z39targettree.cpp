/*
 * Shows the site table as a two-level tree whose nodes carry indexes into g_typZ39Host. The image
 * number stored in a database node holds its choice: subSetChosen writes it and copies it to
 * blnSelected, and the lists of chosen databases are read back from the nodes. Clicks and the
 * space bar go through subToggle, which emits choiceChanged; subSetChosen, subClearChoice and
 * blnChooseByName change the choice silently. As nodes keep indexes, the tree has to be filled
 * again when the table's order changes.
 */
#include "common/ui/z39targettree.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

namespace orvelt::ui {

Z39TargetTree::Z39TargetTree(QWidget *parent) : QTreeWidget(parent) {
  setObjectName(u"trvAddress"_s);
  setColumnCount(1);
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  connect(this, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem *item, int) { subToggle(item); });
}

int Z39TargetTree::intNodeHost(const QTreeWidgetItem *item) {
  return item ? item->data(0, HostRole).toInt() : -1;
}
int Z39TargetTree::intNodeDb(const QTreeWidgetItem *item) {
  return item ? item->data(0, DbRole).toInt() : -1;
}
// A site node fails on both counts: it has no parent and its database index is -1.
bool Z39TargetTree::blnIsDatabase(const QTreeWidgetItem *item) {
  return item && item->parent() && intNodeDb(item) >= 0;
}
int Z39TargetTree::intNodeImage(const QTreeWidgetItem *item) {
  return item ? item->data(0, ImageRole).toInt() : 0;
}

void Z39TargetTree::setImage(QTreeWidgetItem *item, int image) {
  // The icons are taken from the application's style at the first call and kept from then on, so a
  // QApplication must exist by that time.
  static const QIcon site = QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon);
  static const QIcon off = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  static const QIcon on = QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
  item->setData(0, ImageRole, image);
  item->setIcon(0, image == ImageSite ? site : image == ImageDbOn ? on : off);
}

// clear deletes the old nodes, so item pointers obtained earlier must not be used after this call.
// Two sites with 3 and 1 databases give 2 + 4 = 6 nodes.
int Z39TargetTree::intFillTargetTree() {
  clear();
  QList<QTreeWidgetItem *> sites;
  int nodes = 0;
  for (int h = 0; h < g_typZ39Host.size(); ++h) {
    typZ39Host &host = g_typZ39Host[h];
    auto *s = new QTreeWidgetItem(QStringList{host.strHostName});
    s->setData(0, HostRole, h);
    s->setData(0, DbRole, -1);
    setImage(s, ImageSite);
    ++nodes;
    for (int d = 0; d < host.arrDb.size(); ++d) {
      // The flag is reset along with the image, so that table and tree start out agreeing.
      host.arrDb[d].blnSelected = false;
      auto *n = new QTreeWidgetItem(s, QStringList{host.arrDb[d].strDbName});
      n->setData(0, HostRole, h);
      n->setData(0, DbRole, d);
      setImage(n, ImageDbOff);
      ++nodes;
    }
    sites << s;
  }
  // The sites are added in one step once they are complete, which spares the view an update for
  // each.
  addTopLevelItems(sites);
  return nodes;
}

// Position and table index are the same only because the fill adds the sites in table order;
// sorting the tree would break this lookup and databaseNode.
QTreeWidgetItem *Z39TargetTree::siteNode(int host) const {
  return host >= 0 && host < topLevelItemCount() ? topLevelItem(host) : nullptr;
}

QTreeWidgetItem *Z39TargetTree::databaseNode(int host, int db) const {
  QTreeWidgetItem *s = siteNode(host);
  return s && db >= 0 && db < s->childCount() ? s->child(db) : nullptr;
}

void Z39TargetTree::subSetChosen(QTreeWidgetItem *item, bool chosen) {
  if (!blnIsDatabase(item)) return;
  setImage(item, chosen ? ImageDbOn : ImageDbOff);
  const int h = intNodeHost(item), d = intNodeDb(item);
  // The table may have become shorter since the tree was filled, so the indexes are checked again.
  // The database index can't be negative here, as blnIsDatabase has ruled that out.
  if (h >= 0 && h < g_typZ39Host.size() && d < g_typZ39Host[h].arrDb.size())
    g_typZ39Host[h].arrDb[d].blnSelected = chosen;
}

void Z39TargetTree::subToggle(QTreeWidgetItem *item) {
  if (!blnIsDatabase(item)) return;
  subSetChosen(item, intNodeImage(item) != ImageDbOn);
  // Emitted after the image and the flag are updated, so a listener that asks for the chosen
  // databases gets the new choice.
  emit choiceChanged();
}

void Z39TargetTree::subClearChoice() {
  for (int s = 0; s < topLevelItemCount(); ++s)
    for (int d = 0; d < topLevelItem(s)->childCount(); ++d)
      subSetChosen(topLevelItem(s)->child(d), false);
}

bool Z39TargetTree::blnChooseByName(const QString &site, const QString &db) {
  int h = -1, d = -1;
  if (!orvelt::z39::findTarget(g_typZ39Host, site, db, &h, &d)) return false;
  QTreeWidgetItem *n = databaseNode(h, d);
  // The name is looked up in the table, not in the tree, so a database found there may have no
  // node if the table has grown since the last fill.
  if (!n) return false;
  subSetChosen(n, true);
  n->parent()->setExpanded(true);
  scrollToItem(n);
  return true;
}

QStringList Z39TargetTree::subApplyItems(const QString &items) {
  subClearChoice();
  QStringList missed;
  // Splitting an empty string gives one empty item, which would be looked up as a site without a
  // name.
  if (!items.isEmpty())
    for (const QString &item : items.split(u',')) {
      if (item == u"$$$"_s || item == u"###"_s) continue;
      // The first slash separates the names: "A/B/C" is site "A" with database "B/C". Without a
      // slash the whole item is the site and the database name is empty.
      const qsizetype slash = item.indexOf(u'/');
      const QString site = slash < 0 ? item : item.left(slash);
      const QString db = slash < 0 ? QString() : item.mid(slash + 1);
      if (!blnChooseByName(site, db)) missed << item;
    }
  // One signal covers the clearing and all the new choices, and it is sent even if no item
  // matched.
  emit choiceChanged();
  return missed;
}

QVector<orvelt::z39::ChosenDb> Z39TargetTree::chosenDatabases() const {
  QVector<orvelt::z39::ChosenDb> out;
  for (int s = 0; s < topLevelItemCount(); ++s)
    for (int d = 0; d < topLevelItem(s)->childCount(); ++d) {
      const QTreeWidgetItem *n = topLevelItem(s)->child(d);
      if (intNodeImage(n) == ImageDbOn) out << orvelt::z39::ChosenDb{intNodeHost(n), intNodeDb(n)};
    }
  return out;
}

// The names have the form subApplyItems takes, so joined by commas they can be applied again
// later.
QStringList Z39TargetTree::chosenNames() const {
  QStringList out;
  for (int s = 0; s < topLevelItemCount(); ++s)
    for (int d = 0; d < topLevelItem(s)->childCount(); ++d) {
      const QTreeWidgetItem *n = topLevelItem(s)->child(d);
      if (intNodeImage(n) == ImageDbOn) out << topLevelItem(s)->text(0) + u'/' + n->text(0);
    }
  return out;
}

// Space on a site node, or with a modifier held, keeps the tree's usual handling.
void Z39TargetTree::keyPressEvent(QKeyEvent *event) {
  // The space bar chooses as a click does, for those who work by keys.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
      blnIsDatabase(currentItem())) {
    subToggle(currentItem());
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

}  // namespace orvelt::ui
