// The common menu every program of the framework gets (Exit, Language, Global Options, Sounds,
// the settings and log files, logging level, home pages, messages, parameters, update check and
// About) and what a change of a global option means on the machine.
#pragma once

#include <cstddef>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace parlovex {

class TDIniFile;

class TCommonMenu {
 public:
  // "Check For Update..." (disabled while a check runs) and the "Logging Level" submenu, once
  // AddCommonMenuItems has made them.
  QAction* CheckForUpdate1 = nullptr;
  QMenu* LoggingLevel1 = nullptr;

  // Registered with the settings object at start-up: loads or saves the global options, the
  // older keys, the statistics and "LastUpdate".
  void RWCommon(bool save);

  // Adds the common items under the top-level menus named "File1", "Options1" and "Help1".
  void AddCommonMenuItems(QMenuBar* menu);

  // Carries out a change of the option (a TGlobalOption) that the options dialog applied.
  void GlobalOptionChanged(std::size_t option);

  // The Global Options dialog over the nine options.
  void ShowGlobalOptions();

  // The window the common commands' dialogs belong to (the main window).
  QWidget* Owner = nullptr;

 private:
  void CheckForUpdateClick();
  void UpdateLoggingLevelItems();
};

// The process's common menu.
TCommonMenu& CommonMenu();

// The parameters the program accepts, one a line: "-Name", a tab, the description in the
// current language ("-Exit\tExits program"); and "View Parameters...", which shows them with the
// names as typed, whatever the language.
std::string AcceptedParamsText();
void ShowAcceptedParams();

// Puts the global options' window look (WindowBackgroundTexture, WindowBackgroundColor) into
// effect for every framework window.
void ApplyGlobalWindowLook();

}  // namespace parlovex
