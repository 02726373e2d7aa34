// The Qt-free half of the update check: comparing version numbers and checking the version text
// that the web server sent before anything else looks at it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace parlovex {

// Major, Minor, Release, Build.
using TVersionParts = std::array<std::int32_t, 4>;

// Reads a version text as its four parts, separated by "."; each part is read with TextToInteger
// (no locale separators, bounds 0 and 2147483647, default 0), the last one up to "+" (so
// "1.0.47.32+git" has Build 32). A missing or unreadable part is 0, "N/A" is all zeros.
TVersionParts VersionParts(std::string_view text);

// Compares two version texts part by part (Major first); the first difference decides.
// Less than 0 when remote is older than local, 0 when equal, greater than 0 when remote is newer.
int CompareVersions(std::string_view remote, std::string_view local);

// The largest version text accepted from the web; a real one is at most 47 bytes
// ("2147483647.2147483647.2147483647.2147483647" plus a short suffix).
inline constexpr std::size_t kMaxVersionTextSize = 64;

enum class TVersionTextError : std::uint8_t { veNone, veEmpty, veTooLong, veBinary, veNoVersion };

struct TVersionText {
  std::string Version;  // the trimmed text when Error is veNone
  TVersionTextError Error = TVersionTextError::veNone;
  std::string ErrorText;  // a short English description of Error, empty for veNone
};

// Checks a downloaded version text. A UTF-8 byte-order mark and surrounding blanks and line
// breaks are removed. Rejected: nothing left, more than kMaxVersionTextSize bytes, control
// characters or bytes outside printable ASCII, and anything but 1 to 4 dotted whole numbers with
// an optional "+" suffix of letters, digits, ".", "-" and "_" (or "N/A").
TVersionText CheckVersionText(std::string_view body);

}  // namespace parlovex
