#pragma once
// The two toolbars of the record window as data: every pool item in the
// order it is created, whether the toolbar shows it, and the drop-down
// menus of the edit toolbar. subBuildToolbars builds from these tables.

#include <vector>

#include "platform/ui/keyedbars.h"

namespace orvelt::recordwindow {

struct ToolItemDef {
  const char *key;
  const char *picture;  // "" for none
  const char *text;     // caption and tooltip
  orvelt::ui::ToolButtonStyle style;
  bool shown;  // in the group named after the toolbar, in table order
};

struct ToolMenuDef {
  const char *button;  // the button the menu drops from
  const char *key;
  const char *text;
};

// In creation order.
const std::vector<ToolItemDef> &editToolbarItems();
const std::vector<ToolItemDef> &browseToolbarItems();
const std::vector<ToolMenuDef> &editToolbarMenus();

// The second texts the window's set-up gives six browse buttons.
struct ToolTipDef {
  const char *key;
  const char *text;
};
const std::vector<ToolTipDef> &browseSecondTexts();

// The width of the record-number boxes' holders, in pixels.
inline constexpr int kNumPointerWidth = 40;

}  // namespace orvelt::recordwindow
