// A full disk for tests: a file-size limit under which writes past the limit fail with EFBIG
// (the SIGXFSZ that would end the process is ignored meanwhile).
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace parlovex::test {

class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes);
  ~TFileSizeLimit();
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit FOld{};
  sighandler_t FOldHandler;
};

}  // namespace parlovex::test
