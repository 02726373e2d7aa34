// Replacements gathered in a placement batch: old content until placed, one observer report per
// file, failed renames leave the old file, an abandoned batch leaves nothing behind.
#include "framework/core/uPlacementBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/uFile.h"
#include "framework/core/uHash64.h"
#include "framework/core/uWriteObserver.h"
#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::ScriptedDialog;
using test::TempDir;

// Every entry of the folder, sorted.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives no set order, so the names are sorted before they are compared with
  // fixed lists.
  std::sort(names.begin(), names.end());
  return names;
}

// One AfterPlace report; Hash is compared below with Hash64 of the new content for a placed file.
struct TPlaceRecord {
  std::string Target;
  bool Placed = false;
  std::optional<std::uint64_t> Hash;
};

// Records every BeforePlace and AfterPlace call in call order, so tests can check there is one
// report per file and the order of those reports.
class TRecorder : public TWriteObserver {
 public:
  void BeforePlace(const std::string& target) override { Before.push_back(target); }
  void AfterPlace(const std::string& target, bool placed,
                  std::optional<std::uint64_t> hash) override {
    After.push_back({target, placed, hash});
  }
  void FolderCreated(const std::string&) override {}
  std::vector<std::string> Before;
  std::vector<TPlaceRecord> After;
};

// While a TPlacementBatchScope is active, a write that replaces an existing file goes to a
// temporary file beside it and is held. A write of unchanged content does nothing. A write to a
// new path is placed and reported at once.
TEST(PlacementBatchTest, ReplacementsWaitForPlaceAndNewFilesDoNot) {
  TempDir dir;
  const std::string a = dir.write("a.txt", "old a");
  const std::string b = dir.write("b.txt", "old b");
  const std::string c = dir.dir() + "c.txt";
  TRecorder recorder;
  const TWriteObserverScope observe(&recorder);
  TPlacementBatch batch;
  std::vector<std::string> done;
  {
    const TPlacementBatchScope scope(&batch);
    ASSERT_TRUE(WriteTextFile(a, "new a", false, fcAnsi));
    // OnLastPlaced attaches its callback to the write just made, so each call follows the
    // WriteTextFile it belongs to.
    batch.OnLastPlaced([&](bool placed) { done.push_back(placed ? "a placed" : "a failed"); });
    ASSERT_TRUE(WriteTextFile(b, "old b", false, fcAnsi));  // unchanged: nothing written
    ASSERT_TRUE(WriteTextFile(c, "new c", false, fcAnsi));  // replaces nothing: placed at once
    ASSERT_TRUE(WriteTextFile(b, "new b", false, fcAnsi));
    batch.OnLastPlaced([&](bool placed) { done.push_back(placed ? "b placed" : "b failed"); });
  }
  EXPECT_EQ(batch.Size(), 2u);
  // The scope has ended, but the batch still holds a and b; leaving the scope does not place them.
  EXPECT_EQ(dir.read("a.txt"), "old a");
  EXPECT_EQ(dir.read("b.txt"), "old b");
  EXPECT_EQ(dir.read("c.txt"), "new c");
  EXPECT_EQ(Entries(dir.path()).size(), 5u);  // two temporary files beside the three targets
  // Only c has been reported; the held files get their BeforePlace during Place.
  EXPECT_EQ(recorder.Before, std::vector<std::string>{c});

  // Place moves each held file over its target in write order, runs the callbacks and empties the
  // batch.
  batch.Place();
  EXPECT_EQ(batch.Size(), 0u);
  EXPECT_EQ(dir.read("a.txt"), "new a");
  EXPECT_EQ(dir.read("b.txt"), "new b");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(done, (std::vector<std::string>{"a placed", "b placed"}));
  EXPECT_EQ(recorder.Before, (std::vector<std::string>{c, a, b}));
  ASSERT_EQ(recorder.After.size(), 3u);
  EXPECT_EQ(recorder.After[1].Target, a);
  EXPECT_TRUE(recorder.After[1].Placed);
  // After[0] is c's immediate report; a's report carries the hash of the content it now holds.
  EXPECT_EQ(recorder.After[1].Hash, std::optional<std::uint64_t>(Hash64("new a")));
}

// Destroying a batch that was never placed removes its temporary files, leaves the targets as they
// were and never runs the callbacks.
TEST(PlacementBatchTest, AnAbandonedBatchLeavesTheOldFilesAndNoTemporary) {
  TempDir dir;
  const std::string a = dir.write("a.txt", "old a");
  bool called = false;
  {
    TPlacementBatch batch;
    const TPlacementBatchScope scope(&batch);
    ASSERT_TRUE(WriteTextFile(a, "new a", false, fcAnsi));
    batch.OnLastPlaced([&](bool) { called = true; });
    ASSERT_EQ(batch.Size(), 1u);
  }
  EXPECT_FALSE(called);
  EXPECT_EQ(dir.read("a.txt"), "old a");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"a.txt"});
  // Without a batch the write is placed at once again.
  ASSERT_TRUE(WriteTextFile(a, "new a", false, fcAnsi));
  EXPECT_EQ(dir.read("a.txt"), "new a");
}

TEST(PlacementBatchTest, AFailedRenameKeepsTheOldFileAndTellsTheWriter) {
  TempDir dir;
  const std::string a = dir.write("a.txt", "old a");
  const std::string b = dir.write("b.txt", "old b");
  TRecorder recorder;
  const TWriteObserverScope observe(&recorder);
  TPlacementBatch batch;
  std::vector<bool> done;
  {
    const TPlacementBatchScope scope(&batch);
    for (const std::string& name : {a, b}) {
      ASSERT_TRUE(WriteTextFile(name, "new", false, fcAnsi));
      batch.OnLastPlaced([&](bool placed) { done.push_back(placed); });
    }
  }
  // Another program puts a folder with a file in it where a.txt was: no rename goes over it.
  fs::remove(a);
  fs::create_directories(a);
  dir.write("a.txt/inside", "x");
  // The scripted dialog answers '&Ignore' to the error for a.txt, so Place goes on to b.
  ScriptedDialog dialog({}, "&Ignore");
  batch.Place();
  // a's callback gets false and b's true, still in write order.
  EXPECT_EQ(done, (std::vector<bool>{false, true}));
  EXPECT_EQ(dialog.Shown().size(), 1u);
  EXPECT_EQ(dir.read("b.txt"), "new");
  // No temporary file remains even for the failed a.txt; the a.txt entry is now the folder.
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
  ASSERT_EQ(recorder.After.size(), 2u);
  EXPECT_FALSE(recorder.After[0].Placed);
  EXPECT_TRUE(recorder.After[1].Placed);
}

}  // namespace
}  // namespace parlovex
