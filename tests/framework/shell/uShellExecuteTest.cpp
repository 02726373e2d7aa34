/*
 * Tests ShellExecute with its opener replaced through SetShellOpener, so nothing is really opened.
 * Relative file names are resolved against ExeDir(), and web addresses pass through unchanged. A
 * failed open shows a dialog whose answers ScriptedDialog supplies and records.
 */
#include "framework/shell/uShellExecute.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <vector>

#include "framework/core/uFileOperations.h"
#include "support/ScriptedDialog.h"

namespace parlovex {
namespace {

// Records what would be opened and fails the first `failures` attempts.
struct RecordingOpener {
  // The opener reports failure for the first `failures` calls; with 5, calls 1 to 5 fail. The
  // destructor puts the previous opener back.
  explicit RecordingOpener(int failures) {
    previous = SetShellOpener([this, failures](const QUrl& url) {
      opened.push_back(url);
      return static_cast<int>(opened.size()) > failures;
    });
  }
  ~RecordingOpener() { SetShellOpener(previous); }
  std::vector<QUrl> opened;
  TShellOpener previous;
};

TEST(ShellExecute, FilesAreResolvedAgainstTheProgramFolderAndAddressesKept) {
  RecordingOpener opener(0);
  test::ScriptedDialog dialog;
  EXPECT_TRUE(ShellExecute("ReadMe/index.html"));
  EXPECT_TRUE(ShellExecute("https://tarvok.example/parlovex/"));
  ASSERT_EQ(opener.opened.size(), 2u);
  EXPECT_EQ(opener.opened[0].toLocalFile().toStdString(), ExeDir() + "ReadMe/index.html");
  EXPECT_EQ(opener.opened[1].toString().toStdString(), "https://tarvok.example/parlovex/");
  EXPECT_TRUE(dialog.Shown().empty());
}

// Two Retry answers followed by the default Ignore give three attempts and three dialogs. All
// three attempts fail, so the result is false.
TEST(ShellExecute, FailureAsksAndRetriesWhileRetryIsChosen) {
  RecordingOpener opener(5);
  test::ScriptedDialog dialog({"&Retry", "&Retry"}, "&Ignore");
  EXPECT_FALSE(ShellExecute("/nowhere/file.ini"));
  EXPECT_EQ(opener.opened.size(), 3u);
  EXPECT_EQ(dialog.Shown().size(), 3u);
}

// With no scripted answer, the single failure ends the call after one attempt.
TEST(ShellExecute, NoAnswerCountsAsIgnore) {
  RecordingOpener opener(100);
  test::ScriptedDialog dialog;
  EXPECT_FALSE(ShellExecute("/nowhere/file.ini"));
  EXPECT_EQ(opener.opened.size(), 1u);
}

}  // namespace
}  // namespace parlovex
