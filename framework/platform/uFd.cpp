// The owning file descriptor's close and the whole-buffer write.
#include "framework/platform/uFd.h"

#include <unistd.h>

namespace parlovex {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written =
        RetryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (written < 0) return errno;
    // A write that takes none of a nonempty buffer would loop forever, so it ends the loop as
    // ENOSPC.
    if (written == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int TFd::Close() {
  if (FFd < 0) return 0;
  // exchange empties the object before close runs, so neither a later Close nor the destructor
  // closes the number again.
  const int result = ::close(std::exchange(FFd, -1));
  return result == 0 || errno == EINTR ? 0 : errno;
}

}  // namespace parlovex
