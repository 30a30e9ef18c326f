#pragma once
// Menu bar and toolbar whose entries are found by a string key, built from
// tables at run time. Every entry is a QAction; a band is a keyed list of
// placed entries (a QMenu, or the menu row itself).

#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QToolBar>

#include <map>
#include <memory>

class QAction;
class QMenu;
class QToolButton;

namespace orvelt::ui {

// Shortcut mask bits of the tables.
enum ShortcutMask : int { kMaskShift = 1, kMaskCtrl = 2, kMaskAlt = 4 };

// A Windows virtual-key code and mask as a Qt key sequence; 0 or an unknown
// code gives an empty sequence.
QKeySequence shortcutFromKeyCode(int keyCode, int mask);

// Pictures by key; a key it lacks gives no picture.
class ImageList {
 public:
  void add(const QString &key, const QIcon &icon) { m_icons.insert(key, icon); }
  QIcon icon(const QString &key) const { return m_icons.value(key); }
  bool contains(const QString &key) const { return m_icons.contains(key); }

 private:
  QHash<QString, QIcon> m_icons;
};

// ---------------------------------------------------------------------------
// Menu bar

enum class MenuItemKind : int { Command = 0, Separator = 1, Check = 4 };

class KeyedMenuBar;
class KeyedMenuBand;

class KeyedMenuItem {
 public:
  QString key() const { return m_key; }
  MenuItemKind kind() const { return m_kind; }
  QAction *action() const { return m_action; }

  QString caption() const;
  void setCaption(const QString &caption);
  QString image() const { return m_image; }
  void setImage(const QString &imageKey);
  QString tipText() const;
  void setTipText(const QString &tip);
  // The band shown as this item's popup; null removes it.
  KeyedMenuBand *popup() const { return m_popup; }
  void setPopup(KeyedMenuBand *band);
  bool opensMenu() const { return m_opensMenu; }
  void setOpensMenu(bool on) { m_opensMenu = on; }
  bool isChecked() const;
  void setChecked(bool on);
  bool isEnabled() const;
  void setEnabled(bool on);
  bool isVisible() const;
  void setVisible(bool on);

 private:
  friend class KeyedMenuBar;
  KeyedMenuItem(KeyedMenuBar *bar, const QString &key, MenuItemKind kind, QAction *action)
      : m_bar(bar), m_key(key), m_kind(kind), m_action(action) {}
  KeyedMenuBar *m_bar;
  QString m_key;
  MenuItemKind m_kind;
  QAction *m_action;
  QString m_image;
  KeyedMenuBand *m_popup = nullptr;
  bool m_opensMenu = false;
  bool m_checked = false;
};

class KeyedMenuBand {
 public:
  QString key() const { return m_key; }
  QString caption() const { return m_caption; }
  QMenu *menu() const { return m_menu; }
  const QList<KeyedMenuItem *> &items() const { return m_items; }

  // Each returns false (and places nothing) when the item is null, already
  // in this band, or the reference item is not in it.
  bool append(KeyedMenuItem *item);
  bool insertBefore(KeyedMenuItem *item, KeyedMenuItem *before);
  bool insertAfter(KeyedMenuItem *item, KeyedMenuItem *after);
  bool remove(KeyedMenuItem *item);

 private:
  friend class KeyedMenuBar;
  KeyedMenuBand(KeyedMenuBar *bar, const QString &key, const QString &caption, QMenu *menu)
      : m_bar(bar), m_key(key), m_caption(caption), m_menu(menu) {}
  bool place(KeyedMenuItem *item, int index);
  KeyedMenuBar *m_bar;
  QString m_key;
  QString m_caption;
  QMenu *m_menu;
  QList<KeyedMenuItem *> m_items;
};

class KeyedMenuBar : public QMenuBar {
  Q_OBJECT
 public:
  explicit KeyedMenuBar(QWidget *parent = nullptr);
  ~KeyedMenuBar() override;

  // Null when the key is empty or already taken; lastError() says which.
  KeyedMenuItem *addItem(const QString &key, const QString &imageKey, const QString &caption,
                         MenuItemKind kind = MenuItemKind::Command, const QString &tipText = {},
                         int shortcutKey = 0, int shortcutMask = 0);
  // Null for a missing key; lastError() names it.
  KeyedMenuItem *item(const QString &key) const;
  QList<KeyedMenuItem *> allItems() const;

  KeyedMenuBand *addBand(const QString &key, const QString &caption = {});
  KeyedMenuBand *band(const QString &key) const;

  // The band shown as the menu row.
  KeyedMenuBand *menuBand() const { return m_menuBand; }
  void setMenuBand(KeyedMenuBand *band);

  void setImageList(const ImageList *images);
  const ImageList *imageList() const { return m_images; }
  void setRedraw(bool on) { setUpdatesEnabled(on); }
  bool redraw() const { return updatesEnabled(); }
  int drawingStyle() const { return m_style; }
  void setDrawingStyle(int style) { m_style = style; }

  QString lastError() const { return m_lastError; }

 signals:
  // A check item's mark is already flipped when this is emitted.
  void itemClicked(const QString &key);
  void heightChanged(int height);

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  friend class KeyedMenuItem;
  friend class KeyedMenuBand;
  void bandChanged(KeyedMenuBand *band);
  void refreshIcon(KeyedMenuItem *item);

  std::map<QString, std::unique_ptr<KeyedMenuItem>> m_items;
  std::map<QString, std::unique_ptr<KeyedMenuBand>> m_bands;
  QList<KeyedMenuItem *> m_order;
  KeyedMenuBand *m_menuBand = nullptr;
  const ImageList *m_images = nullptr;
  int m_style = 0;
  int m_lastHeight = -1;
  mutable QString m_lastError;
};

// ---------------------------------------------------------------------------
// Toolbar

enum class ToolButtonStyle : int {
  Button = 0,
  Separator = 1,
  DropDown = 2,
  Placeholder = 3,
  TwoState = 4
};

class KeyedToolBar;

struct ToolMenuItem {
  QString key;
  QString caption;
  QString tag;
  QAction *action = nullptr;
  bool isVisible() const;
  void setVisible(bool on);
};

class KeyedToolButton {
 public:
  QString key() const { return m_key; }
  ToolButtonStyle style() const { return m_style; }
  QAction *action() const { return m_action; }

  QString tag() const { return m_tag; }
  void setTag(const QString &tag) { m_tag = tag; }
  QString caption() const;
  void setCaption(const QString &caption);
  QString toolTip() const;
  void setToolTip(const QString &tip);
  // 0 or 1; only a two-state button holds 1.
  int value() const;
  void setValue(int value);
  bool isVisible() const;
  void setVisible(bool on);
  // Kept apart from the visibility: a hidden button keeps the state it was
  // given and has it again when shown (a hidden QAction reads disabled).
  bool isEnabled() const;
  void setEnabled(bool on);
  int width() const;
  void setWidth(int pixels);
  QString picture() const { return m_image; }
  void setPicture(const QString &imageKey);
  // The control a placeholder hosts; the bar takes ownership of it.
  QWidget *hostedControl() const;
  void setHostedControl(QWidget *control);

  // Items of a drop-down button's menu. Null for a taken key.
  ToolMenuItem *addMenuItem(const QString &key, const QString &caption, const QString &tag = {});
  ToolMenuItem *menuItem(const QString &key) const;
  const std::vector<std::unique_ptr<ToolMenuItem>> &menuItems() const { return m_menuItems; }
  QMenu *menu() const { return m_menu; }

 private:
  friend class KeyedToolBar;
  KeyedToolButton(KeyedToolBar *bar, const QString &key, ToolButtonStyle style);
  KeyedToolBar *m_bar;
  QString m_key;
  ToolButtonStyle m_style;
  QAction *m_action = nullptr;
  QString m_tag;
  QString m_image;
  QPointer<QWidget> m_hosted;
  QMenu *m_menu = nullptr;
  int m_width = -1;
  bool m_enabled = true;
  std::vector<std::unique_ptr<ToolMenuItem>> m_menuItems;
};

class KeyedToolBand {
 public:
  QString key() const { return m_key; }
  QString caption() const { return m_caption; }
  const QList<KeyedToolButton *> &buttons() const { return m_buttons; }
  bool append(KeyedToolButton *button);
  bool insertBefore(KeyedToolButton *button, KeyedToolButton *before);

 private:
  friend class KeyedToolBar;
  KeyedToolBand(KeyedToolBar *bar, const QString &key, const QString &caption)
      : m_bar(bar), m_key(key), m_caption(caption) {}
  KeyedToolBar *m_bar;
  QString m_key;
  QString m_caption;
  QList<KeyedToolButton *> m_buttons;
};

class KeyedToolBar : public QToolBar {
  Q_OBJECT
 public:
  explicit KeyedToolBar(QWidget *parent = nullptr);
  ~KeyedToolBar() override;

  // Null when the key is empty or taken; lastError() says which.
  KeyedToolButton *addButton(const QString &key, const QString &imageKey, const QString &caption,
                             ToolButtonStyle style = ToolButtonStyle::Button,
                             const QString &toolTip = {}, int shortcutKey = 0,
                             int shortcutMask = 0);
  KeyedToolButton *button(const QString &key) const;

  KeyedToolBand *addBand(const QString &key, const QString &caption = {});
  KeyedToolBand *band(const QString &key) const;
  // The band whose buttons the bar shows.
  KeyedToolBand *currentBand() const { return m_current; }
  void setCurrentBand(KeyedToolBand *band);

  void setImageList(const ImageList *images);
  void setRedraw(bool on) { setUpdatesEnabled(on); }

  // Starts dragging the bar as a whole; mime carries what the host put in.
  void startManualDrag(QMimeData *mime);

  QString lastError() const { return m_lastError; }

 signals:
  void buttonClicked(const QString &key);
  void menuItemClicked(const QString &buttonKey, const QString &itemKey);
  // Qt mouse button first, then the keyboard modifiers and the position on the bar.
  void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
  void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
  void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
  void dropped(const QMimeData *mime, QPoint pos);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void actionEvent(QActionEvent *event) override;

 private:
  friend class KeyedToolButton;
  friend class KeyedToolBand;
  void rebuild();
  void refreshIcon(KeyedToolButton *button);

  std::map<QString, std::unique_ptr<KeyedToolButton>> m_buttons;
  std::map<QString, std::unique_ptr<KeyedToolBand>> m_bands;
  KeyedToolBand *m_current = nullptr;
  const ImageList *m_images = nullptr;
  mutable QString m_lastError;
};

}  // namespace orvelt::ui
