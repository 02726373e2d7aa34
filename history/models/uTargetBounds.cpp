// The per-thread bounds of a run's writes, resolved against the real target folder.
#include "history/models/uTargetBounds.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"

namespace parlovex {

namespace {

thread_local TTargetBounds* tBounds = nullptr;

// Where Path leads, without links, and without a final "/": the existing part resolved (links
// followed, as a write or a rename follows them; a dangling last link is replaced itself), the
// rest as written. A path that cannot be resolved is taken as written.
std::string Resolved(const std::string& Path) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(Path, error);
  if (error) path = std::filesystem::absolute(Path, error).lexically_normal();
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

TTargetBounds::TTargetBounds(std::string Target, TRunReport& Report)
    : FTarget(std::move(Target)),
      FRealTarget(Resolved(FTarget)),
      FPrevious(tBounds),
      FReport(Report) {
  if (FRealTarget.empty() || FRealTarget.back() != '/') FRealTarget += '/';
  tBounds = this;
}

TTargetBounds::~TTargetBounds() {
  tBounds = FPrevious;
}

bool TTargetBounds::Holds(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  if (slash == std::string::npos || slash + 1 == Path.size())
    return (Resolved(Path) + "/").starts_with(FRealTarget);
  const std::string folder = Path.substr(0, slash + 1);
  auto known = FRealFolders.find(folder);
  if (known == FRealFolders.end()) {
    std::string real = Resolved(folder);
    real += '/';
    known = FRealFolders.emplace(folder, std::move(real)).first;
  }
  std::string real = known->second;
  real.append(Path, slash + 1);
  // Only a last component that is a link leads elsewhere than its folder; it is resolved whole.
  struct stat status {};
  if (::lstat(real.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) real = Resolved(Path);
  real += '/';
  return real.starts_with(FRealTarget);
}

bool TTargetBounds::Admit(const std::string& Path) {
  if (Holds(Path)) return true;
  if (FReported.insert(Path).second) FReport.Add(TRunText::rtLeadsOutOfTarget, {Path, FTarget});
  return false;
}

bool WriteStaysInTarget(const std::string& Path) {
  return tBounds == nullptr || tBounds->Admit(Path);
}

}  // namespace parlovex
