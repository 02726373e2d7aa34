// The start-up sequence and the shutdown order.
#include "framework/shell/uCommonStart.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <string>

#include "framework/core/uDIniFile.h"
#include "framework/core/uDictionary.h"
#include "framework/core/uFileReport.h"
#include "framework/core/uFiles.h"
#include "framework/core/uGlobalOptions.h"
#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/core/uParamTable.h"
#include "framework/core/uParams.h"
#include "framework/core/uStartup.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/dialogs/uMsgDlg.h"
#include "framework/dialogs/uSound.h"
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
};

TCommonState& State() {
  static TCommonState state;
  return state;
}

}  // namespace

bool InitializeCommon(int argc, char** argv) {
  TCommonState& state = State();
  state.CommandLine = ProcessCommandLine(argc, argv);
  SetFileReport(&MessageFileReport());
  InitAppFolders();
  if (!InitInstance(state.CommandLine)) return false;
  state.FirstRun = !AppDataDirExisted();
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
  if (options.UpdateCheckDue(NowDateTime())) {
    CheckForUpdate(false);
    options.LastUpdate = NowDateTime();
  }
  return true;
}

void CommonMainFormCreated(QMainWindow* form) {
  TCommonState& state = State();
  CommonMenu().Owner = form;
  SetInstanceWindow(form);
  RegisterParam("Help", "Displays this help dialog",
                [](std::string_view, std::size_t) { ShowParamsHelp(); });
  RegisterParam("Minimized", "Minimizes application", [form](std::string_view, std::size_t) {
    form->setWindowState(form->windowState() | Qt::WindowMinimized);
  });
  // Closing the window is the normal shutdown (it asks to stop a running run and saves); queued
  // so that it also works before the message loop has started.
  RegisterParam("Exit", "Exits program", [form](std::string_view, std::size_t) {
    QMetaObject::invokeMethod(form, &QWidget::close, Qt::QueuedConnection);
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
  if (state.FirstRun) CommonMenu().ShowGlobalOptions();
  HideSplashScreen(false);
  if (form->windowState() & Qt::WindowMinimized) {
    form->showMinimized();
  } else {
    form->show();
  }
}

void FinalizeCommon(std::unique_ptr<QMainWindow> form) {
  TCommonState& state = State();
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
