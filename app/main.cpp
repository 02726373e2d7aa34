// parlovex: the window program. The framework's start-up and shutdown around the main window.
#include <QApplication>
#include <QTimer>
#include <memory>

#include "app/uMain.h"
#include "framework/platform/uSystem.h"
#include "framework/shell/uCommonStart.h"

int main(int argc, char** argv) {
  using namespace parlovex;
  // Before Qt starts its threads: the runs' worker thread then fills the advised heap.
  ShareHeapWithAllThreads();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Parlovex"));
  if (!InitializeCommon(argc, argv)) return 1;
  auto window = std::make_unique<TfMain>();
  CommonMainFormCreated(window.get());
  // Once the window shows: a newcomer whose histories are not where the messengers kept them
  // is offered the search.
  if (IsFirstStart())
    QTimer::singleShot(0, window.get(), [w = window.get()] { w->OfferFindHistories(); });
  const int status = QApplication::exec();
  FinalizeCommon(std::move(window));
  return status;
}
