// Running a run on a worker thread for the window.
#include "app/uRunController.h"

#include <exception>
#include <utility>

#include "framework/dialogs/uMsgDlg.h"
#include "framework/widgets/uQtText.h"
#include "history/runs/uRunSummary.h"

namespace parlovex {

TRunController::TRunController(QObject* parent) : QObject(parent) {}

TRunController::~TRunController() {
  if (FThread.joinable()) {
    FStopRequested = true;
    FThread.join();
  }
}

bool TRunController::Start(const TRunRequest& Request) {
  return Start(Request, [kind = Request.Kind](const TRunContext& context) {
    return RunOfKind(kind, context);
  });
}

bool TRunController::Start(const TRunRequest& Request, TRunFunction Run) {
  if (FRunning) return false;
  FStopRequested = false;
  FRunning = true;
  FActivity = Translated(Request.JournalCommand.empty() ? RunCommandName(Request.Kind)
                                                        : Request.JournalCommand);
  FActivity.remove(QLatin1Char('&'));
  FPhase.reset();
  TRunContext context = Request.Context();
  context.StopRequested = &FStopRequested;
  // Everything the run reports reaches the window's thread through the event queue, in order.
  context.Messages = [this](const TRunMessage& message) {
    QMetaObject::invokeMethod(
        this,
        [this, message] {
          emit Message(message.Time, message.Level, message.Line);
          emit Reported(message);
        },
        Qt::QueuedConnection);
  };
  context.Progress = [this](TRunPhase phase, std::uint64_t done, std::uint64_t total) {
    QMetaObject::invokeMethod(
        this,
        [this, phase, done, total] {
          FPhase = phase;
          emit Progress(phase, done, total);
        },
        Qt::QueuedConnection);
  };
  context.Planned = [this](const TPlannedWrite& write) {
    QMetaObject::invokeMethod(
        this, [this, line = PlannedWriteLine(write)] { emit Planned(line); }, Qt::QueuedConnection);
  };
  // A question waits on the run's thread until the window's thread has shown it.
  context.Questions = [this](std::size_t index) {
    std::size_t shown = index;
    QMetaObject::invokeMethod(
        this,
        [this, &shown, index] {
          QString context = FActivity;
          if (FPhase) context += QStringLiteral(", ") + Translated(RunPhaseName(*FPhase)).toLower();
          SetQuestionContext(index, context);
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
    try {
      result = run(context);
    } catch (const std::exception& e) {
      LogException(e);
      failure = QString::fromUtf8(e.what());
    } catch (...) {
      failure = QStringLiteral("Unknown error");
    }
    QMetaObject::invokeMethod(
        this,
        [this, result = std::move(result), failure] {
          if (FThread.joinable()) FThread.join();
          FRunning = false;
          emit Finished(result, failure);
        },
        Qt::QueuedConnection);
  });
  return true;
}

}  // namespace parlovex
