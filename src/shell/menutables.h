#pragma once
// The main window's menu bar, toolbar and command keys as data: the window
// builds its bars from these tables, and the dispatcher looks keys up here.

#include <QString>
#include <QStringList>

#include <vector>

namespace orvelt::shell {

enum class MenuKind : int { Command = 0, Separator = 1, Check = 4 };

struct MenuDef {
  const char *key;
  const char *caption;  // UTF-8; "&" marks the access key
  const char *image;    // key of a picture, "" for none
  int shortcutKey;      // virtual-key code, 0 for none
  int shortcutMask;     // 1 Shift, 2 Ctrl, 4 Alt
  MenuKind kind;
  const char *band;  // the band that shows it ("MenuMain" for the menu row), "" for none
  const char *tip;   // nullptr: the caption
  bool checked;      // a check item's mark after the build
};

inline constexpr const char *kMenuBand = "MenuMain";
inline constexpr const char *kMenuBandCaption = "菜单栏";

// Every fixed item in creation order; each band lists its items in the
// order they appear here. A band other than the menu row has the key of the
// item that opens it.
const std::vector<MenuDef> &menuTable();
// Bands in build order: the submenus of the record-window menu first, then
// the eleven popups; the menu row is not listed.
QStringList popupBandsInBuildOrder();
// Items that start-up hides (they keep their keys).
QStringList menuItemsHiddenAtStart();
const MenuDef *findMenuDef(const QString &key);

// How the dispatcher runs a key.
enum class CommandRoute {
  Procedure,  // a main-window procedure, by name
  Inline,     // steps of the dispatcher itself
  Nothing,    // known, does nothing
};

struct CommandDef {
  const char *key;
  CommandRoute route;
  const char *procedure;  // for Procedure: the method name; for Inline: "" (the key says)
};

// The fixed keys of the menu bar (114).
const std::vector<CommandDef> &menuCommandTable();
const CommandDef *findMenuCommand(const QString &key);

// The suite's module programs (menu "模块切换"): menu key, display name and
// program file, from the setting Modules/List ("key|name|file" rows joined by
// ";"), else the built-in list.
struct ModuleDef {
  QString key;
  QString name;
  QString program;
};
std::vector<ModuleDef> moduleList();
std::vector<ModuleDef> parseModuleList(const QString &text);

// Whether a menu-bar item has this shortcut (key code and mask); 0 is none.
bool menuOwnsShortcut(int shortcutKey, int shortcutMask);

// The main toolbar.
enum class ToolStyle : int { Button = 0, Separator = 1, Placeholder = 3 };
struct ToolDef {
  const char *key;
  const char *image;
  const char *caption;  // also the tooltip
  ToolStyle style;
  int shortcutKey;
  int shortcutMask;
  bool placed;   // on band "Standard"
  bool visible;  // after the build
};
inline constexpr const char *kToolBand = "Standard";
inline constexpr const char *kToolBandCaption = "工具栏";
const std::vector<ToolDef> &toolTable();
// The band's buttons in placing order.
QStringList toolBandOrder();

// Toolbar keys and the procedure each runs ("" where the key does nothing;
// the saved-search buttons and the quick search are handled by the window).
struct ToolCommandDef {
  const char *key;
  const char *procedure;
};
const std::vector<ToolCommandDef> &toolCommandTable();

// Tooltips that replace the toolbar's own at start-up.
struct ToolTipDef {
  const char *key;
  const char *tip;
};
const std::vector<ToolTipDef> &startupToolTips();

}  // namespace orvelt::shell
