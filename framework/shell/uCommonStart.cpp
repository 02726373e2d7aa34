// The start-up sequence and the shutdown order.
#include "framework/shell/uCommonStart.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QTimer>
#include <cstdio>
#include <string>

#include "framework/core/uFileOperations.h"
#include "framework/core/uFileReport.h"
#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/core/uParamTable.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/dialogs/uMsgDlg.h"
#include "framework/dialogs/uSound.h"
#include "framework/platform/uFileSystem.h"
#include "framework/settings/uDIniFile.h"
#include "framework/settings/uDictionary.h"
#include "framework/settings/uGlobalOptions.h"
#include "framework/settings/uParams.h"
#include "framework/settings/uStartup.h"
#include "framework/shell/uCommon.h"
#include "framework/shell/uMenus.h"
#include "framework/shell/uMultiIns.h"
#include "framework/shell/uSplash.h"
#include "framework/shell/uWebUpdate.h"

namespace parlovex {

namespace {

struct TCommonState {
  std::string CommandLine;
  TRWHandle CommonHandle = 0;
  TRWHandle SoundsHandle = 0;
  bool FirstRun = false;
  // The first start's Global Options dialog while it is open, and whether -Exit came meanwhile.
  bool InFirstStartDialog = false;
  bool FormShown = false;
  bool ExitRequested = false;
};

TCommonState& State() {
  static TCommonState state;
  return state;
}

// -Exit: closes the window, or, before it is shown, has it closed as soon as it is. The first
// start's dialog is closed as if cancelled, once it is open.
void ExitWhenShown(QMainWindow* form) {
  TCommonState& state = State();
  if (state.FormShown) {
    // A splash window still fading out would keep the program running.
    HideSplashScreen(true);
    form->close();
    return;
  }
  state.ExitRequested = true;
  if (!state.InFirstStartDialog) return;
  if (QWidget* dialog = QApplication::activeModalWidget()) {
    dialog->close();
  } else {
    QTimer::singleShot(50, form, [form] { ExitWhenShown(form); });
  }
}

}  // namespace

bool InitializeCommon(int argc, char** argv) {
  TCommonState& state = State();
  state.CommandLine = ProcessCommandLine(argc, argv);
  SetFileReport(&MessageFileReport());
  InitAppFolders();
  if (!InitInstance(state.CommandLine)) return false;
  // The settings file, not its folder, tells a first start: the command-line program may have
  // made the folder (for its log) without ever setting up the window.
  state.FirstRun = !FileExists(MainIniFileName());
  StartMainLog();  // registers "Log", the first parameter
  StartMainIni();
  state.CommonHandle =
      MainIni->RegisterRW("RWCommon", [](bool save) { CommonMenu().RWCommon(save); });
  state.SoundsHandle = MainIni->RegisterRW("RWSounds", [](bool save) { RWSounds(*MainIni, save); });
  Dictionary = std::make_unique<TDictionary>();
  InstallMessageDialog();
  ApplyGlobalWindowLook();
  TGlobalOptions& options = GlobalOptions();
  if (options.IsOn(goShowSplashScreenWhenApplicationStarts) &&
      state.CommandLine.find("-Minimized") == std::string::npos) {
    ShowSplashScreen(true);
  }
  // The check runs in the background and shows its answer when it arrives: a slow or missing
  // network never holds up the start.
  if (AutomaticUpdateCheckDue(NowDateTime())) {
    CheckForUpdate(false);
    options.LastUpdate = NowDateTime();
  }
  return true;
}

void CommonMainFormCreated(QMainWindow* form) {
  TCommonState& state = State();
  CommonMenu().Owner = form;
  SetInstanceWindow(form);
  // Started from a terminal, the user looks there first: the list goes to the standard output
  // as well.
  RegisterParam("Help", "Displays this help dialog", [](std::string_view, std::size_t) {
    const std::string text = ParamsHelpText();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    ShowParamsHelp();
  });
  RegisterParam("Minimized", "Minimizes application", [form](std::string_view, std::size_t) {
    form->setWindowState(form->windowState() | Qt::WindowMinimized);
  });
  // Closing the window is the normal shutdown (it asks to stop a running run and saves); queued
  // so that it also works before the message loop has started. Before the window is shown
  // (the first start's dialog may be open: it is closed as if cancelled) the window closes as
  // soon as it is.
  RegisterParam("Exit", "Exits program", [form](std::string_view, std::size_t) {
    QMetaObject::invokeMethod(
        form, [form] { ExitWhenShown(form); }, Qt::QueuedConnection);
  });
  ReadCommandLine(state.CommandLine);

  CommonMenu().AddCommonMenuItems(form->menuBar());
  OwnerDrawMenu(form->menuBar());

  if (state.FirstRun) ManageShortcut(spStartMenu, saCreate);
  // What the machine holds decides these four, not what the settings file says.
  TGlobalOptions& options = GlobalOptions();
  options.SetOn(goStartMenuIcon, ManageShortcut(spStartMenu, saTest));
  options.SetOn(goDesktopIcon, ManageShortcut(spDesktop, saTest));
  options.SetOn(goQuickLaunchIcon, ManageShortcut(spQuickLaunch, saTest));
  options.SetOn(goRunAfterStartUp, RunAtLogonExists());

  TranslateForm(form);
  // An -Exit that came already leaves the first start's dialog out.
  if (state.FirstRun && !state.ExitRequested) {
    state.InFirstStartDialog = true;
    CommonMenu().ShowGlobalOptions();
    state.InFirstStartDialog = false;
  }
  HideSplashScreen(false);
  if (form->windowState() & Qt::WindowMinimized) {
    form->showMinimized();
  } else {
    form->show();
  }
  state.FormShown = true;
  if (state.ExitRequested) {
    state.ExitRequested = false;
    QMetaObject::invokeMethod(
        form, [form] { ExitWhenShown(form); }, Qt::QueuedConnection);
  }
}

bool IsFirstStart() {
  return State().FirstRun;
}

void FinalizeCommon(std::unique_ptr<QMainWindow> form) {
  TCommonState& state = State();
  state.FormShown = false;
  if (MainIni) {
    MainIni->UnregisterRW(state.CommonHandle);
    state.CommonHandle = 0;
    MainIni->UnregisterRW(state.SoundsHandle);
    state.SoundsHandle = 0;
    if (Dictionary) Dictionary->UnregisterLanguage();
  }
  HideSplashScreen(true);
  CommonMenu() = TCommonMenu{};
  form.reset();
  SetMessageDialogHandler({});
  Dictionary.reset();
  StopMainIni();
  FinalizeInstance();
  ClearParams();
  StopMainLog();
}

}  // namespace parlovex
