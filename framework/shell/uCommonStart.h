// The start-up and shutdown every program of the framework wraps around its main window:
//
//   QApplication app(argc, argv);
//   if (!InitializeCommon(argc, argv)) return 1;      // another instance took the command line
//   auto window = std::make_unique<TfMain>();
//   CommonMainFormCreated(window.get());
//   QApplication::exec();
//   FinalizeCommon(std::move(window));
#pragma once

#include <memory>

class QMainWindow;

namespace parlovex {

// Everything that must exist before the main window: the single-instance check (false: another
// instance runs and has been handed the command line; nothing was created), the log, the
// settings with the global options and statistics, the dictionary, the message dialog, the
// splash window and the automatic update check (in the background).
bool InitializeCommon(int argc, char** argv);

// Everything that needs the main window: the parameters "Help", "Minimized" and "Exit", the
// command line, the common menu items and their icons, the shortcut states, the translation,
// the first-run actions; then the window is shown (minimised when asked).
void CommonMainFormCreated(QMainWindow* form);

// The shutdown after the message loop: settings written, the window, dictionary, settings and
// log freed in this order.
// True when this start found no settings file: the program's first start for this user.
bool IsFirstStart();

void FinalizeCommon(std::unique_ptr<QMainWindow> form);

}  // namespace parlovex
