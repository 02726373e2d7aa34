// "Find Histories...": searches the computer for old histories on a worker thread, lists what
// it found and hands a chosen find to the window's path fields.
//
// Threading contract: the dialog lives on the window's thread; the search runs on its own
// thread and reports back through queued calls. Closing or destroying the dialog stops the
// search and waits for its thread.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "history/readers/uHistoryFinder.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace parlovex {

class TFindHistoriesDialog : public QDialog {
  Q_OBJECT
 public:
  // Use: what a chosen find fills, AsTarget for "Use as Target".
  using TUse = std::function<void(const TFoundHistory& Found, bool AsTarget)>;
  TFindHistoriesDialog(std::vector<std::string> Roots, TUse Use, QWidget* parent = nullptr);
  ~TFindHistoriesDialog() override;

  // Starts the search (once). Until then the dialog offers it: Offer is its text, and "Search"
  // starts it.
  void Start();
  void SetOffer(const QString& Offer);
  bool Searching() const { return FThread.joinable() && !FDone; }
  const std::vector<TFoundHistory>& Found() const { return FFound; }

  QTreeWidget* List = nullptr;
  QLabel* Status = nullptr;
  QProgressBar* Busy = nullptr;
  QPushButton *ButtonSearch = nullptr, *ButtonSource = nullptr, *ButtonTarget = nullptr,
              *ButtonStop = nullptr, *ButtonClose = nullptr;

 signals:
  void SearchFinished();

 protected:
  void reject() override;

 private:
  void Finish(TFindResult result);
  void UseSelected(bool asTarget);
  void UpdateButtons();
  void StopSearch();

  std::vector<std::string> FRoots;
  TUse FUse;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  bool FDone = false;
  std::vector<TFoundHistory> FFound;
  QTimer* FTicker = nullptr;
  std::mutex FLock;
  std::string FFolder;  // the folder being searched, under FLock
  std::uint64_t FFolderCount = 0;
  std::size_t FFindCount = 0;
};

// The kind of a find as the list shows it.
QString HistoryKindName(THistoryKind Kind);
// What a find holds: "2,480 messages", "36 month files, 1.2 MB", "1.5 KB".
QString HistoryContents(const TFoundHistory& Found);

}  // namespace parlovex
