// The window side of a run: the worker hands every message over before the result, in order and
// also when it reports faster than the window shows, and one run goes at a time.
#include "app/uRunController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "framework/core/uMsg.h"
#include "history/runs/uRunSummary.h"
#include "support/DbfWriter.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

TEST(RunControllerTest, MessagesArriveBeforeTheResultAndOneRunGoesAtATime) {
  test::TempDir dir;
  std::vector<test::IcqMessage> rows(2);
  rows[0].UserId = "555";
  rows[0].Time = "2003010110:00:00.000";
  rows[0].Text = "Hi";
  rows[1].UserId = "556";
  rows[1].Time = "2003020110:00:00.000";
  rows[1].Text = "Hello";
  TRunRequest request;
  request.Kind = rkConvertTableToXml;
  request.Source = test::WriteIcqMessageTable(dir.dir() + "Messages1.dbf", rows);
  request.Target = dir.dir() + "dst/";

  TRunController controller;
  std::vector<std::string> lines;
  std::optional<TRunResult> result;
  // The count of lines at the moment Finished arrives; after processEvents below it must still
  // equal lines.size(), which proves no Message signal was queued behind Finished.
  std::size_t linesAtEnd = 0;
  QEventLoop loop;
  QObject::connect(
      &controller, &TRunController::Message,
      [&lines](TDateTime, TMessageLevel, const std::string& line) { lines.push_back(line); });
  // Running() must already be false inside the Finished handler, so a caller may start the next
  // run from this slot; the result is copied out before the loop is quit.
  QObject::connect(&controller, &TRunController::Finished,
                   [&](const TRunResult& runResult, const QString& failure) {
                     EXPECT_TRUE(failure.isEmpty());
                     EXPECT_FALSE(controller.Running());
                     result = runResult;
                     linesAtEnd = lines.size();
                     loop.quit();
                   });
  // The first Start takes the worker; while it runs, Running() is true and any further Start is
  // refused with false rather than queued.
  ASSERT_TRUE(controller.Start(request));
  EXPECT_TRUE(controller.Running());
  // The second run waits for the window to let the first one end.
  EXPECT_FALSE(controller.Start(request));
  // A safety net only: the run ends long before.
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->AddedCount, 2u);
  EXPECT_EQ(result->WrittenFileCount, 2u);
  EXPECT_EQ(result->OwnerNumber, "1");
  // Delivers anything still queued for the window's thread; a message posted after Finished would
  // arrive here and make lines.size() larger than linesAtEnd.
  QCoreApplication::processEvents();
  EXPECT_EQ(lines.size(), linesAtEnd);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Done\r\n");
  // Only the first row's file is checked here; the expected owner folder matches the digits in the
  // table's file name.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "dst/1/555/555-0103.xml"));

  // Once it has ended, the next run starts: the same rows are there already.
  result.reset();
  lines.clear();
  ASSERT_TRUE(controller.Start(request));
  loop.exec();
  ASSERT_TRUE(result.has_value());
  // The second run reads the same rows into the same target, so both rows count as duplicates and
  // none as added.
  EXPECT_EQ(result->AddedCount, 0u);
  EXPECT_EQ(result->DuplicateCount, 2u);
}

// Runs Run through the controller and keeps what the window's thread receives.
struct ReceivedRun {
  // The messages' lines and the planned lines, as "m <line>" and "p <line>", in arrival order.
  std::vector<std::string> items;
  // Each Progress signal's phase, done and total, in the order the window's thread received them.
  std::vector<std::tuple<TRunPhase, std::uint64_t, std::uint64_t>> progress;
  // items.size() when each question was shown, and when Finished came.
  std::vector<std::size_t> itemsAtQuestion;
  std::size_t itemsAtEnd = 0;
  std::size_t progressAtEnd = 0;

  // The whole run happens inside the constructor, so a constructed object already holds everything
  // received; onProgress is called after each progress entry is recorded and gets the controller,
  // so a test can act in the middle of a run.
  explicit ReceivedRun(const TRunController::TRunFunction& run,
                       const std::function<void(TRunController&)>& onProgress = {}) {
    TRunController controller;
    QEventLoop loop;
    QObject::connect(&controller, &TRunController::Reported,
                     [this](const TRunMessage& message) { items.push_back("m " + message.Line); });
    QObject::connect(&controller, &TRunController::Planned,
                     [this](const std::string& line) { items.push_back("p " + line); });
    QObject::connect(&controller, &TRunController::Progress,
                     [&, this](TRunPhase phase, std::uint64_t done, std::uint64_t total) {
                       progress.emplace_back(phase, done, total);
                       if (onProgress) onProgress(controller);
                     });
    QObject::connect(&controller, &TRunController::Finished, [&, this] {
      itemsAtEnd = items.size();
      progressAtEnd = progress.size();
      loop.quit();
    });
    // While the run lasts, each question is answered by this handler on the window's thread: it
    // records how many items had arrived and returns the index it was given; the previous handler
    // is put back afterwards.
    const TMessageDialogHandler previous = SetMessageDialogHandler([this](std::size_t index) {
      itemsAtQuestion.push_back(items.size());
      return index;
    });
    TRunRequest request;
    request.Target = "/nonexistent/";
    EXPECT_TRUE(controller.Start(request, run));
    // A safety net only: the run ends long before.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    // Drains signals still queued after Finished, so anything arriving late lands in items and
    // progress beyond itemsAtEnd and progressAtEnd.
    QCoreApplication::processEvents();
    SetMessageDialogHandler(previous);
    ResetMessageList();
  }
};

// Builds an information-level run message whose line is the given text.
TRunMessage Line(const std::string& text) {
  TRunMessage message;
  message.Level = mlInformation;
  message.Line = text;
  return message;
}

// Every third step (i % 3 == 2) sends a planned write and the rest send messages; for example i =
// 0 and 1 give "m 0" and "m 1", and i = 2 gives "p " followed by PlannedWriteLine of the write for
// 2.
TEST(RunControllerTest, ABurstOfMessagesAndPlannedLinesArrivesWholeAndInOrder) {
  constexpr int kCount = 20000;
  auto write = [](int i) {
    TPlannedWrite planned;
    planned.FileName = "555/555-" + std::to_string(i) + ".xml";
    planned.Added = static_cast<std::uint32_t>(i);
    return planned;
  };
  std::vector<std::string> expected;
  for (int i = 0; i < kCount; ++i)
    expected.push_back(i % 3 == 2 ? "p " + PlannedWriteLine(write(i)) : "m " + std::to_string(i));
  const ReceivedRun received([&write](const TRunContext& context) {
    for (int i = 0; i < kCount; ++i) {
      if (i % 3 == 2)
        context.Planned(write(i));
      else
        context.Messages(Line(std::to_string(i)));
    }
    return TRunResult{};
  });
  // Exact equality shows that none of the 20000 items was lost and that messages and planned lines
  // never overtook one another.
  EXPECT_EQ(received.items, expected);
  EXPECT_EQ(received.itemsAtEnd, expected.size());
}

// The worker sends 200001 reading updates and 3001 writing updates; the test does not require
// every update to be shown, only that the last one arrives before the end and that the shown
// values never go back.
TEST(RunControllerTest, ProgressEndsWithTheRunsLastStateBeforeTheEnd) {
  constexpr std::uint64_t kRows = 200000, kFiles = 3000;
  const ReceivedRun received([](const TRunContext& context) {
    for (std::uint64_t done = 0; done <= kRows; ++done)
      context.Progress(rpReadingTable, done, kRows);
    context.Messages(Line("read"));
    for (std::uint64_t done = 0; done <= kFiles; ++done)
      context.Progress(rpWritingFiles, done, kFiles);
    return TRunResult{};
  });
  ASSERT_FALSE(received.progress.empty());
  EXPECT_EQ(received.progressAtEnd, received.progress.size());
  // Whatever updates are skipped, the final state of the writing phase must be the last entry.
  EXPECT_EQ(received.progress.back(), std::make_tuple(rpWritingFiles, kFiles, kFiles));
  // What is shown never goes back.
  for (std::size_t i = 1; i < received.progress.size(); ++i) {
    const auto& [phase, done, total] = received.progress[i];
    const auto& [lastPhase, lastDone, lastTotal] = received.progress[i - 1];
    // Phases are compared by their enum values, so moving on to a later phase counts as going
    // forward even when done falls back to 0.
    EXPECT_TRUE(phase > lastPhase || (phase == lastPhase && done >= lastDone)) << i;
  }
  // Progress reports never appear as items; the single message sent between the two phases is the
  // only item.
  EXPECT_EQ(received.items, std::vector<std::string>{"m read"});
}

TEST(RunControllerTest, AQuestionComesAfterEverythingReportedBeforeIt) {
  const ReceivedRun received([](const TRunContext& context) {
    // While route exists, a dialog raised on the worker is answered by the handler that
    // ReceivedRun installed on the window's thread.
    const TThreadDialogHandler route(context.Questions);
    for (int i = 0; i < 500; ++i) context.Messages(Line(std::to_string(i)));
    MessageDialogButtons("Go on?", {}, {mbYes, mbNo}, mlWarning);
    context.Messages(Line("after"));
    return TRunResult{};
  });
  ASSERT_EQ(received.itemsAtQuestion.size(), 1u);
  // The handler saw exactly 500 items, so every message sent before the question was shown first.
  EXPECT_EQ(received.itemsAtQuestion[0], 500u);
  ASSERT_EQ(received.items.size(), 501u);
  EXPECT_EQ(received.items.back(), "m after");
}

// The first progress report causes onProgress to call RequestStop; the worker waits for that flag
// and then sends ten more reports, and none of them may be shown.
TEST(RunControllerTest, NoProgressIsShownAfterStopWasPressed) {
  std::optional<std::size_t> progressAtStop;
  std::size_t seen = 0;
  const ReceivedRun received(
      [](const TRunContext& context) {
        context.Progress(rpReadingTable, 0, 10);
        // The run goes on a while before it looks at the flag, reporting as it goes.
        while (!context.StopRequested->load())
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (std::uint64_t done = 1; done <= 10; ++done) context.Progress(rpReadingTable, done, 10);
        context.Messages(Line("Run stopped by the user."));
        return TRunResult{};
      },
      [&](TRunController& controller) {
        ++seen;
        if (!progressAtStop) {
          progressAtStop = seen;
          controller.RequestStop();
        }
      });
  ASSERT_TRUE(progressAtStop.has_value());
  // Only the single report sent before the stop was recorded; the ten sent after it were dropped.
  EXPECT_EQ(received.progress.size(), 1u);
  // Messages still pass after the stop, so the run's closing line reaches the window.
  EXPECT_EQ(received.items, std::vector<std::string>{"m Run stopped by the user."});
}

}  // namespace
}  // namespace parlovex
