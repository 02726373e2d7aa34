/*
 * Lowers only the soft file-size limit, keeping the hard one, and ignores SIGXFSZ; the destructor
 * restores the saved limit and handler.
 */
#include "support/Limits.h"

namespace parlovex::test {

TFileSizeLimit::TFileSizeLimit(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &FOld);
  FOldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = FOld;
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::~TFileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &FOld);
  ::signal(SIGXFSZ, FOldHandler);
}

}  // namespace parlovex::test
