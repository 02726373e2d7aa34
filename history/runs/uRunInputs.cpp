// Where a run's target lies within its source, and which contact list it reads.
#include "history/runs/uRunInputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/readers/uContacts.h"

namespace parlovex {

namespace {

// A folder as an absolute path without links, ending with "/".
std::string RealFolder(const std::string& Folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(Folder, error);
  if (error) path = std::filesystem::absolute(Folder, error).lexically_normal();
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text + "/";
}

}  // namespace

// Folders on both sides end with exactly one "/", so the prefix test below compares whole folder
// names and does not match partial ones.
std::string TargetInsideSource(const std::string& Source, const std::string& Target,
                               TRunReport& Report) {
  const std::string realSource = RealFolder(Source);
  const std::string realTarget = RealFolder(Target);
  // A target equal to the source has the same length and is not reported. "/s/ab/" does not start
  // with "/s/a/", so a sibling whose name only begins like the source is not matched.
  if (realTarget.size() <= realSource.size() || !realTarget.starts_with(realSource)) return {};
  Report.Add(TRunText::rtTargetInsideSource, {Target});
  // Gives the part below the source, with its trailing slash: source "/s/" and target "/s/out/x/"
  // give "out/x/".
  return realTarget.substr(realSource.size());
}

std::string RunContactList(const TRunContext& Context, const std::string& OwnerNumber,
                           TRunReport& Report) {
  const TRunPaths& Paths = Context.Paths;
  std::string contactList = Paths.ContactList;
  if (Context.ContactListAuto) {
    // With ContactListAuto set, the configured Paths.ContactList is replaced by the search result,
    // even when that result is empty.
    contactList = FindContactList(Paths.DBFSource, OwnerNumber);
    if (contactList.empty())
      Report.Add(TRunText::rtNoContactListFound, {ContactListFolder(Paths.DBFSource)});
  }
  return contactList;
}

std::string AccountNumberInPath(std::string_view Path) {
  std::string_view found;
  std::size_t at = 0;
  // Using "<=" lets the part after the last "/" be examined. Each later digit-only part overwrites
  // found, so "a/12/b/34" gives "34". "456.txt" is not all digits and does not count.
  while (at <= Path.size()) {
    const std::size_t end = std::min(Path.find('/', at), Path.size());
    const std::string_view part = Path.substr(at, end - at);
    if (!part.empty() && part.size() <= 18 &&
        part.find_first_not_of("0123456789") == std::string_view::npos)
      found = part;
    at = end + 1;
  }
  return std::string(found);
}

}  // namespace parlovex
