// Menu icons: every item of a menu that has no icon gets one from "Graphics/Images", found by the
// item's object name. Qt's own style draws the menu.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QMenuBar;

namespace parlovex {

// The icon names tried for a menu item, in order: its name without trailing digits (and a "_"
// before them), then that name cut before its last capital letter, again and again while
// anything is left: "ViewLogFile1" -> ViewLogFile, ViewLog, View.
std::vector<std::string> MenuIconNames(std::string_view itemName);

// The first existing GraphicsDir + "Images/" + name + ".png" of MenuIconNames; empty for none.
std::string MenuIconFileName(std::string_view itemName);

// Gives every action at every depth below the menu bar that has no icon yet its icon, scaled to
// 16 x 16. The bar's own entries (File, Options, ...) stay text; a submenu's entry is named by
// its action's object name, or by its menu's when the action has none. Can be called again after
// items were added; items with an icon are left alone.
void OwnerDrawMenu(QMenuBar* menu);
// The same for a popup menu and its submenus.
void OwnerDrawMenu(QMenu* menu);

}  // namespace parlovex
