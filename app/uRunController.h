// The window side of a run: starts it on a worker thread, hands what it reports over to the
// window's thread as signals, and stops it on request.
//
// Threading contract: the controller lives on the window's thread and is used only there; its
// signals are emitted there, in the order the run reported (every message before Finished). A
// question of the run is shown there by the message dialog handler installed on that thread
// while the run's thread waits for the answer.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "framework/core/uMsg.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunProgress.h"
#include "history/runs/uRunRequest.h"
#include "history/runs/uRuns.h"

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
  // Asks the running run to stop between rows or files.
  void RequestStop() { FStopRequested = true; }

 signals:
  void Message(TDateTime Time, TMessageLevel Level, const std::string& Line);
  // The same message whole: its catalogue id, text and arguments besides the line (right after
  // Message).
  void Reported(const TRunMessage& Message);
  void Progress(TRunPhase Phase, std::uint64_t Done, std::uint64_t Total);
  // A preview's planned write, as the command line's --dry-run lists it.
  void Planned(const std::string& Line);
  // A question of the run was shown and answered (its level: errors count among the run's).
  void Asked(TMessageLevel Level);
  // The run has ended, its thread is gone. Failure: the text of the exception that ended it
  // (Result is then empty), "" when it returned.
  void Finished(const TRunResult& Result, const QString& Failure);

 private:
  std::thread FThread;
  std::atomic<bool> FStopRequested{false};
  // What a question of the run says it happened during: the run's name and its phase (used on
  // the window's thread only).
  QString FActivity;
  std::optional<TRunPhase> FPhase;
  bool FRunning = false;
};

}  // namespace parlovex
