// The window side of a run: the worker hands every message over before the result, and one run
// goes at a time.
#include "app/uRunController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
  std::size_t linesAtEnd = 0;
  QEventLoop loop;
  QObject::connect(
      &controller, &TRunController::Message,
      [&lines](TDateTime, TMessageLevel, const std::string& line) { lines.push_back(line); });
  QObject::connect(&controller, &TRunController::Finished,
                   [&](const TRunResult& runResult, const QString& failure) {
                     EXPECT_TRUE(failure.isEmpty());
                     EXPECT_FALSE(controller.Running());
                     result = runResult;
                     linesAtEnd = lines.size();
                     loop.quit();
                   });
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
  QCoreApplication::processEvents();
  EXPECT_EQ(lines.size(), linesAtEnd);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Done\r\n");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "dst/1/555/555-0103.xml"));

  // Once it has ended, the next run starts: the same rows are there already.
  result.reset();
  lines.clear();
  ASSERT_TRUE(controller.Start(request));
  loop.exec();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->AddedCount, 0u);
  EXPECT_EQ(result->DuplicateCount, 2u);
}

}  // namespace
}  // namespace parlovex
