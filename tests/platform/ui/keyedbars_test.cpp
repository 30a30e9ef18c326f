/*
 * Builds a KeyedMenuBar and a KeyedToolBar and checks them through the Qt actions they show. Both
 * work in two steps: items and buttons are first registered under a unique key, and get a place
 * only when they are put in a band. A menu band is either the row on the bar itself or the popup
 * of an item; the tool bar shows the buttons of its current band. Clicks come back as signals that
 * carry keys, sent after a check item or two-state button has changed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "platform/ui/keyedbars.h"

using namespace orvelt::ui;

namespace {

// One item with its place. The order of the table is the order within a band, and band is either
// the menu row or the key of the item whose popup holds this one.
struct Row {
  const char *key;
  const char *caption;
  MenuItemKind kind;
  int vk;
  int mask;
  const char *band;  // where it is placed
};

// A small menu as the shell builds its own: a row of two menus, one with a
// submenu, a separator and a check item.
const Row kMenu[] = {
    {"mnuFile", "文件(&F)", MenuItemKind::Command, 0, 0, "MenuMain"},
    {"mnuView", "窗口(&W)", MenuItemKind::Command, 0, 0, "MenuMain"},
    {"mnuFileNew", "模板参数", MenuItemKind::Command, 'N', kMaskCtrl, "mnuFile"},
    {"mnuFileSeparator1", "", MenuItemKind::Separator, 0, 0, "mnuFile"},
    {"mnuFileCreateItem", "回溯", MenuItemKind::Check, 0, 0, "mnuFile"},
    {"mnuFileExit", "退出(&X)", MenuItemKind::Command, 0, 0, "mnuFile"},
    {"mnuViewToolbar", "工具栏", MenuItemKind::Check, 0, 0, "mnuView"},
};

// The order counts: items must exist before setPopup and append look them up, and bands before
// append fills them. An item and a band may share a key, as with mnuFile. The function returns
// void because ASSERT_TRUE needs that.
void build(KeyedMenuBar &bar) {
  bar.setRedraw(false);
  for (const Row &r : kMenu)
    ASSERT_TRUE(bar.addItem(r.key, {}, QString::fromUtf8(r.caption), r.kind,
                            QString::fromUtf8(r.caption), r.vk, r.mask))
        << r.key;
  KeyedMenuBand *main = bar.addBand("MenuMain", QString::fromUtf8("菜单栏"));
  ASSERT_TRUE(main);
  for (const char *top : {"mnuFile", "mnuView"}) {
    KeyedMenuBand *b = bar.addBand(top);
    ASSERT_TRUE(b);
    bar.item(top)->setPopup(b);
  }
  for (const Row &r : kMenu) ASSERT_TRUE(bar.band(r.band)->append(bar.item(r.key))) << r.key;
  bar.item("mnuViewToolbar")->setChecked(true);
  bar.setMenuBand(main);
  bar.setRedraw(true);
}

// Reads the result from Qt's side: an action's object name is its key, so the list shows both
// which actions are there and their order.
QStringList keysOf(const QList<QAction *> &actions) {
  QStringList out;
  for (QAction *a : actions) out << a->objectName();
  return out;
}

}  // namespace

TEST(KeyedMenuBar, BuildsRowAndPopupsFromTable) {
  KeyedMenuBar bar;
  build(bar);
  EXPECT_EQ(keysOf(bar.actions()), QStringList({"mnuFile", "mnuView"}));
  KeyedMenuBand *file = bar.band("mnuFile");
  EXPECT_EQ(keysOf(file->menu()->actions()),
            QStringList({"mnuFileNew", "mnuFileSeparator1", "mnuFileCreateItem", "mnuFileExit"}));
  EXPECT_EQ(bar.item("mnuFile")->action()->menu(), file->menu());
  EXPECT_TRUE(bar.item("mnuFileSeparator1")->action()->isSeparator());
  EXPECT_EQ(bar.item("mnuFileNew")->action()->shortcut(), QKeySequence("Ctrl+N"));
  EXPECT_EQ(bar.item("mnuFileExit")->caption(), QString::fromUtf8("退出(&X)"));
  EXPECT_TRUE(bar.item("mnuViewToolbar")->isChecked());
  EXPECT_FALSE(bar.item("mnuFileCreateItem")->isChecked());
}

TEST(KeyedMenuBar, RefusesDuplicateAndReportsMissingKeys) {
  KeyedMenuBar bar;
  build(bar);
  // A refused duplicate returns null, names the key in lastError() and leaves the first item as it
  // was.
  EXPECT_EQ(bar.addItem("mnuFileExit", {}, "again"), nullptr);
  EXPECT_TRUE(bar.lastError().contains("mnuFileExit"));
  EXPECT_EQ(bar.item("mnuFileExit")->caption(), QString::fromUtf8("退出(&X)"));
  EXPECT_EQ(bar.addItem({}, {}, "no key"), nullptr);
  // Refused because of the band mnuFile from build(), not because of the item with the same key.
  EXPECT_EQ(bar.addBand("mnuFile"), nullptr);
  EXPECT_EQ(bar.item("mnuNothing"), nullptr);
  EXPECT_TRUE(bar.lastError().contains("mnuNothing"));
  EXPECT_EQ(bar.band("mnuNothing"), nullptr);
  // Placing an item twice in a band, or next to one that is not there, is refused.
  KeyedMenuBand *file = bar.band("mnuFile");
  EXPECT_FALSE(file->append(bar.item("mnuFileExit")));
  // mnuView is on the menu row and not in this band, so there is nothing to insert next to; the
  // band keeps its four actions.
  EXPECT_FALSE(file->insertAfter(bar.item("mnuViewToolbar"), bar.item("mnuView")));
  EXPECT_EQ(file->menu()->actions().size(), 4);
}

TEST(KeyedMenuBar, CheckItemFlipsBeforeItsClickIsReported) {
  KeyedMenuBar bar;
  build(bar);
  QStringList clicked;
  QList<bool> stateSeen;
  QObject::connect(&bar, &KeyedMenuBar::itemClicked, [&](const QString &key) {
    clicked << key;
    // Read inside the handler, which proves the order: the first click sees true, the second
    // false, and mnuFileExit, which is no check item, stays false.
    stateSeen << bar.item(key)->isChecked();
  });
  bar.item("mnuFileCreateItem")->action()->trigger();
  bar.item("mnuFileCreateItem")->action()->trigger();
  bar.item("mnuFileExit")->action()->trigger();
  EXPECT_EQ(clicked, QStringList({"mnuFileCreateItem", "mnuFileCreateItem", "mnuFileExit"}));
  EXPECT_EQ(stateSeen, QList<bool>({true, false, false}));
}

TEST(KeyedMenuBar, InsertsBeforeAndAfterAndMovesTheMenuRow) {
  KeyedMenuBar bar;
  build(bar);
  KeyedMenuBand *file = bar.band("mnuFile");
  ASSERT_TRUE(bar.addItem("mnuA", {}, "A"));
  ASSERT_TRUE(bar.addItem("mnuB", {}, "B"));
  ASSERT_TRUE(bar.addItem("mnuTool", {}, "T"));
  EXPECT_TRUE(file->insertBefore(bar.item("mnuA"), bar.item("mnuFileNew")));
  EXPECT_TRUE(file->insertAfter(bar.item("mnuB"), bar.item("mnuFileCreateItem")));
  EXPECT_EQ(keysOf(file->menu()->actions()),
            QStringList({"mnuA", "mnuFileNew", "mnuFileSeparator1", "mnuFileCreateItem", "mnuB",
                         "mnuFileExit"}));
  // An item placed on the menu row after the build shows on the bar itself.
  EXPECT_TRUE(bar.menuBand()->insertAfter(bar.item("mnuTool"), bar.item("mnuFile")));
  EXPECT_EQ(keysOf(bar.actions()), QStringList({"mnuFile", "mnuTool", "mnuView"}));
  // The band of the menu row puts its items on the bar, so its own menu stays empty.
  EXPECT_TRUE(bar.band("MenuMain")->menu()->actions().isEmpty());
}

TEST(KeyedMenuBar, HiddenAndDisabledItemsStaySoWhenTheirMenuIsEnabled) {
  KeyedMenuBar bar;
  build(bar);
  bar.item("mnuFileNew")->setVisible(false);
  bar.item("mnuFile")->setEnabled(false);
  bar.item("mnuFile")->setEnabled(true);
  EXPECT_FALSE(bar.item("mnuFileNew")->isVisible());
  EXPECT_TRUE(bar.item("mnuFile")->isEnabled());
}

TEST(KeyedMenuBar, ImageKeysMissingFromTheListGiveNoPicture) {
  KeyedMenuBar bar;
  ImageList images;
  QPixmap pix(16, 16);
  pix.fill(Qt::red);
  images.add("NewTemplate", QIcon(pix));
  ASSERT_TRUE(bar.addItem("mnuNew", "NewTemplate", "N"));
  ASSERT_TRUE(bar.addItem("mnuPaper", "Paper", "P"));
  // Set after the items were added, so their picture keys must be resolved now; "Paper" is not in
  // the list and leaves a null icon.
  bar.setImageList(&images);
  EXPECT_FALSE(bar.item("mnuNew")->action()->icon().isNull());
  EXPECT_TRUE(bar.item("mnuPaper")->action()->icon().isNull());
}

// The codes are Windows virtual-key codes. Function keys count up from 0x70, so 0x7B - 0x70 = 11
// gives F12. Without a known key the result is empty whatever the mask: 0 with Ctrl gives nothing,
// not a bare Ctrl.
TEST(ShortcutFromKeyCode, MapsCodesAndMasks) {
  struct Case {
    int vk, mask;
    const char *expected;
  } cases[] = {
      {'A', kMaskCtrl, "Ctrl+A"},
      {'P', kMaskAlt, "Alt+P"},
      {'S', kMaskCtrl | kMaskShift, "Ctrl+Shift+S"},
      {0x70, 0, "F1"},
      {0x7B, kMaskShift, "Shift+F12"},
      {0x2E, 0, "Del"},
      {0x2D, kMaskCtrl, "Ctrl+Ins"},
      {'5', kMaskCtrl, "Ctrl+5"},
      {0, kMaskCtrl, ""},
      {0xFF, 0, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(shortcutFromKeyCode(c.vk, c.mask).toString(), QString(c.expected))
        << c.vk << " " << c.mask;
}

TEST(KeyedToolBar, ButtonsOfTheCurrentBandAndTheirEvents) {
  KeyedToolBar bar;
  // The first band is shown without a setCurrentBand call; the actions are checked below before
  // there is one.
  auto *band = bar.addBand("Standard");
  ASSERT_TRUE(band);
  ASSERT_TRUE(bar.addButton("New", {}, QString::fromUtf8("新建")));
  ASSERT_TRUE(bar.addButton("Sep1", {}, {}, ToolButtonStyle::Separator));
  ASSERT_TRUE(bar.addButton("Upload", {}, "U", ToolButtonStyle::DropDown));
  ASSERT_TRUE(bar.addButton("Lock", {}, "L", ToolButtonStyle::TwoState));
  ASSERT_TRUE(bar.addButton("NumPointer", {}, {}, ToolButtonStyle::Placeholder));
  EXPECT_EQ(bar.addButton("New", {}, "again"), nullptr);
  for (const char *k : {"New", "Sep1", "Upload", "Lock", "NumPointer"})
    ASSERT_TRUE(band->append(bar.button(k)));
  // The tool bar becomes the parent of the edit, which is then deleted with it as a Qt child.
  auto *edit = new QLineEdit;
  bar.button("NumPointer")->setHostedControl(edit);
  EXPECT_EQ(bar.button("NumPointer")->hostedControl(), edit);
  EXPECT_EQ(edit->parentWidget(), &bar);
  EXPECT_EQ(keysOf(bar.actions()), QStringList({"New", "Sep1", "Upload", "Lock", "NumPointer"}));

  ASSERT_TRUE(bar.button("Upload")->addMenuItem("mnuUpload0", "A", "tag0"));
  EXPECT_EQ(bar.button("Upload")->addMenuItem("mnuUpload0", "B"), nullptr);
  EXPECT_EQ(bar.button("Upload")->menuItem("mnuUpload0")->tag, "tag0");
  auto *tb = qobject_cast<QToolButton *>(bar.widgetForAction(bar.button("Upload")->action()));
  ASSERT_TRUE(tb);
  // MenuButtonPopup splits the button: the arrow opens the menu and the rest still clicks.
  EXPECT_EQ(tb->popupMode(), QToolButton::MenuButtonPopup);

  QStringList events;
  QObject::connect(&bar, &KeyedToolBar::buttonClicked, [&](const QString &k) {
    events << k + "=" + QString::number(bar.button(k)->value());
  });
  QObject::connect(&bar, &KeyedToolBar::menuItemClicked,
                   [&](const QString &b, const QString &i) { events << b + "/" + i; });
  bar.button("New")->action()->trigger();
  bar.button("Lock")->action()->trigger();
  bar.button("Upload")->menuItem("mnuUpload0")->action->trigger();
  // Lock is already 1 when its click is reported. A menu item comes with its button's key, and no
  // click of Upload itself is reported beside it.
  EXPECT_EQ(events, QStringList({"New=0", "Lock=1", "Upload/mnuUpload0"}));

  // Another band shows its own buttons only.
  auto *other = bar.addBand("Edit");
  other->append(bar.button("Lock"));
  bar.setCurrentBand(other);
  EXPECT_EQ(keysOf(bar.actions()), QStringList({"Lock"}));
  // Set while New is not on the bar, so the width must be kept and applied when its band is shown
  // again.
  bar.button("New")->setWidth(40);
  bar.setCurrentBand(band);
  EXPECT_EQ(bar.widgetForAction(bar.button("New")->action())->width(), 40);

  // A hidden button keeps its enabled state, also one switched while hidden.
  KeyedToolButton *lock = bar.button("Lock");
  lock->setVisible(false);
  EXPECT_TRUE(lock->isEnabled());
  lock->setEnabled(false);
  lock->setVisible(true);
  EXPECT_FALSE(lock->isEnabled());
  // Button and action are checked apart: isEnabled() tells the state asked for even while hidden,
  // and the action must carry it once the button is visible.
  EXPECT_FALSE(lock->action()->isEnabled());
  lock->setVisible(false);
  lock->setEnabled(true);
  EXPECT_TRUE(lock->isEnabled());
  lock->setVisible(true);
  EXPECT_TRUE(lock->action()->isEnabled());
}
