// Folders a run cannot write in, found before the writes and reported once each.
#include "history/writers/uBlockedFolders.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/core/uFileReport.h"
#include "framework/core/uOutputFormat.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"

namespace parlovex {

namespace {

constexpr int kMissing = -1;

// The folder holding a file or folder, ending with "/"; "" when the path names none.
std::string ParentFolder(const std::string& Path) {
  std::size_t end = Path.size();
  while (end > 1 && Path[end - 1] == '/') --end;
  const std::size_t slash = Path.rfind('/', end - 1);
  if (slash == std::string::npos || end <= 1) return {};
  return Path.substr(0, slash + 1);
}

}  // namespace

TBlockedFolders::TBlockedFolders(std::string Root, TRunReport& Report)
    : FRoot(std::move(Root)), FReport(Report) {
  if (!FRoot.empty() && FRoot.back() != '/') FRoot += '/';
}

TBlockedFolders::~TBlockedFolders() {
  try {
    Report();
  } catch (...) {
    // A run message never fails towards the run.
  }
}

int TBlockedFolders::ErrorOf(const std::string& Folder) {
  if (const auto known = FErrors.find(Folder); known != FErrors.end()) return known->second;
  int error = 0;
  struct stat st {};
  if (::stat(Folder.c_str(), &st) != 0) {
    // Any other failure is left to the write, which reports it with the file's name.
    error = errno == ENOENT ? kMissing : 0;
  } else if (S_ISDIR(st.st_mode) &&
             ::faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    error = errno;
  }
  FErrors.emplace(Folder, error);
  return error;
}

bool TBlockedFolders::Blocks(const std::string& FilePath) {
  std::string folder = ParentFolder(FilePath);
  int error = kMissing;
  while (!folder.empty() && (error = ErrorOf(folder)) == kMissing) folder = ParentFolder(folder);
  if (folder.empty() || error == 0 || error == kMissing) return false;
  // A tree made read-only as a whole is one folder to the user, not one per contact.
  while (folder.size() > FRoot.size() && folder.starts_with(FRoot)) {
    const std::string parent = ParentFolder(folder);
    const int parentError = parent.empty() ? 0 : ErrorOf(parent);
    if (parentError == 0 || parentError == kMissing) break;
    folder = parent;
    error = parentError;
  }
  for (TBlocked& blocked : FBlocked) {
    if (blocked.Folder != folder) continue;
    ++blocked.Files;
    return true;
  }
  FBlocked.push_back({folder, error, 1, false});
  return true;
}

void TBlockedFolders::Report() {
  for (TBlocked& blocked : FBlocked) {
    if (blocked.Reported) continue;
    blocked.Reported = true;
    FReport.Add(TRunText::rtFolderNotWritable,
                {blocked.Folder, SystemErrorText(blocked.Error),
                 Int64ToText(static_cast<std::int64_t>(blocked.Files), 0, nkLocale)});
  }
}

}  // namespace parlovex
