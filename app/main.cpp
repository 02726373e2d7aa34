// parlovex: the window program. The framework's start-up and shutdown around the main window.
#include <QApplication>
#include <memory>

#include "app/uMain.h"
#include "framework/shell/uCommonStart.h"

int main(int argc, char** argv) {
  using namespace parlovex;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Parlovex"));
  if (!InitializeCommon(argc, argv)) return 1;
  auto window = std::make_unique<TfMain>();
  CommonMainFormCreated(window.get());
  const int status = QApplication::exec();
  FinalizeCommon(std::move(window));
  return status;
}
