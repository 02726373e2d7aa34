// Tests of permission faults, run as root too: root ignores permissions, so these helpers take
// the rights of an unprivileged user (nobody, 65534) where the test runs as root.
#pragma once

#include <functional>

namespace parlovex::test {

inline constexpr unsigned kNobodyId = 65534;

// For its lifetime file-system checks of this thread use nobody's rights when the test runs as
// root (setfsuid); nothing changes for an ordinary user.
class TUnprivilegedFiles {
 public:
  TUnprivilegedFiles();
  ~TUnprivilegedFiles();
  TUnprivilegedFiles(const TUnprivilegedFiles&) = delete;
  TUnprivilegedFiles& operator=(const TUnprivilegedFiles&) = delete;

 private:
  bool FRoot;
};

// Runs body in a child process that dropped root for good (all user and group ids nobody) when
// the test runs as root, else right here. Returns 1 when body returned true, 0 when it returned
// false, -1 when the child could not drop its rights (the caller skips).
int RunUnprivileged(const std::function<bool()>& body);

}  // namespace parlovex::test
