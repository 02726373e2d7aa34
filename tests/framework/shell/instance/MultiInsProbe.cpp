// A tiny program for the single-instance tests: the first start prints "first" and then every
// "-Say=<text>" it is given (by its own command line or handed over) as "got <text>"; "-Exit"
// ends it. A later start ends with exit code 1.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/settings/uParams.h"
#include "framework/shell/uMultiIns.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::string line = parlovex::ProcessCommandLine(argc, argv);
  if (!parlovex::InitInstance(line)) return 1;
  std::printf("first\n");
  std::fflush(stdout);
  QWidget window;
  window.show();
  parlovex::SetInstanceWindow(&window);
  parlovex::RegisterParam("Say", "", [](std::string_view value, std::size_t) {
    std::printf("got %.*s\n", static_cast<int>(value.size()), value.data());
    std::fflush(stdout);
  });
  parlovex::RegisterParam("Exit", "", [](std::string_view, std::size_t) { QApplication::quit(); });
  parlovex::ReadCommandLine(line);
  const int result = QApplication::exec();
  parlovex::FinalizeInstance();
  parlovex::ClearParams();
  return result;
}
