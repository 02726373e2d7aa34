// Menu icons loaded by item name.
#include "framework/shell/uMenus.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <filesystem>
#include <system_error>

#include "framework/core/uFileOperations.h"
#include "framework/platform/uAscii.h"

namespace parlovex {

namespace {

// The name an item's icon is looked up by: the action's object name, or its submenu's object name
// when the action has none. It is empty when both are empty, and then no icon is found.
QString ItemName(const QAction* action) {
  QString name = action->objectName();
  if (name.isEmpty() && action->menu() != nullptr) name = action->menu()->objectName();
  return name;
}

// Separators and actions that already have an icon are skipped, so calling this again reloads
// nothing. A file that fails to load as a pixmap is skipped without notice. Any other size is
// stretched to 16 x 16 without keeping the aspect ratio.
void LoadIcon(QAction* action) {
  if (action->isSeparator() || !action->icon().isNull()) return;
  const std::string fileName = MenuIconFileName(ItemName(action).toStdString());
  if (fileName.empty()) return;
  QPixmap picture(QString::fromStdString(fileName));
  if (picture.isNull()) return;
  if (picture.width() != 16 || picture.height() != 16) {
    picture = picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  action->setIcon(QIcon(picture));
}

}  // namespace

std::vector<std::string> MenuIconNames(std::string_view itemName) {
  std::vector<std::string> names;
  std::string_view name = itemName;
  // "ViewLogFile1": the last non-digit is at 10, so the name becomes "ViewLogFile". "Save_2"
  // becomes "Save". A name made only of digits leaves nothing, so no names are tried.
  const std::size_t digits = name.find_last_not_of("0123456789");
  name = digits == std::string_view::npos ? std::string_view() : name.substr(0, digits + 1);
  if (name.size() < itemName.size() && name.ends_with('_')) name.remove_suffix(1);
  while (!name.empty()) {
    names.emplace_back(name);
    // Scans back for an uppercase letter. "View" reaches 0 and ends the loop, and so does a
    // lowercase start: "viewLog" gives "viewLog" and "view".
    std::size_t capital = name.size() - 1;
    while (capital > 0 && !IsAsciiUpper(name[capital])) --capital;
    // No capital behind the first letter: nothing shorter is left to try.
    if (capital == 0) break;
    name = name.substr(0, capital);
  }
  return names;
}

std::string MenuIconFileName(std::string_view itemName) {
  const std::string folder = GraphicsDir() + "Images/";
  for (const std::string& name : MenuIconNames(itemName)) {
    const std::string fileName = folder + name + ".png";
    // With the error_code overload, a missing folder or a permission error counts as "not there"
    // instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(fileName, ec)) return fileName;
  }
  return {};
}

void OwnerDrawMenu(QMenu* menu) {
  if (menu == nullptr) return;
  for (QAction* action : menu->actions()) {
    LoadIcon(action);
    if (action->menu() != nullptr) OwnerDrawMenu(action->menu());
  }
}

// The bar's own actions never get LoadIcon; only their menus are walked.
void OwnerDrawMenu(QMenuBar* menu) {
  if (menu == nullptr) return;
  for (QAction* action : menu->actions()) {
    if (action->menu() != nullptr) OwnerDrawMenu(action->menu());
  }
}

}  // namespace parlovex
