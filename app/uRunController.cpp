// Running a run on a worker thread for the window.
#include "app/uRunController.h"

#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

#include "framework/dialogs/uMsgDlg.h"
#include "framework/widgets/uQtText.h"
#include "history/runs/uRunSummary.h"

namespace parlovex {

namespace {

// The shortest time between two hand-overs: about twenty a second look continuous, and a run
// that reports faster costs the window's thread no more.
constexpr int kHandOverMs = 50;

}  // namespace

// The timer has this as its parent, so Qt deletes it with the controller. Being single shot, each
// start gives exactly one deferred HandOver.
TRunController::TRunController(QObject* parent)
    : QObject(parent), FHandOverTimer(new QTimer(this)) {
  FHandOverTimer->setSingleShot(true);
  connect(FHandOverTimer, &QTimer::timeout, this, &TRunController::HandOver);
}

// The flag is set before joining so that a run still going sees the stop request, and the join
// does not wait for a run to finish on its own.
TRunController::~TRunController() {
  if (FThread.joinable()) {
    FStopRequested = true;
    FThread.join();
  }
}

// Clearing under FKeptLock pairs with the check in KeepProgress. A state kept before the request
// is dropped here, and any KeepProgress that takes the lock later sees the flag and keeps nothing.
void TRunController::RequestStop() {
  FStopRequested = true;
  const std::lock_guard<std::mutex> lock(FKeptLock);
  FKeptProgress.reset();
}

void TRunController::Keep(std::variant<TRunMessage, std::string> Item) {
  bool ask = false;
  {
    const std::lock_guard<std::mutex> lock(FKeptLock);
    FKept.push_back(std::move(Item));
    // Only the first item after a hand-over posts a request. Later items are only appended until
    // HandOver clears FHandOverAsked, so a burst of thousands of messages queues one call.
    ask = !std::exchange(FHandOverAsked, true);
  }
  AskForHandOver(ask);
}

void TRunController::KeepProgress(const TProgressState& State) {
  bool ask = false;
  {
    const std::lock_guard<std::mutex> lock(FKeptLock);
    // After a stop request the window says it is stopping; the run's last steps would hide that.
    if (FStopRequested.load(std::memory_order_relaxed)) return;
    FKeptProgress = State;
    ask = !std::exchange(FHandOverAsked, true);
  }
  AskForHandOver(ask);
}

void TRunController::AskForHandOver(bool Ask) {
  // The queued connection runs HandOverSoon on the thread the controller lives on, whichever
  // thread calls this.
  if (Ask) QMetaObject::invokeMethod(this, &TRunController::HandOverSoon, Qt::QueuedConnection);
}

void TRunController::HandOverSoon() {
  // Before the first hand-over the clock is invalid and counts as a full interval, so the first
  // batch goes at once. If the last hand-over was 20 ms ago, the timer is set for 30 ms; if it was
  // 60 ms ago, the hand-over happens now. The max keeps the delay at least 1 ms.
  const qint64 since = FSinceHandOver.isValid() ? FSinceHandOver.elapsed() : kHandOverMs;
  if (since >= kHandOverMs && !FHandingOver) {
    HandOver();
  } else if (!FHandOverTimer->isActive()) {
    FHandOverTimer->start(static_cast<int>(std::max<qint64>(kHandOverMs - since, 1)));
  }
}

void TRunController::HandOver() {
  // Reached when a slot emitted below runs the event loop. The nested call waits a full interval,
  // so newer items never appear between older ones of the same batch.
  if (FHandingOver) {
    if (!FHandOverTimer->isActive()) FHandOverTimer->start(kHandOverMs);
    return;
  }
  // This hand-over covers whatever the pending timer was for.
  FHandOverTimer->stop();
  std::vector<std::variant<TRunMessage, std::string>> items;
  std::optional<TProgressState> progress;
  {
    const std::lock_guard<std::mutex> lock(FKeptLock);
    items.swap(FKept);
    progress = std::exchange(FKeptProgress, std::nullopt);
    // Cleared under the lock, so the next item kept after the swap posts a new request.
    FHandOverAsked = false;
  }
  // The clock restarts even when nothing was kept, which still spaces the next hand-over.
  FSinceHandOver.start();
  if (items.empty() && !progress) return;
  FHandingOver = true;
  if (!items.empty()) {
    emit BatchStarted();
    for (const auto& item : items) {
      if (const auto* message = std::get_if<TRunMessage>(&item)) {
        emit Message(message->Time, message->Level, message->Line);
        emit Reported(*message);
      } else {
        emit Planned(std::get<std::string>(item));
      }
    }
    emit BatchEnded();
  }
  if (progress) {
    // The phase is remembered for the context a question shows.
    FPhase = progress->Phase;
    emit Progress(progress->Phase, progress->Done, progress->Total);
  }
  FHandingOver = false;
}

bool TRunController::Start(const TRunRequest& Request) {
  // The kind is captured by value because the function runs on the worker thread, after Request
  // may be gone.
  return Start(Request, [kind = Request.Kind](const TRunContext& context) {
    return RunOfKind(kind, context);
  });
}

bool TRunController::Start(const TRunRequest& Request, TRunFunction Run) {
  // FRunning is cleared only in the queued finish below, so a second Start is refused until
  // Finished has been emitted.
  if (FRunning) return false;
  FStopRequested = false;
  FRunning = true;
  FActivity = Translated(Request.JournalCommand.empty() ? RunCommandName(Request.Kind)
                                                        : Request.JournalCommand);
  FActivity.remove(QLatin1Char('&'));
  // Reset so that a question asked before any progress shows only the activity.
  FPhase.reset();
  TRunContext context = Request.Context();
  // The run reads the controller's atomic flag through this pointer; the destructor joins the
  // thread before the flag goes away.
  context.StopRequested = &FStopRequested;
  // What the run reports is kept for the window's thread, which takes it in batches.
  context.Messages = [this](const TRunMessage& message) { Keep(message); };
  context.Progress = [this](TRunPhase phase, std::uint64_t done, std::uint64_t total) {
    KeepProgress({phase, done, total});
  };
  context.Planned = [this](const TPlannedWrite& write) { Keep(PlannedWriteLine(write)); };
  // A question waits on the run's thread until the window's thread has shown it.
  context.Questions = [this](std::size_t index) {
    // The answer defaults to the question's own index when no handler is installed.
    std::size_t shown = index;
    QMetaObject::invokeMethod(
        this,
        [this, &shown, index] {
          // The call blocks the run's thread until the lambda has run, which makes capturing shown
          // by reference valid. HandOver first puts every earlier message before the question.
          HandOver();
          QString context = FActivity;
          if (FPhase) context += QStringLiteral(", ") + Translated(RunPhaseName(*FPhase)).toLower();
          SetQuestionContext(index, context);
          // Setting an empty handler returns the current one, which is put back at once; this only
          // reads the installed handler.
          TMessageDialogHandler handler = SetMessageDialogHandler({});
          SetMessageDialogHandler(handler);
          if (handler) shown = handler(index);
          emit Asked(MessageAt(index).MsgType);
        },
        Qt::BlockingQueuedConnection);
    return shown;
  };
  FThread = std::thread([this, run = std::move(Run), context = std::move(context)] {
    TRunResult result;
    QString failure;
    // Every exception is caught here, because one leaving a thread's function would end the
    // program.
    try {
      result = run(context);
    } catch (const std::exception& e) {
      LogException(e);
      failure = QString::fromUtf8(e.what());
    } catch (...) {
      failure = QStringLiteral("Unknown error");
    }
    // Queued to the window's thread, which joins the worker there; the worker has only to return
    // after this call. HandOver flushes what is left before Finished.
    QMetaObject::invokeMethod(
        this,
        [this, result = std::move(result), failure] {
          if (FThread.joinable()) FThread.join();
          // Everything the run reported comes before its end.
          HandOver();
          FRunning = false;
          emit Finished(result, failure);
        },
        Qt::QueuedConnection);
  });
  return true;
}

}  // namespace parlovex
