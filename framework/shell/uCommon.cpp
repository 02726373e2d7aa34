// The common menu items and the effects of the global options.
#include "framework/shell/uCommon.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "framework/core/uFileOperations.h"
#include "framework/core/uLog.h"
#include "framework/core/uLogger.h"
#include "framework/core/uMsg.h"
#include "framework/core/uParamTable.h"
#include "framework/core/uProjectInfo.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/dialogs/uSounds.h"
#include "framework/dialogs/ufOptions.h"
#include "framework/platform/uFileSystem.h"
#include "framework/settings/uDIniFile.h"
#include "framework/settings/uDictionary.h"
#include "framework/settings/uGlobalOptions.h"
#include "framework/settings/uParams.h"
#include "framework/settings/uStartup.h"
#include "framework/shell/uAbout.h"
#include "framework/shell/uShellExecute.h"
#include "framework/shell/uSplash.h"
#include "framework/shell/uWebUpdate.h"
#include "framework/widgets/uDForm.h"
#include "framework/widgets/uQtText.h"

namespace parlovex {

namespace {

// The top-level menu of that name; the last of equal names wins.
QMenu* TopMenu(QMenuBar* bar, QStringView name) {
  // Null when no top-level menu has that object name; the caller then leaves out that whole group
  // of items.
  QMenu* found = nullptr;
  for (QAction* action : bar->actions()) {
    if (QMenu* menu = action->menu(); menu && menu->objectName() == name) found = menu;
  }
  return found;
}

template <class Handler>
QAction* AddItem(QMenu* menu, const char* name, const char* caption, Handler handler) {
  // The object name lets tests and translation find the item; the menu is the connection's
  // context, so the handler is dropped when the menu is destroyed.
  QAction* action = menu->addAction(QString::fromUtf8(caption));
  action->setObjectName(QString::fromUtf8(name));
  QObject::connect(action, &QAction::triggered, menu, handler);
  return action;
}

QMenu* AddSubmenu(QMenu* menu, const char* name, const char* caption) {
  QMenu* submenu = menu->addMenu(QString::fromUtf8(caption));
  submenu->setObjectName(QString::fromUtf8(name));
  // Both the submenu and its entry in the parent menu get the name, so either can be looked up by
  // it.
  submenu->menuAction()->setObjectName(QString::fromUtf8(name));
  return submenu;
}

// The level name without spaces, plus "21"; a name such as "Very Detailed" gives "VeryDetailed21".
std::string LevelItemName(TMessageLevel level) {
  std::string name;
  for (char c : MessageLevelName(level)) {
    if (c != ' ') name += c;
  }
  return name + "21";
}

// A colour as the settings file holds it: system colours are 0xFF000000 plus the index of the
// desktop's colour, others 0x00BBGGRR. The button face (the default) is the invalid colour,
// which the framework's windows draw in the palette's button colour.
QColor ColorOfOption(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  if ((bits & 0xFF000000u) == 0xFF000000u) {
    const QPalette palette = QApplication::palette();
    switch (bits & 0xFFu) {
      case 5:  // window
        return palette.color(QPalette::Base);
      case 8:  // window text
        return palette.color(QPalette::Text);
      case 13:  // highlight
        return palette.color(QPalette::Highlight);
      default:  // button face and everything else a window may be painted with
        return QColor();
    }
  }
  // The low byte is red, the next green and the third blue: 0x00336699 gives red 0x99, green 0x66,
  // blue 0x33.
  return QColor(static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
                static_cast<int>((bits >> 16) & 0xFFu));
}

std::string FolderOf(const std::string& fileName) {
  const auto slash = fileName.rfind('/');
  // The trailing slash is kept, so "a/b/log.txt" gives "a/b/"; a name without any slash gives an
  // empty string.
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

}  // namespace

std::string AcceptedParamsText() {
  std::string list;
  for (const TParamRow& row : ParamRows())
    list += "-" + row.Name + "\t" + Translated(row.Description).toStdString() + "\n";
  // Drops the newline after the last row; with no parameters registered the text is empty.
  if (!list.empty()) list.pop_back();
  return list;
}

void ShowAcceptedParams() {
  // The names go in as a parameter of the message: no language may change what is typed.
  const std::array<std::string, 1> params{AcceptedParamsText()};
  MessageDialogButtons("The program accepts these parameters on its command line:\n%1", params,
                       {mbOK}, mlInformation);
}

TCommonMenu& CommonMenu() {
  static TCommonMenu menu;
  return menu;
}

void ApplyGlobalWindowLook() {
  const TGlobalOptions& options = GlobalOptions();
  SetFormLook(options.IsOn(goWindowBackgroundTexture),
              ColorOfOption(options.Number(goWindowBackgroundColor)));
}

void TCommonMenu::RWCommon(bool save) {
  // Does nothing until the settings object exists.
  if (MainIni) GlobalOptions().RWCommon(*MainIni, save);
}

void TCommonMenu::AddCommonMenuItems(QMenuBar* menu) {
  QMenu* file = TopMenu(menu, u"File1");
  QMenu* options = TopMenu(menu, u"Options1");
  QMenu* help = TopMenu(menu, u"Help1");
  if (file) {
    // A separator only when the menu already holds items, so an empty menu does not start with
    // one.
    if (!file->actions().isEmpty()) file->addSeparator();
    QAction* exit = AddItem(file, "Exit1", "Exit", [this] {
      // Closing the owner goes through its normal close handling; without an owner, every
      // top-level window is closed.
      if (Owner) {
        Owner->close();
      } else {
        QApplication::closeAllWindows();
      }
    });
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  }
  if (options) {
    // The language items come first, only when a dictionary exists, and the separator is added
    // only if something precedes the common items.
    if (Dictionary) CreateLanguageMenu(*Dictionary, options);
    if (!options->actions().isEmpty()) options->addSeparator();
    AddItem(options, "GlobalOptions1", "Global Options...", [this] { ShowGlobalOptions(); });
    AddItem(options, "Sounds1", "Sounds...", [this] { ShowSoundsDialog(Owner); });
    AddItem(options, "ViewIniFile1", "View Options File", [] {
      // Show what the program holds now, not what it last wrote.
      if (MainIni) MainIni->RW(true);
      ShellExecute(MainIniFileName());
    });
    QMenu* log = AddSubmenu(options, "Log1", "Log");
    AddItem(log, "ViewLogFile1", "View Log File",
            [] { ShellExecute(MainLog ? MainLog->FileName() : MainLogFileName()); });
    AddItem(log, "ViewAllLogFiles1", "View All Log Files",
            [] { ShellExecute(FolderOf(MainLogFileName())); });
    LoggingLevel1 = AddSubmenu(log, "LoggingLevel1", "Logging Level");
    auto* group = new QActionGroup(LoggingLevel1);  // owned by the submenu
    for (int i = 0; i < kMessageLevelCount; ++i) {
      const auto level = static_cast<TMessageLevel>(i);
      // Item i carries i as its data, which UpdateLoggingLevelItems matches against the log's
      // level; the action group keeps at most one item checked.
      QAction* item = AddItem(LoggingLevel1, LevelItemName(level).c_str(),
                              MessageLevelName(level).c_str(), [this, level] {
                                if (MainLog) MainLog->SetLoggingLevel(level);
                                UpdateLoggingLevelItems();
                              });
      item->setCheckable(true);
      item->setData(i);
      group->addAction(item);
    }
    // Refreshed each time the submenu opens, because the level may have changed since the last
    // check marks were set.
    QObject::connect(LoggingLevel1, &QMenu::aboutToShow, LoggingLevel1,
                     [this] { UpdateLoggingLevelItems(); });
    UpdateLoggingLevelItems();
  }
  if (help) {
    if (!help->actions().isEmpty()) help->addSeparator();
    AddItem(help, "WebHomepage1", "Web Homepage", [] { ShellExecute(ProjectInfo(piWeb)); });
    // The local home page item is added only if the file exists when the menu is built.
    const std::string localHomepage = ExeDir() + "ReadMe/index.html";
    if (FileExists(localHomepage)) {
      AddItem(help, "LocalHomepage1", "Local Homepage",
              [localHomepage] { ShellExecute(localHomepage); });
    }
    AddItem(help, "Messages1", "View Messages...", [] { ShowMessages(); });
    AddItem(help, "Parameters1", "View Parameters...", [] { ShowAcceptedParams(); });
    help->addSeparator();
    CheckForUpdate1 =
        AddItem(help, "CheckForUpdate1", "Check For Update...", [this] { CheckForUpdateClick(); });
    AddItem(help, "About", "About...", [this] { ShowAbout(Owner); });
  }
}

void TCommonMenu::UpdateLoggingLevelItems() {
  if (!LoggingLevel1) return;
  // Without a log, -1 matches no item, so every level is left unchecked.
  const int current = MainLog ? static_cast<int>(MainLog->LoggingLevel()) : -1;
  for (QAction* item : LoggingLevel1->actions()) item->setChecked(item->data().toInt() == current);
}

void TCommonMenu::CheckForUpdateClick() {
  // The time is stamped when the check starts, whatever its outcome.
  GlobalOptions().LastUpdate = NowDateTime();
  QAction* item = CheckForUpdate1;
  // Disabled until the check's callback enables it again, so a second click cannot start a second
  // check; the callback captures the action, not this.
  if (item) item->setEnabled(false);
  CheckForUpdate(true, [item] {
    if (item) item->setEnabled(true);
  });
}

void TCommonMenu::GlobalOptionChanged(std::size_t option) {
  const TGlobalOptions& options = GlobalOptions();
  const auto which = static_cast<TGlobalOption>(option);
  // An index beyond the options counts as off, and its cast value matches no case below, so
  // nothing happens.
  const bool on = option < kGlobalOptionCount && options.IsOn(which);
  switch (which) {
    case goStartMenuIcon:
      // Each icon option creates or deletes its shortcut so that the machine matches the new
      // setting.
      ManageShortcut(spStartMenu, on ? saCreate : saDelete);
      break;
    case goDesktopIcon:
      ManageShortcut(spDesktop, on ? saCreate : saDelete);
      break;
    case goQuickLaunchIcon:
      ManageShortcut(spQuickLaunch, on ? saCreate : saDelete);
      break;
    case goRunAfterStartUp:
      if (on) {
        // When started at logon, the program comes up minimized.
        SetRunAtLogon("-Minimized");
      } else {
        ClearRunAtLogon();
      }
      break;
    case goShowSplashScreenWhenApplicationStarts:
      if (on) {
        // Turning the option on shows the splash screen now; turning it off hides it.
        ShowSplashScreen(false);
      } else {
        HideSplashScreen(true);
      }
      break;
    case goWindowBackgroundTexture:
    case goWindowBackgroundColor:
      ApplyGlobalWindowLook();
      break;
    case goAutomaticallyCheckForUpdate:
    case goCheckForUpdateDaysPeriod:
      break;  // used at the next start
  }
}

void TCommonMenu::ShowGlobalOptions() {
  // Linux desktops have no Quick Launch bar: that option is left out of the dialog. The options
  // are written into the settings file with the others at shutdown.
  std::vector<TSettingRow> rows;
  std::vector<std::size_t> global;  // the global option of each row shown
  std::vector<TSettingRow> all = GlobalOptions().Rows();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Skipping a row shifts every later one, so global maps each shown row back to its option: the
    // row after the skipped one stands for goQuickLaunchIcon + 1.
    if (i == goQuickLaunchIcon) continue;
    rows.push_back(std::move(all[i]));
    global.push_back(i);
  }
  // The callback receives the row index in the shown list and turns it into the option through
  // global before applying the change.
  OptionsDialog(
      "Global Options", rows, nullptr,
      [this, &global](std::size_t row) { GlobalOptionChanged(global[row]); }, Owner);
}

}  // namespace parlovex
