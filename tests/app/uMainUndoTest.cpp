// "Undo Last Run..." of the main window: the confirmation lists what will be restored and
// removed, No changes nothing, Yes takes the run back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/uMain.h"
#include "framework/core/uMsg.h"
#include "framework/settings/uDIniFile.h"
#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Builds one QIP history entry: a dashed separator line, a header with a name and the time in
// parentheses, the text and an empty line, each ending in CR LF.
std::string QipBlock(const std::string& when, const std::string& text) {
  return "--------------------------------------<-\r\nAnna (" + when + ")\r\n" + text + "\r\n\r\n";
}

// Bytes and inode of every file below a folder, the journal left out.
std::map<std::string, std::pair<std::string, ino_t>> State(const std::string& folder) {
  std::map<std::string, std::pair<std::string, ino_t>> state;
  for (const auto& [name, bytes] : test::FilesBelow(folder)) {
    struct stat info {};
    ::stat((folder + name).c_str(), &info);
    // The inode is kept beside the bytes, so a file replaced by a new one with the same content
    // still compares unequal.
    state[name] = {bytes, info.st_ino};
  }
  return state;
}

class MainUndoTest : public ::testing::Test {
 protected:
  // The window is not made here; the test writes its source and target files first.
  MainUndoTest() {
    StartMainIni(dir.dir() + "Parlovex.ini");
    ResetMessageList();
  }
  ~MainUndoTest() override {
    window.reset();
    StopMainIni();
    ResetMessageList();
  }

  TempDir dir;
  std::unique_ptr<TfMain> window;
};

TEST_F(MainUndoTest, UndoLastRunAsksWithTheFilesAndTakesTheRunBack) {
  // Source 5.txt holds the target's entry plus one newer entry and 6.txt is new, so the merge
  // changes 5.txt and adds 6.txt.
  dir.write("src/5.txt",
            QipBlock("10:00:00 1/02/2004", "old") + QipBlock("11:00:00 1/02/2004", "new"));
  dir.write("src/6.txt", QipBlock("12:00:00 1/02/2004", "only"));
  dir.write("dst/5.txt", QipBlock("10:00:00 1/02/2004", "old"));
  const std::string target = dir.dir() + "dst/";
  const auto before = State(target);

  window = std::make_unique<TfMain>();
  window->show();
  TfMain& w = *window;
  w.EditSourceTXT->setText(QString::fromStdString(dir.dir() + "src"));
  w.EditTargetTXT->setText(QString::fromStdString(target));
  w.UserName = "Me";
  // Undo is off until a run has finished.
  EXPECT_FALSE(w.UndoLastRun1->isEnabled());
  EXPECT_EQ(w.UndoLastRun1->text(), QStringLiteral("Undo Last Run..."));
  QSignalSpy finished(&w, &TfMain::RunFinished);
  w.MergeSourceQIPTXTtoTargetQIPTXT1->trigger();
  ASSERT_TRUE(finished.count() > 0 || finished.wait(120000));
  const auto merged = State(target);
  ASSERT_NE(merged, before);
  ASSERT_TRUE(w.UndoLastRun1->isEnabled());

  {
    test::ScriptedDialog dialog({"&No"});
    w.UndoLastRun1->trigger();
    ASSERT_EQ(dialog.Shown().size(), 1u);
    // The question names run 1, its command and the target, then 5.txt to restore and 6.txt to
    // remove.
    EXPECT_EQ(dialog.Shown()[0], "Undo run 1 (Merge Source QIP TXT to Target QIP TXT) in " +
                                     target +
                                     "?\n\nRestored (1):\n  5.txt\n\nRemoved (1):\n  6.txt\n");
    // No leaves bytes and inodes exactly as the merge left them.
    EXPECT_EQ(State(target), merged);
  }
  {
    test::ScriptedDialog dialog({"&Yes"});
    w.UndoLastRun1->trigger();
    EXPECT_EQ(dialog.Shown().size(), 1u);
    // Yes brings back the original state, the inode of 5.txt included, with 6.txt gone.
    EXPECT_EQ(State(target), before);
  }
  // The message list reports the same counts: one restored, one file and no folders removed.
  EXPECT_NE(w.Memo->toPlainText().toStdString().find(
                "Run '1' undone: '1' files restored, '1' files and '0' folders removed."),
            std::string::npos);
}

}  // namespace
}  // namespace parlovex
