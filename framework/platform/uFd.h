// An owning file descriptor, and the one retry of system calls that a signal interrupted.
#pragma once

#include <cerrno>
#include <string_view>
#include <utility>

namespace parlovex {

// Calls call() again for as long as it fails with EINTR (a signal arrived before the call did
// anything) and returns its last result. For calls that return -1 and set errno on failure.
template <class F>
auto RetryOnInterrupt(F&& call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

// Writes all bytes, repeating after interruptions and short writes. Returns 0, or errno of the
// failing write (ENOSPC for a write that wrote nothing).
int WriteAll(int fd, std::string_view bytes);

// Owns one descriptor and closes it when it goes; moving hands it over.
class TFd {
 public:
  TFd() = default;
  explicit TFd(int fd) noexcept : FFd(fd) {}
  ~TFd() { Close(); }
  TFd(TFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
  TFd& operator=(TFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.FFd, -1));
    return *this;
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;

  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  // Hands the descriptor to the caller, who closes it.
  int Release() { return std::exchange(FFd, -1); }
  // Closes the held descriptor (if any) and takes fd.
  void Reset(int fd = -1) {
    Close();
    FFd = fd;
  }
  // Closes the descriptor; returns 0 or errno. An interrupted close has closed it already, so
  // EINTR counts as success and is never retried.
  int Close();

 private:
  int FFd = -1;
};

}  // namespace parlovex
