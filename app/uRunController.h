// The window side of a run: starts it on a worker thread, hands what it reports over to the
// window's thread as signals, and stops it on request.
//
// Threading contract: the controller lives on the window's thread and is used only there; its
// signals are emitted there. Messages and planned writes come in the order the run reported
// them, all of them and every one before Finished; they are handed over in batches, at most
// about twenty times a second, so that a run reporting fast costs the window's thread no more
// than a user can see. Progress comes as the latest state at each hand-over (the steps between
// are left out; the last state comes before Finished). A question of the run is shown there by
// the message dialog handler installed on that thread while the run's thread waits for the
// answer; what the run reported before it is handed over first.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "framework/core/uMsg.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunProgress.h"
#include "history/runs/uRunRequest.h"
#include "history/runs/uRuns.h"

class QTimer;

namespace parlovex {

class TRunController : public QObject {
  Q_OBJECT
 public:
  explicit TRunController(QObject* parent = nullptr);
  // Asks a running run to stop and waits for its thread; what it reports after that is dropped.
  ~TRunController() override;
  TRunController(const TRunController&) = delete;
  TRunController& operator=(const TRunController&) = delete;

  // Starts the run of Request on the worker thread with the controller's stop flag; false (and
  // nothing started) while a run is going.
  bool Start(const TRunRequest& Request);
  // The same for a run that is no TRunKind (the export): Run is called on the worker thread with
  // the context Start would give RunOfKind.
  using TRunFunction = std::function<TRunResult(const TRunContext& Context)>;
  bool Start(const TRunRequest& Request, TRunFunction Run);
  // True from Start until Finished is emitted.
  bool Running() const { return FRunning; }
  // Asks the running run to stop between rows or files. Progress it reported is shown no more
  // (the window says it is stopping).
  void RequestStop();

 signals:
  void Message(TDateTime Time, TMessageLevel Level, const std::string& Line);
  // The same message whole: its catalogue id, text and arguments besides the line (right after
  // Message).
  void Reported(const TRunMessage& Message);
  void Progress(TRunPhase Phase, std::uint64_t Done, std::uint64_t Total);
  // A preview's planned write, as the command line's --dry-run lists it.
  void Planned(const std::string& Line);
  // Around the messages and planned lines of one hand-over (none without any), so that a list
  // can add them as one edit.
  void BatchStarted();
  void BatchEnded();
  // A question of the run was shown and answered (its level: errors count among the run's).
  void Asked(TMessageLevel Level);
  // The run has ended, its thread is gone. Failure: the text of the exception that ended it
  // (Result is then empty), "" when it returned.
  void Finished(const TRunResult& Result, const QString& Failure);

 private:
  // A progress state as the run reported it.
  struct TProgressState {
    TRunPhase Phase = rpReadingTable;
    std::uint64_t Done = 0;
    std::uint64_t Total = 0;
  };
  // Called on the run's thread: keeps what the run reported for the window's thread and asks for
  // a hand-over unless one is asked for already.
  void Keep(std::variant<TRunMessage, std::string> Item);
  void KeepProgress(const TProgressState& State);
  void AskForHandOver(bool Ask);
  // On the window's thread: hands over now, or when the interval since the last hand-over is up.
  void HandOverSoon();
  // On the window's thread: emits everything kept, in order, then the latest progress.
  void HandOver();

  std::thread FThread;
  std::atomic<bool> FStopRequested{false};
  // What a question of the run says it happened during: the run's name and its phase (used on
  // the window's thread only).
  QString FActivity;
  std::optional<TRunPhase> FPhase;
  bool FRunning = false;
  // What the run reported and the window's thread has not emitted yet (messages and planned
  // lines in order, the latest progress), shared with the run's thread under FKeptLock.
  std::mutex FKeptLock;
  std::vector<std::variant<TRunMessage, std::string>> FKept;
  std::optional<TProgressState> FKeptProgress;
  // A hand-over is asked for and has not happened yet: the run's thread asks for no other.
  bool FHandOverAsked = false;
  // Window's thread only: the clock of the last hand-over, the timer of a hand-over put off to
  // the end of the interval, and true while one is emitting (a slot that runs the event loop
  // then defers a nested one instead of emitting newer items amidst the older).
  QElapsedTimer FSinceHandOver;
  QTimer* FHandOverTimer = nullptr;
  bool FHandingOver = false;
};

}  // namespace parlovex
