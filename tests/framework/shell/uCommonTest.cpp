/*
 * Tests TCommonMenu, which adds the shared File, Options and Help items to a main window's menu
 * bar, and what some of those items do when triggered. MenuFixture builds the window with menus
 * named File1, Options1 and Help1 and sets the global Dictionary, which the menu texts and the
 * parameter dialog are read through. Menus are compared by object name through Items.
 */
#include "framework/shell/uCommon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/uFileOperations.h"
#include "framework/core/uParamTable.h"
#include "framework/core/uProjectInfo.h"
#include "framework/settings/uDictionary.h"
#include "framework/settings/uGlobalOptions.h"
#include "framework/settings/uParams.h"
#include "framework/shell/uShellExecute.h"
#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::TempDir;

// The items of a menu: the object name, "-" for a separator, the submenu's name for a submenu.
std::vector<std::string> Items(const QMenu* menu) {
  // A submenu is listed by its own object name rather than by its action's, so nested menus such
  // as Log1 appear under the name they are looked up by.
  std::vector<std::string> items;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      items.emplace_back("-");
    } else if (action->menu()) {
      items.push_back(action->menu()->objectName().toStdString());
    } else {
      items.push_back(action->objectName().toStdString());
    }
  }
  return items;
}

// Items and findChild go by the object name, so that is what must match; the caption is only the
// shown text with its accelerator.
QMenu* AddMenu(QMainWindow& form, const char* name, const char* caption) {
  QMenu* menu = form.menuBar()->addMenu(QString::fromUtf8(caption));
  menu->setObjectName(QString::fromUtf8(name));
  return menu;
}

// A main window with the three menus the common items go under, and a dictionary with the
// language files copied beside the test program.
struct MenuFixture {
  // ini is declared after dir, so dir exists when its path is used, and the Dictionary keeps a
  // pointer to ini.
  MenuFixture() : ini(dir.dir() + "settings.ini") {
    Dictionary = std::make_unique<TDictionary>(&ini, ExeDir() + "Languages/", "English");
    File1 = AddMenu(form, "File1", "&File");
    Options1 = AddMenu(form, "Options1", "&Options");
    Help1 = AddMenu(form, "Help1", "&Help");
    menu.Owner = &form;
  }
  // Dictionary is global and points at ini, so it is reset in the body, before the members are
  // destroyed.
  ~MenuFixture() { Dictionary.reset(); }
  TempDir dir;
  TDIniFile ini;
  QMainWindow form;
  QMenu *File1, *Options1, *Help1;
  TCommonMenu menu;
};

TEST(CommonMenu, ItemsGoUnderFileOptionsAndHelpInOrder) {
  MenuFixture f;
  f.File1->addAction(QStringLiteral("Source..."))->setObjectName(QStringLiteral("Source1"));
  f.menu.AddCommonMenuItems(f.form.menuBar());

  // The menu's own item stays first, and the common ones follow after a separator.
  EXPECT_EQ(Items(f.File1), (std::vector<std::string>{"Source1", "-", "Exit1"}));
  EXPECT_EQ(Items(f.Options1), (std::vector<std::string>{"Language1", "-", "GlobalOptions1",
                                                         "Sounds1", "ViewIniFile1", "Log1"}));
  // No "ReadMe/index.html" beside the test program: no "Local Homepage".
  EXPECT_EQ(Items(f.Help1), (std::vector<std::string>{"WebHomepage1", "Messages1", "Parameters1",
                                                      "-", "CheckForUpdate1", "About"}));
  // Log1 is a submenu inside Options1, and findChild reaches it there.
  const auto* log = f.Options1->findChild<QMenu*>(QStringLiteral("Log1"));
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(Items(log),
            (std::vector<std::string>{"ViewLogFile1", "ViewAllLogFiles1", "LoggingLevel1"}));
  ASSERT_NE(f.menu.LoggingLevel1, nullptr);
  EXPECT_EQ(Items(f.menu.LoggingLevel1),
            (std::vector<std::string>{"Confirmation21", "Debug21", "Information21", "Warning21",
                                      "Error21", "FatalError21", "None21"}));
  // Index 5 is FatalError21, whose shown text has a space that its object name lacks.
  EXPECT_EQ(f.menu.LoggingLevel1->actions()[5]->text().toStdString(), "Fatal Error");
  EXPECT_EQ(f.menu.CheckForUpdate1->objectName().toStdString(), "CheckForUpdate1");
}

// "View Parameters..." lists the names as they are typed, also in another language.
TEST(CommonMenu, ViewParametersListsTheNamesTheProgramAccepts) {
  MenuFixture f;
  f.menu.AddCommonMenuItems(f.form.menuBar());
  ClearParams();
  RegisterParam("Help", "Displays this help dialog", [](std::string_view, std::size_t) {});
  RegisterParam("Exit", "Exits program", [](std::string_view, std::size_t) {});
  // Switching the language must leave the listed parameter names as they were registered.
  const auto& languages = Dictionary->AvailableLanguages();
  const auto czech = std::find(languages.begin(), languages.end(), "Czech");
  ASSERT_NE(czech, languages.end());
  Dictionary->SetLanguageIndex(static_cast<int>(czech - languages.begin()));
  test::ScriptedDialog dialog({}, "OK");
  f.Help1->findChild<QAction*>(QStringLiteral("Parameters1"))->trigger();
  ASSERT_EQ(dialog.Shown().size(), 1u);
  const std::string shown = dialog.Shown()[0];
  for (const char* name : {"-Help\t", "-Exit\t"})
    EXPECT_NE(shown.find(name), std::string::npos) << shown;
  // Names are listed in registration order, so "-Help" comes first.
  EXPECT_EQ(AcceptedParamsText().substr(0, 6), "-Help\t");
  ClearParams();
}

TEST(CommonMenu, EmptyMenusGetNoLeadingSeparator) {
  MenuFixture f;
  f.menu.AddCommonMenuItems(f.form.menuBar());
  EXPECT_EQ(Items(f.File1), (std::vector<std::string>{"Exit1"}));
  EXPECT_EQ(Items(f.Help1).front(), "WebHomepage1");
}

TEST(CommonMenu, WebHomepageOpensTheProjectsAddress) {
  MenuFixture f;
  f.menu.AddCommonMenuItems(f.form.menuBar());
  std::vector<QUrl> opened;
  const TShellOpener previous = SetShellOpener([&opened](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  // The recording opener is in place only around the trigger, so no browser is started.
  f.Help1->findChild<QAction*>(QStringLiteral("WebHomepage1"))->trigger();
  SetShellOpener(previous);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString().toStdString(), ProjectInfo(piWeb));
}

// The shortcut options act on the machine: off removes the Start-menu entry, on writes it again.
TEST(CommonMenu, StartMenuOptionCreatesAndRemovesTheShortcut) {
  TempDir home;
  // XDG_DATA_HOME is saved and set by hand and restored at the end; the shortcut is written below
  // it.
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", (home.dir() + "data").c_str(), 1);
  const std::string shortcut = home.dir() + "data/applications/Parlovex.desktop";
  TGlobalOptions& options = GlobalOptions();
  TCommonMenu menu;
  options.SetOn(goStartMenuIcon, true);
  // GlobalOptionChanged acts on the option's current state: on creates the shortcut under the data
  // folder, and off deletes it again.
  menu.GlobalOptionChanged(goStartMenuIcon);
  EXPECT_TRUE(std::filesystem::exists(shortcut));
  options.SetOn(goStartMenuIcon, false);
  menu.GlobalOptionChanged(goStartMenuIcon);
  EXPECT_FALSE(std::filesystem::exists(shortcut));
  if (old) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace parlovex
