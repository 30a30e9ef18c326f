/*
 * Builds a menu bar and a toolbar whose items are found by string key and grouped in bands. A bar
 * creates and owns its items and bands, and each item wraps a QAction; an item shows up only once
 * a band takes it and that band is on the bar or, for menus, opened as a popup. Clicks travel from
 * the QAction's triggered signal to a signal of the bar that carries the key. Icons come from an
 * image list shared by the whole bar and are looked up again when the list changes. Failed lookups
 * and refused keys return nullptr and leave a text in m_lastError.
 */
#include "platform/ui/keyedbars.h"

#include <QAction>
#include <QActionEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolButton>
#include <QWidgetAction>

namespace orvelt::ui {

// Turns a numeric key code and a modifier mask into a Qt key sequence. Code 0x74 with kMaskCtrl
// falls in the function key range, gives Key_F1 + 4, that is F5, and so becomes Ctrl+F5. A code
// outside the ranges and the table gives an empty sequence, which addItem and addButton take as no
// shortcut.
QKeySequence shortcutFromKeyCode(int keyCode, int mask) {
  int key = 0;
  int extra = 0;
  if ((keyCode >= 0x30 && keyCode <= 0x39) || (keyCode >= 0x41 && keyCode <= 0x5A)) {
    key = keyCode;  // digits and letters share their codes with Qt
  } else if (keyCode >= 0x70 && keyCode <= 0x87) {
    key = Qt::Key_F1 + (keyCode - 0x70);
  } else if (keyCode >= 0x60 && keyCode <= 0x69) {
    key = Qt::Key_0 + (keyCode - 0x60);
    extra = Qt::KeypadModifier;
  } else {
    static const QHash<int, int> named = {
        {0x08, Qt::Key_Backspace},   {0x09, Qt::Key_Tab},       {0x0D, Qt::Key_Return},
        {0x1B, Qt::Key_Escape},      {0x20, Qt::Key_Space},     {0x21, Qt::Key_PageUp},
        {0x22, Qt::Key_PageDown},    {0x23, Qt::Key_End},       {0x24, Qt::Key_Home},
        {0x25, Qt::Key_Left},        {0x26, Qt::Key_Up},        {0x27, Qt::Key_Right},
        {0x28, Qt::Key_Down},        {0x2D, Qt::Key_Insert},    {0x2E, Qt::Key_Delete},
        {0x6A, Qt::Key_Asterisk},    {0x6B, Qt::Key_Plus},      {0x6D, Qt::Key_Minus},
        {0x6E, Qt::Key_Period},      {0x6F, Qt::Key_Slash},     {0xBA, Qt::Key_Semicolon},
        {0xBB, Qt::Key_Equal},       {0xBC, Qt::Key_Comma},     {0xBD, Qt::Key_Minus},
        {0xBE, Qt::Key_Period},      {0xBF, Qt::Key_Slash},     {0xC0, Qt::Key_QuoteLeft},
        {0xDB, Qt::Key_BracketLeft}, {0xDC, Qt::Key_Backslash}, {0xDD, Qt::Key_BracketRight},
        {0xDE, Qt::Key_Apostrophe}};
    key = named.value(keyCode, 0);
    // Some keys appear twice in the table: 0x6D and 0xBD both give Minus. Only the first is a
    // keypad key, and the modifier keeps the two shortcuts apart.
    if (keyCode >= 0x6A && keyCode <= 0x6F) extra = Qt::KeypadModifier;
  }
  if (key == 0) return {};
  int mods = extra;
  if (mask & kMaskShift) mods |= Qt::ShiftModifier;
  if (mask & kMaskCtrl) mods |= Qt::ControlModifier;
  if (mask & kMaskAlt) mods |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(Qt::KeyboardModifiers(mods), Qt::Key(key)));
}

// ---------------------------------------------------------------------------
// Menu items

QString KeyedMenuItem::caption() const {
  return m_action->text();
}
void KeyedMenuItem::setCaption(const QString &caption) {
  m_action->setText(caption);
}
// Keeps the key and not the icon, so setImageList can look it up again in a new list.
void KeyedMenuItem::setImage(const QString &imageKey) {
  m_image = imageKey;
  m_bar->refreshIcon(this);
}
QString KeyedMenuItem::tipText() const {
  return m_action->statusTip();
}
void KeyedMenuItem::setTipText(const QString &tip) {
  m_action->setStatusTip(tip);
  m_action->setToolTip(tip);
}
// The item only refers to the band, which the bar owns. A null band takes the submenu away.
void KeyedMenuItem::setPopup(KeyedMenuBand *band) {
  m_popup = band;
  m_action->setMenu(band ? band->menu() : static_cast<QMenu *>(nullptr));
}
bool KeyedMenuItem::isChecked() const {
  // A check item is read from its action because a user's click toggles the action without
  // touching m_checked.
  return m_action->isCheckable() ? m_action->isChecked() : m_checked;
}
void KeyedMenuItem::setChecked(bool on) {
  // Only a check item shows its mark; others keep the value for readers.
  m_checked = on;
  m_action->setChecked(on);
}
bool KeyedMenuItem::isEnabled() const {
  return m_action->isEnabled();
}
void KeyedMenuItem::setEnabled(bool on) {
  // As set: Qt reports a hidden action disabled.
  m_action->setProperty("keyedEnabled", on);
  m_action->setEnabled(on);
  const QString name = m_key + QStringLiteral("#key");
  if (QAction *standIn = m_bar->findChild<QAction *>(name, Qt::FindDirectChildrenOnly))
    standIn->setEnabled(on);
}
bool KeyedMenuItem::isVisible() const {
  return m_action->isVisible();
}
void KeyedMenuItem::setVisible(bool on) {
  m_action->setVisible(on);
  // Qt switches off the keys of a hidden action (and reports it disabled);
  // a hidden item keeps its key through a stand-in on the bar's window,
  // enabled as the item was set.
  const QString name = m_key + QStringLiteral("#key");
  QAction *standIn = m_bar->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
  if (on || m_action->shortcuts().isEmpty()) {
    delete standIn;
    return;
  }
  if (standIn) return;
  QWidget *owner = m_bar->window() != m_bar ? m_bar->window() : m_bar->parentWidget();
  if (!owner) return;
  standIn = new QAction(m_bar);
  standIn->setObjectName(name);
  standIn->setShortcuts(m_action->shortcuts());
  // The property is missing until setEnabled is first called; such an item counts as enabled.
  standIn->setEnabled(m_action->property("keyedEnabled").toBool() ||
                      !m_action->property("keyedEnabled").isValid());
  owner->addAction(standIn);
  QAction *item = m_action;
  QObject::connect(item, &QAction::changed, standIn,
                   [item, standIn] { standIn->setShortcuts(item->shortcuts()); });
  KeyedMenuBar *bar = m_bar;
  const QString key = m_key;
  // Does by hand what a click on the item would do, in the same order: the check flips first, then
  // itemClicked goes out, so a receiver reads the new state.
  QObject::connect(standIn, &QAction::triggered, bar, [bar, item, key] {
    if (item->isCheckable()) item->toggle();
    emit bar->itemClicked(key);
  });
}

// ---------------------------------------------------------------------------
// Menu bands

bool KeyedMenuBand::append(KeyedMenuItem *item) {
  return place(item, int(m_items.size()));
}

// Fails when the reference item is not in this band, since indexOf then gives -1.
bool KeyedMenuBand::insertBefore(KeyedMenuItem *item, KeyedMenuItem *before) {
  const int at = m_items.indexOf(before);
  return at >= 0 && place(item, at);
}

bool KeyedMenuBand::insertAfter(KeyedMenuItem *item, KeyedMenuItem *after) {
  const int at = m_items.indexOf(after);
  return at >= 0 && place(item, at + 1);
}

// Puts the item both in the band's list and on the widget that shows the band, at the same
// position. With A and B in the band, inserting X before B uses index 1; the list becomes A, X, B
// and X's action goes in front of B's. A null item or one already in the band is refused.
bool KeyedMenuBand::place(KeyedMenuItem *item, int index) {
  if (!item || m_items.contains(item)) return false;
  m_items.insert(index, item);
  QWidget *target = m_bar->menuBand() == this ? static_cast<QWidget *>(m_bar) : m_menu;
  // Looked up after the list insert, so the follower is at index + 1. A null action makes
  // insertAction append.
  QAction *next = index + 1 < m_items.size() ? m_items[index + 1]->action() : nullptr;
  target->insertAction(next, item->action());
  return true;
}

// Takes the item out of the band only. The bar still owns it, and it can be placed in a band
// again.
bool KeyedMenuBand::remove(KeyedMenuItem *item) {
  if (!m_items.removeOne(item)) return false;
  QWidget *target = m_bar->menuBand() == this ? static_cast<QWidget *>(m_bar) : m_menu;
  target->removeAction(item->action());
  return true;
}

// ---------------------------------------------------------------------------
// Menu bar

KeyedMenuBar::KeyedMenuBar(QWidget *parent) : QMenuBar(parent) {}
KeyedMenuBar::~KeyedMenuBar() = default;

KeyedMenuItem *KeyedMenuBar::addItem(const QString &key, const QString &imageKey,
                                     const QString &caption, MenuItemKind kind,
                                     const QString &tipText, int shortcutKey, int shortcutMask) {
  if (key.isEmpty()) {
    m_lastError = QStringLiteral("menu item without a key");
    return nullptr;
  }
  if (m_items.count(key)) {
    m_lastError = QStringLiteral("menu item key \"%1\" is already used").arg(key);
    return nullptr;
  }
  auto *action = new QAction(caption, this);
  action->setObjectName(key);
  if (kind == MenuItemKind::Separator) action->setSeparator(true);
  if (kind == MenuItemKind::Check) action->setCheckable(true);
  const QKeySequence shortcut = shortcutFromKeyCode(shortcutKey, shortcutMask);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  std::unique_ptr<KeyedMenuItem> item(new KeyedMenuItem(this, key, kind, action));
  KeyedMenuItem *raw = item.get();
  m_items.emplace(key, std::move(item));
  // The keyed container does not keep creation order; this list does, for allItems.
  m_order.append(raw);
  raw->setTipText(tipText);
  raw->setImage(imageKey);
  // QAction flips a checkable action before it emits triggered.
  connect(action, &QAction::triggered, this, [this, key] { emit itemClicked(key); });
  return raw;
}

KeyedMenuItem *KeyedMenuBar::item(const QString &key) const {
  auto it = m_items.find(key);
  if (it == m_items.end()) {
    // Only a miss writes the text. A successful lookup leaves an older one in place, so test the
    // returned pointer.
    m_lastError = QStringLiteral("no menu item \"%1\"").arg(key);
    return nullptr;
  }
  return it->second.get();
}

QList<KeyedMenuItem *> KeyedMenuBar::allItems() const {
  return m_order;
}

// The new band has a QMenu of its own and is not shown by itself: it needs setMenuBand or an
// item's setPopup.
KeyedMenuBand *KeyedMenuBar::addBand(const QString &key, const QString &caption) {
  if (key.isEmpty() || m_bands.count(key)) {
    m_lastError = key.isEmpty() ? QStringLiteral("menu band without a key")
                                : QStringLiteral("menu band key \"%1\" is already used").arg(key);
    return nullptr;
  }
  auto *menu = new QMenu(caption, this);
  menu->setObjectName(key);
  menu->setToolTipsVisible(true);
  std::unique_ptr<KeyedMenuBand> band(new KeyedMenuBand(this, key, caption, menu));
  KeyedMenuBand *raw = band.get();
  m_bands.emplace(key, std::move(band));
  return raw;
}

KeyedMenuBand *KeyedMenuBar::band(const QString &key) const {
  auto it = m_bands.find(key);
  if (it == m_bands.end()) {
    m_lastError = QStringLiteral("no menu band \"%1\"").arg(key);
    return nullptr;
  }
  return it->second.get();
}

// Swaps the band shown directly on the bar. A band's actions sit on the bar while it is the menu
// band and in its own QMenu otherwise, and place and remove choose their target by the same rule.
// The old band's actions therefore go back to its menu before the new band's are moved out. Null
// leaves the bar without a band.
void KeyedMenuBar::setMenuBand(KeyedMenuBand *band) {
  if (band == m_menuBand) return;
  if (m_menuBand) {
    for (KeyedMenuItem *i : m_menuBand->items()) {
      removeAction(i->action());
      m_menuBand->menu()->addAction(i->action());
    }
  }
  m_menuBand = band;
  if (band) {
    for (KeyedMenuItem *i : band->items()) {
      band->menu()->removeAction(i->action());
      addAction(i->action());
    }
  }
}

void KeyedMenuBar::setImageList(const ImageList *images) {
  // Only the pointer is kept, so the list must live as long as the bar uses it. Null clears the
  // icons.
  m_images = images;
  for (KeyedMenuItem *i : m_order) refreshIcon(i);
}

void KeyedMenuBar::refreshIcon(KeyedMenuItem *item) {
  item->action()->setIcon(m_images && !item->image().isEmpty() ? m_images->icon(item->image())
                                                               : QIcon());
}

void KeyedMenuBar::resizeEvent(QResizeEvent *event) {
  QMenuBar::resizeEvent(event);
  // A menu bar gets taller when its entries wrap. Changes of width alone are not reported.
  if (event->size().height() != m_lastHeight) {
    m_lastHeight = event->size().height();
    emit heightChanged(m_lastHeight);
  }
}

// ---------------------------------------------------------------------------
// Toolbar

bool ToolMenuItem::isVisible() const {
  return action->isVisible();
}
void ToolMenuItem::setVisible(bool on) {
  action->setVisible(on);
}

// The style decides the kind of action once and for all. A placeholder needs a QWidgetAction,
// which setHostedControl looks for, and only a drop-down gets the menu addMenuItem fills.
KeyedToolButton::KeyedToolButton(KeyedToolBar *bar, const QString &key, ToolButtonStyle style)
    : m_bar(bar), m_key(key), m_style(style) {
  if (style == ToolButtonStyle::Placeholder) {
    m_action = new QWidgetAction(bar);
  } else {
    m_action = new QAction(bar);
  }
  m_action->setObjectName(key);
  if (style == ToolButtonStyle::Separator) m_action->setSeparator(true);
  if (style == ToolButtonStyle::TwoState) m_action->setCheckable(true);
  if (style == ToolButtonStyle::DropDown) {
    m_menu = new QMenu(bar);
    m_menu->setObjectName(key);
    m_action->setMenu(m_menu);
  }
}

QString KeyedToolButton::caption() const {
  return m_action->text();
}
void KeyedToolButton::setCaption(const QString &caption) {
  m_action->setText(caption);
}
QString KeyedToolButton::toolTip() const {
  return m_action->toolTip();
}
void KeyedToolButton::setToolTip(const QString &tip) {
  m_action->setToolTip(tip);
}
int KeyedToolButton::value() const {
  return m_action->isChecked() ? 1 : 0;
}
// Any nonzero value checks the button. setChecked does not emit triggered, so setting the value in
// code raises no buttonClicked.
void KeyedToolButton::setValue(int value) {
  m_action->setChecked(value != 0);
}
bool KeyedToolButton::isVisible() const {
  return m_action->isVisible();
}
void KeyedToolButton::setVisible(bool on) {
  m_action->setVisible(on);
}
bool KeyedToolButton::isEnabled() const {
  // Answers from the button's own flag, so hiding the button does not make it read as disabled.
  return m_enabled;
}
void KeyedToolButton::setEnabled(bool on) {
  m_enabled = on;
  m_action->setEnabled(on);
}

// The action has a widget only while it is on the bar; otherwise the last width set is returned.
int KeyedToolButton::width() const {
  if (QWidget *w = m_bar->widgetForAction(m_action)) return w->width();
  return m_width;
}

void KeyedToolButton::setWidth(int pixels) {
  // Remembered as well as applied, because Qt makes a new widget whenever the action is added
  // again; actionEvent then reads this value.
  m_width = pixels;
  if (QWidget *w = m_bar->widgetForAction(m_action)) w->setFixedWidth(pixels);
}

void KeyedToolButton::setPicture(const QString &imageKey) {
  m_image = imageKey;
  m_bar->refreshIcon(this);
}

QWidget *KeyedToolButton::hostedControl() const {
  return m_hosted;
}

void KeyedToolButton::setHostedControl(QWidget *control) {
  auto *widgetAction = qobject_cast<QWidgetAction *>(m_action);
  // Only a placeholder can host a control. A null control is ignored, so it does not remove the
  // present one.
  if (!widgetAction || !control) return;
  // A widget action takes its widget once; a new control needs a new action
  // in the same place.
  const bool shown = m_bar->actions().contains(m_action);
  auto *fresh = new QWidgetAction(m_bar);
  fresh->setObjectName(m_key);
  // The action takes ownership of the control.
  fresh->setDefaultWidget(control);
  fresh->setEnabled(m_enabled);
  fresh->setVisible(m_action->isVisible());
  m_hosted = control;
  QAction *old = m_action;
  // Must come before the insert: actionEvent runs during insertAction and finds the button, and so
  // its width, by comparing with the current action.
  m_action = fresh;
  if (shown) {
    // The old action marks the place, so the new one goes in before it is removed.
    m_bar->insertAction(old, fresh);
    m_bar->removeAction(old);
  }
  // Deletes the old action once control is back in the event loop, and with it the control it
  // hosted.
  old->deleteLater();
}

ToolMenuItem *KeyedToolButton::addMenuItem(const QString &key, const QString &caption,
                                           const QString &tag) {
  // Null for a button that is not a drop-down, an empty key, or a key this button already uses.
  // Two buttons may use the same key, since menuItemClicked carries the button's key too.
  if (!m_menu || key.isEmpty() || menuItem(key)) return nullptr;
  auto item = std::make_unique<ToolMenuItem>();
  item->key = key;
  item->caption = caption;
  item->tag = tag;
  item->action = m_menu->addAction(caption);
  item->action->setObjectName(key);
  QObject::connect(item->action, &QAction::triggered, m_bar,
                   [bar = m_bar, btn = m_key, key] { emit bar->menuItemClicked(btn, key); });
  m_menuItems.push_back(std::move(item));
  // Each item is an object of its own, so the pointer stays valid when more are added.
  return m_menuItems.back().get();
}

ToolMenuItem *KeyedToolButton::menuItem(const QString &key) const {
  for (const auto &i : m_menuItems)
    if (i->key == key) return i.get();
  return nullptr;
}

bool KeyedToolBand::append(KeyedToolButton *button) {
  if (!button || m_buttons.contains(button)) return false;
  m_buttons.append(button);
  // A band that is not current only records the button; rebuild puts it on the bar when the band
  // is chosen.
  if (m_bar->currentBand() == this) m_bar->addAction(button->action());
  return true;
}

bool KeyedToolBand::insertBefore(KeyedToolButton *button, KeyedToolButton *before) {
  const int at = m_buttons.indexOf(before);
  if (!button || at < 0 || m_buttons.contains(button)) return false;
  m_buttons.insert(at, button);
  if (m_bar->currentBand() == this) m_bar->insertAction(before->action(), button->action());
  return true;
}

KeyedToolBar::KeyedToolBar(QWidget *parent) : QToolBar(parent) {
  setAcceptDrops(true);
  // The bar filters its own events too, so presses on its bare area and on its buttons go through
  // the same eventFilter.
  installEventFilter(this);
}

KeyedToolBar::~KeyedToolBar() = default;

KeyedToolButton *KeyedToolBar::addButton(const QString &key, const QString &imageKey,
                                         const QString &caption, ToolButtonStyle style,
                                         const QString &toolTip, int shortcutKey,
                                         int shortcutMask) {
  if (key.isEmpty() || m_buttons.count(key)) {
    m_lastError = key.isEmpty()
                      ? QStringLiteral("toolbar button without a key")
                      : QStringLiteral("toolbar button key \"%1\" is already used").arg(key);
    return nullptr;
  }
  std::unique_ptr<KeyedToolButton> button(new KeyedToolButton(this, key, style));
  KeyedToolButton *raw = button.get();
  m_buttons.emplace(key, std::move(button));
  raw->setCaption(caption);
  // Without a tip of its own the button shows its caption.
  raw->setToolTip(toolTip.isEmpty() ? caption : toolTip);
  raw->setPicture(imageKey);
  const QKeySequence shortcut = shortcutFromKeyCode(shortcutKey, shortcutMask);
  if (!shortcut.isEmpty()) raw->action()->setShortcut(shortcut);
  connect(raw->action(), &QAction::triggered, this, [this, key] { emit buttonClicked(key); });
  return raw;
}

KeyedToolButton *KeyedToolBar::button(const QString &key) const {
  auto it = m_buttons.find(key);
  if (it == m_buttons.end()) {
    m_lastError = QStringLiteral("no toolbar button \"%1\"").arg(key);
    return nullptr;
  }
  return it->second.get();
}

KeyedToolBand *KeyedToolBar::addBand(const QString &key, const QString &caption) {
  if (key.isEmpty() || m_bands.count(key)) {
    m_lastError = QStringLiteral("toolbar band key \"%1\" is empty or already used").arg(key);
    return nullptr;
  }
  std::unique_ptr<KeyedToolBand> band(new KeyedToolBand(this, key, caption));
  KeyedToolBand *raw = band.get();
  m_bands.emplace(key, std::move(band));
  // The first band becomes current by itself; later ones wait for setCurrentBand.
  if (!m_current) setCurrentBand(raw);
  return raw;
}

KeyedToolBand *KeyedToolBar::band(const QString &key) const {
  auto it = m_bands.find(key);
  if (it == m_bands.end()) {
    m_lastError = QStringLiteral("no toolbar band \"%1\"").arg(key);
    return nullptr;
  }
  return it->second.get();
}

void KeyedToolBar::setCurrentBand(KeyedToolBand *band) {
  m_current = band;
  rebuild();
}

// Empties the bar and adds the current band's actions in band order. Each addition passes through
// actionEvent, which sets up the new widget's width and event filter. Without a current band the
// bar stays empty.
void KeyedToolBar::rebuild() {
  const QList<QAction *> shown = actions();
  for (QAction *a : shown) removeAction(a);
  if (!m_current) return;
  for (KeyedToolButton *b : m_current->buttons()) addAction(b->action());
}

void KeyedToolBar::setImageList(const ImageList *images) {
  m_images = images;
  for (auto &[key, button] : m_buttons) refreshIcon(button.get());
}

void KeyedToolBar::refreshIcon(KeyedToolButton *button) {
  button->action()->setIcon(
      m_images && !button->picture().isEmpty() ? m_images->icon(button->picture()) : QIcon());
}

void KeyedToolBar::actionEvent(QActionEvent *event) {
  // The base class creates the button's widget here, so widgetForAction finds it only afterwards.
  QToolBar::actionEvent(event);
  if (event->type() != QEvent::ActionAdded) return;
  QWidget *w = widgetForAction(event->action());
  if (!w) return;
  w->installEventFilter(this);
  for (auto &[key, button] : m_buttons) {
    if (button->action() != event->action()) continue;
    // A negative width means none was set, and Qt's own size stays.
    if (button->m_width >= 0) w->setFixedWidth(button->m_width);
    // Splits a drop-down in two: the main part raises buttonClicked, the arrow opens the menu.
    if (auto *tb = qobject_cast<QToolButton *>(w); tb && button->menu())
      tb->setPopupMode(QToolButton::MenuButtonPopup);
    break;
  }
}

bool KeyedToolBar::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type t = event->type();
  if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease) {
    auto *w = qobject_cast<QWidget *>(watched);
    auto *me = static_cast<QMouseEvent *>(event);
    // Child widgets report positions in their own coordinates. A press at (5, 6) in a button
    // placed at (40, 2) is sent as (45, 8) on the bar.
    const QPoint pos =
        w && w != this ? w->mapTo(this, me->position().toPoint()) : me->position().toPoint();
    if (t == QEvent::MouseButtonPress) emit mouseDown(me->button(), me->modifiers(), pos);
    if (t == QEvent::MouseMove) emit mouseMove(me->buttons(), me->modifiers(), pos);
    if (t == QEvent::MouseButtonRelease) emit mouseUp(me->button(), me->modifiers(), pos);
  }
  // The signals only observe; the event goes on, so buttons still work.
  return QToolBar::eventFilter(watched, event);
}

// Takes any drag whatever its data; the receiver of dropped decides what to use.
void KeyedToolBar::dragEnterEvent(QDragEnterEvent *event) {
  if (event->mimeData()) event->acceptProposedAction();
}

void KeyedToolBar::dropEvent(QDropEvent *event) {
  // The data belongs to the drag, so receivers must read it during the signal and not keep the
  // pointer.
  emit dropped(event->mimeData(), event->position().toPoint());
  event->acceptProposedAction();
}

// Starts a drag with a picture of the whole bar. The drag takes ownership of the data, and exec
// returns only when the drag has ended; Qt then disposes of the QDrag itself.
void KeyedToolBar::startManualDrag(QMimeData *mime) {
  auto *drag = new QDrag(this);
  drag->setMimeData(mime);
  drag->setPixmap(grab());
  drag->exec(Qt::CopyAction | Qt::MoveAction);
}

}  // namespace orvelt::ui
