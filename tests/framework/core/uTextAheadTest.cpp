// Texts built ahead on a second thread: handed out in list order, never far ahead, the builder's
// exceptions reach the caller, and no thread is left once the object is gone.
#include "framework/core/uTextAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace parlovex {
namespace {

// The threads of this process.
std::size_t ThreadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

std::string TextOf(std::size_t index) {
  return "text " + std::to_string(index);
}

// Records the order and the thread of the builds.
struct TBuildLog {
  std::mutex Mutex;
  std::vector<std::size_t> Built;
  std::vector<std::thread::id> Threads;

  TTextAhead::TBuild Build() {
    return [this](std::size_t index) {
      const std::lock_guard lock(Mutex);
      Built.push_back(index);
      Threads.push_back(std::this_thread::get_id());
      return TextOf(index);
    };
  }
};

TEST(TextAheadTest, HandsOutEveryTextInListOrderBuiltOnAnotherThread) {
  const std::vector<std::size_t> indexes{0, 2, 3, 7, 8, 20, 21, 22, 23, 40};
  TBuildLog log;
  {
    TTextAhead texts(indexes, log.Build(), {.Texts = 2, .Bytes = 1 << 20});
    for (const std::size_t index : indexes) EXPECT_EQ(texts.Take(index), TextOf(index));
  }
  EXPECT_EQ(log.Built, indexes);
  for (const std::thread::id id : log.Threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(TextAheadTest, IndexesPassedOverAreDroppedAndNotTakenLater) {
  TTextAhead texts({1, 4, 5, 9, 12}, [](std::size_t index) { return TextOf(index); });
  EXPECT_EQ(texts.Take(4), TextOf(4));  // 1 passed over
  EXPECT_EQ(texts.Take(9), TextOf(9));  // 5 passed over
  EXPECT_THROW(texts.Take(5), std::logic_error);
  EXPECT_THROW(texts.Take(10), std::logic_error);  // not on the list
  EXPECT_EQ(texts.Take(12), TextOf(12));
  EXPECT_THROW(texts.Take(12), std::logic_error);
}

TEST(TextAheadTest, AnEmptyListStartsNoThread) {
  const std::size_t before = ThreadCount();
  TTextAhead texts({}, [](std::size_t) -> std::string { throw std::runtime_error("built"); });
  EXPECT_EQ(ThreadCount(), before);
  EXPECT_THROW(texts.Take(0), std::logic_error);
}

// The builder starts a text only while fewer than Texts texts, and fewer than Bytes bytes, wait
// to be taken. At the start of build k the caller has therefore begun more than k - Texts
// takes (with 6-byte texts and Bytes 10, at most two wait: more than k - 2).
TEST(TextAheadTest, TheBuilderStaysWithinItsLimitsAhead) {
  struct TCase {
    TTextAhead::TLimits Limits;
    std::size_t MostWaiting;
  };
  for (const TCase& test :
       {TCase{{.Texts = 1, .Bytes = 1 << 20}, 1}, TCase{{.Texts = 3, .Bytes = 1 << 20}, 3},
        TCase{{.Texts = 100, .Bytes = 10}, 2}}) {
    constexpr std::size_t kCount = 200;
    std::vector<std::size_t> indexes(kCount);
    for (std::size_t i = 0; i < kCount; ++i) indexes[i] = i;
    std::atomic<std::size_t> takesBegun = 0;
    std::atomic<std::size_t> furthestAhead = 0;
    {
      TTextAhead texts(
          indexes,
          [&](std::size_t index) {
            const std::size_t begun = takesBegun.load();
            const std::size_t ahead = index >= begun ? index - begun : 0;
            if (ahead > furthestAhead.load()) furthestAhead.store(ahead);
            return std::string("123456");
          },
          test.Limits);
      for (std::size_t i = 0; i < kCount; ++i) {
        // A caller slower than the builder: the builder would run ahead if nothing held it.
        for (int spin = 0; spin < 200; ++spin) std::this_thread::yield();
        takesBegun.store(i + 1);
        EXPECT_EQ(texts.Take(i), "123456");
      }
    }
    // Build k starts with at most MostWaiting texts built and not yet taken: k < begun + most.
    EXPECT_LT(furthestAhead.load(), test.MostWaiting) << test.Limits.Texts;
  }
}

TEST(TextAheadTest, AnExceptionOfTheBuilderReachesTheCallerAtItsIndex) {
  const auto build = [](std::size_t index) {
    if (index == 3) throw std::runtime_error("no text for 3");
    return TextOf(index);
  };
  TTextAhead texts({0, 1, 2, 3, 4, 5}, build, {.Texts = 2, .Bytes = 1 << 20});
  EXPECT_EQ(texts.Take(2), TextOf(2));
  try {
    texts.Take(3);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "no text for 3");
  }
  // The texts after it still come.
  EXPECT_EQ(texts.Take(5), TextOf(5));

  // One thrown for an index passed over goes with it.
  TTextAhead skipping({0, 3, 4}, build);
  EXPECT_EQ(skipping.Take(4), TextOf(4));
}

TEST(TextAheadTest, AnExceptionUnwindingTheCallerEndsTheBuilder) {
  const std::size_t before = ThreadCount();
  try {
    TTextAhead texts({0, 1, 2, 3, 4, 5, 6, 7}, [](std::size_t index) { return TextOf(index); },
                     {.Texts = 1, .Bytes = 1 << 20});
    texts.Take(1);
    throw std::runtime_error("the caller fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ThreadCount(), before);
}

// A stop in the middle: the builder waiting for room, or in the middle of a text, ends with the
// object, and nothing is built afterwards.
TEST(TextAheadTest, AStopInTheMiddleLeavesNoThreadAndBuildsNoMore) {
  const std::size_t before = ThreadCount();
  std::vector<std::size_t> indexes(1000);
  for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
  std::atomic<std::size_t> built = 0;
  {
    TTextAhead texts(indexes,
                     [&](std::size_t index) {
                       ++built;
                       return TextOf(index);
                     },
                     {.Texts = 2, .Bytes = 1 << 20});
    EXPECT_EQ(texts.Take(0), TextOf(0));
    EXPECT_EQ(texts.Take(1), TextOf(1));
    EXPECT_EQ(ThreadCount(), before + 1);
    texts.Stop();
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_THROW(texts.Take(2), std::logic_error);
  }
  // At most the two taken and two waiting: no text is started without room.
  EXPECT_LE(built.load(), 4U);
  EXPECT_EQ(ThreadCount(), before);

  // Stopped while a text is being built: the stop waits for that text.
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool release = false;
  bool finished = false;
  {
    TTextAhead texts({0, 1, 2}, [&](std::size_t index) {
      if (index == 1) {
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        finished = true;
      }
      return TextOf(index);
    });
    EXPECT_EQ(texts.Take(0), TextOf(0));
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return started; });
    }
    std::jthread releaser([&] {
      const std::lock_guard lock(mutex);
      release = true;
      changed.notify_all();
    });
    texts.Stop();
    const std::lock_guard lock(mutex);
    EXPECT_TRUE(finished);
  }
  EXPECT_EQ(ThreadCount(), before);
}

}  // namespace
}  // namespace parlovex
