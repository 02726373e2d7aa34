// The update check's version text as the web server sends it: checked, split into its parts and
// compared. An accepted text gives parts that, written as "a.b.c.d", are accepted again and
// compare equal to it; comparing is antisymmetric and agrees with comparing the parts.
//
// Input: the body; a second version to compare with follows a NUL byte when there is one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "framework/settings/uWebUpdate.h"

namespace {

using namespace parlovex;

int Sign(int value) {
  return (value > 0) - (value < 0);
}

std::string PartsText(const TVersionParts& parts) {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
         std::to_string(parts[2]) + "." + std::to_string(parts[3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietRun();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view body = input.substr(0, nul);
  const std::string_view other = nul == std::string_view::npos ? "1.0.0.0" : input.substr(nul + 1);

  const TVersionText checked = CheckVersionText(body);
  if (checked.Error == TVersionTextError::veNone) {
    if (!checked.ErrorText.empty()) fuzz::Fail("an accepted text has an error text", body);
    if (checked.Version.empty() || checked.Version.size() > kMaxVersionTextSize)
      fuzz::Fail("an accepted version is empty or too long", checked.Version);
    const TVersionParts parts = VersionParts(checked.Version);
    for (const std::int32_t part : parts) {
      if (part < 0) fuzz::Fail("a negative version part", checked.Version);
    }
    const std::string written = PartsText(parts);
    const TVersionText again = CheckVersionText(written);
    if (again.Error != TVersionTextError::veNone || VersionParts(again.Version) != parts)
      fuzz::Fail("the parts written as a version do not read back", written);
    if (CompareVersions(checked.Version, written) != 0 ||
        CompareVersions(written, checked.Version) != 0)
      fuzz::Fail("a version and its parts compare unequal", checked.Version + " <-> " + written);
  } else if (checked.ErrorText.empty() || !checked.Version.empty()) {
    fuzz::Fail("a refused text without its reason, or with a version", body);
  }

  // Any two texts, checked or not, compare as their parts do.
  const int forward = CompareVersions(body, other);
  const int backward = CompareVersions(other, body);
  if (Sign(forward) != -Sign(backward)) fuzz::Fail("comparing is not antisymmetric", input);
  const TVersionParts left = VersionParts(body);
  const TVersionParts right = VersionParts(other);
  if (Sign(forward) != (left < right ? -1 : left > right ? 1 : 0))
    fuzz::Fail("comparing disagrees with the parts", input);
  if (CompareVersions(body, body) != 0) fuzz::Fail("a version differs from itself", body);
  return 0;
}
