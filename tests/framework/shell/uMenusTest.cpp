/*
 * Tests how menu items get their icons. MenuIconNames turns an item name into candidate picture
 * names, longest first. MenuIconFileName returns the first candidate that exists as a PNG under
 * GraphicsDir() + "Images/". OwnerDrawMenu walks a menu bar and sets those pictures on the actions
 * below the bar. The OwnerDrawMenu test builds a real QMenuBar with submenus two levels deep, runs
 * OwnerDrawMenu once and then checks every action's icon. Several expectations depend on which
 * pictures are actually shipped in that folder.
 */
#include "framework/shell/uMenus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <string>
#include <vector>

#include "framework/core/uFileOperations.h"

namespace parlovex {
namespace {

using Names = std::vector<std::string>;

// Trace for "SourceDBF1": the trailing 1 is dropped, then the name is cut back before each capital
// from the end, giving SourceDBF, SourceDB, SourceD and Source. The leading capital is never cut,
// so "Debug21" yields only "Debug". A name starting in lower case ("argetTXTQIP1") stops at
// "arget". A name with nothing left ("12" or "") yields an empty list.
TEST(MenuIconNames, StripsDigitsThenCutsAtCapitals) {
  struct Case {
    const char* item;
    Names names;
  };
  const Case cases[] = {
      {"ViewLogFile1", {"ViewLogFile", "ViewLog", "View"}},
      {"About", {"About"}},
      {"Debug21", {"Debug"}},
      {"FatalError21", {"FatalError", "Fatal"}},
      {"Item_12", {"Item"}},
      {"SourceDBF1", {"SourceDBF", "SourceDB", "SourceD", "Source"}},
      {"argetTXTQIP1",
       {"argetTXTQIP", "argetTXTQI", "argetTXTQ", "argetTXT", "argetTX", "argetT", "arget"}},
      {"Exit12a", {"Exit12a"}},  // only trailing digits go
      {"12", {}},
      {"", {}},
  };
  // Streaming the item names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(MenuIconNames(c.item), c.names) << c.item;
}

// "ExitNow1" has no ExitNow.png, so the shorter candidate Exit.png is taken. When no candidate
// exists, the result is the empty string.
TEST(MenuIconFileName, TakesTheFirstExistingPicture) {
  const std::string images = GraphicsDir() + "Images/";
  EXPECT_EQ(MenuIconFileName("ViewLogFile1"), images + "ViewLogFile.png");
  EXPECT_EQ(MenuIconFileName("ExitNow1"), images + "Exit.png");  // falls back to a shorter name
  EXPECT_EQ(MenuIconFileName("Nothing1"), "");
}

// Every icon the common menu and the main window ask for is shipped.
TEST(MenuIconFileName, CommonItemsHaveIcons) {
  for (const char* item : {"Exit1",
                           "GlobalOptions1",
                           "Sounds1",
                           "ViewIniFile1",
                           "Log1",
                           "ViewLogFile1",
                           "ViewAllLogFiles1",
                           "LoggingLevel1",
                           "WebHomepage1",
                           "LocalHomepage1",
                           "Messages1",
                           "Parameters1",
                           "CheckForUpdate1",
                           "About",
                           "DefaultSourceDBF1",
                           "SourceDBF1",
                           "SourceXML1",
                           "TargetXML1",
                           "SourceTXTQIP1",
                           "ContactList1",
                           "StartDBFXML1",
                           "StartDBFTXT1",
                           "MergeXMLXML1",
                           "MergeSourceQIPTXTtoTargetQIPTXT1"}) {
    // A failure message names the item whose picture is missing.
    EXPECT_NE(MenuIconFileName(item), "") << item;
  }
}

// The action gets its text as its object name, because the icon lookup goes by name, not by the
// shown text.
QAction* AddItem(QMenu* menu, const char* name) {
  QAction* action = menu->addAction(QString::fromLatin1(name));
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

// Submenu actions are found in two ways. "Log" has only the menu's object name, while "Logging
// Level" names its menuAction directly. Both must end up with an icon, while the two bar entries
// must not.
TEST(OwnerDrawMenu, GivesIconsAtEveryDepth) {
  QMenuBar bar;
  QMenu* file = bar.addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("File1"));
  QAction* exit = AddItem(file, "Exit1");
  QMenu* options = bar.addMenu(QStringLiteral("&Options"));
  options->setObjectName(QStringLiteral("Options1"));
  options->addSeparator();
  QMenu* log = options->addMenu(QStringLiteral("Log"));
  log->setObjectName(QStringLiteral("Log1"));  // the submenu's action has no name of its own
  QAction* view = AddItem(log, "ViewLogFile1");
  QMenu* level = log->addMenu(QStringLiteral("Logging Level"));
  level->menuAction()->setObjectName(QStringLiteral("LoggingLevel1"));
  QAction* debug = AddItem(level, "Debug21");
  QAction* own = AddItem(options, "GlobalOptions1");
  // A solid red pixmap cannot match any shipped picture, so checking pixel (8, 8) shows that
  // OwnerDrawMenu left the existing icon alone.
  QPixmap red(16, 16);
  red.fill(Qt::red);
  own->setIcon(QIcon(red));

  OwnerDrawMenu(&bar);

  EXPECT_TRUE(file->menuAction()->icon().isNull());  // the bar stays text
  EXPECT_TRUE(options->menuAction()->icon().isNull());
  EXPECT_FALSE(exit->icon().isNull());
  EXPECT_FALSE(log->menuAction()->icon().isNull());
  EXPECT_FALSE(level->menuAction()->icon().isNull());
  EXPECT_FALSE(view->icon().isNull());
  EXPECT_TRUE(debug->icon().isNull());  // no picture for it
  // An icon set before is kept.
  EXPECT_EQ(own->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
  // The picture is the file's, at 16 x 16 (compared premultiplied, as a pixmap holds it).
  const QImage expected = QImage(QString::fromStdString(GraphicsDir() + "Images/ViewLogFile.png"))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Both images are converted to the same premultiplied format so that the comparison is
  // pixel-exact, whatever format the PNG file was stored in.
  const QImage shown =
      view->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(shown.size(), QSize(16, 16));
  EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace parlovex
