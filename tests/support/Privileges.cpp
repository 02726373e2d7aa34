/*
 * Drops root's rights in one of two ways: for the thread's file checks through fsuid, undone in
 * the destructor, or for good in a forked child whose exit code carries body's result.
 */
#include "support/Privileges.h"
#include <cstdlib>

#include <grp.h>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <unistd.h>

namespace parlovex::test {

TUnprivilegedFiles::TUnprivilegedFiles() : FRoot(::geteuid() == 0) {
  if (FRoot) ::setfsuid(kNobodyId);
}

TUnprivilegedFiles::~TUnprivilegedFiles() {
  if (FRoot) ::setfsuid(0);
}

int RunUnprivileged(const std::function<bool()>& body) {
  if (::geteuid() != 0) return body() ? 1 : 0;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobodyId, kNobodyId, kNobodyId) != 0 ||
        ::setresuid(kNobodyId, kNobodyId, kNobodyId) != 0)
      std::_Exit(2);
    std::_Exit(body() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 0;
  // Exit codes map back as follows: 0 becomes 1, 2 (dropping rights failed) becomes -1, and any
  // other code, a signal, or a failed fork or wait becomes 0.
  return WEXITSTATUS(status) == 0 ? 1 : WEXITSTATUS(status) == 2 ? -1 : 0;
}

}  // namespace parlovex::test
