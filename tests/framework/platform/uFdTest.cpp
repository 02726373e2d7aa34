// The owning descriptor closes exactly once, and the retry helper repeats only interrupted calls.
#include "framework/platform/uFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace parlovex {
namespace {

// A descriptor counts as open while F_GETFD succeeds on it; once closed, fcntl returns -1, which
// is how the tests see whether a TFd closed it.
bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

// Two moves leave only third owning the read end, so leaving the block closes it once; Release
// hands the raw descriptor out and leaves the TFd empty.
TEST(TFdTest, ClosesOnceAndHandsOverOnMove) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int readEnd = fds[0];
  {
    TFd first(readEnd);
    TFd second(std::move(first));
    EXPECT_FALSE(first.Valid());
    EXPECT_EQ(second.Get(), readEnd);
    TFd third;
    third = std::move(second);
    // Moving alone never closes: the descriptor is still open while three handles exist and only
    // third holds it.
    EXPECT_TRUE(IsOpen(readEnd));
  }
  EXPECT_FALSE(IsOpen(readEnd));
  TFd writeEnd(fds[1]);
  const int raw = writeEnd.Release();
  EXPECT_FALSE(writeEnd.Valid());
  // Closing an emptied handle returns 0 rather than an error.
  EXPECT_EQ(writeEnd.Close(), 0);
  // No TFd owns raw any more, so it is closed by hand below.
  EXPECT_TRUE(IsOpen(raw));
  ::close(raw);
}

TEST(TFdTest, WriteAllWritesEveryByteAndReportsTheError) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  TFd readEnd(fds[0]);
  TFd writeEnd(fds[1]);
  const std::string text(10000, 'x');
  // WriteAll returns 0 on success and an errno value on failure, as the EBADF check below shows.
  EXPECT_EQ(WriteAll(writeEnd.Get(), text), 0);
  // Closing the write end lets the read loop end, since read returns 0 at end of file.
  writeEnd.Close();
  std::string read;
  char buffer[4096];
  for (ssize_t n; (n = ::read(readEnd.Get(), buffer, sizeof buffer)) > 0;) read.append(buffer, n);
  EXPECT_EQ(read, text);
  EXPECT_EQ(WriteAll(readEnd.Get(), "x"), EBADF);  // the read end takes no writes
}

TEST(RetryOnInterruptTest, RepeatsOnlyInterruptedCalls) {
  int calls = 0;
  const int result = RetryOnInterrupt([&] {
    ++calls;
    // The first two calls fail with EINTR and are repeated; the third returns 7, which
    // RetryOnInterrupt passes back.
    errno = calls < 3 ? EINTR : 0;
    return calls < 3 ? -1 : 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(calls, 3);
  calls = 0;
  // Any other errno stops after one call, and the -1 result passes through unchanged.
  EXPECT_EQ(RetryOnInterrupt([&] {
              ++calls;
              errno = EACCES;
              return -1;
            }),
            -1);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace parlovex
