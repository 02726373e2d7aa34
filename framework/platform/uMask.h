// Windows wildcard masks on file names.
#pragma once

#include <string_view>

namespace parlovex {

// True when name matches mask with Windows semantics: the case of ASCII letters is ignored, "*"
// matches any run of characters, "?" any one character (one UTF-8 sequence), "*.*" (like "*")
// matches every name, also one without a dot, and a mask ending in ".*" also matches the name
// without an extension ("readme.*" matches "readme").
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace parlovex
