// An independent check of UTF-8 for the invariants of the damaged-input tests: whatever the
// readers make of broken bytes, the text they hand on is well-formed.
#pragma once

#include <string_view>

namespace parlovex::test {

// True when text is a sequence of shortest-form UTF-8 characters up to U+10FFFF. A lone UTF-16
// surrogate encoded in three bytes (ED A0..BF xx) counts as well-formed when allowSurrogates:
// the readers keep a wide cell's lone surrogate that way rather than drop it.
bool IsWellFormedUtf8(std::string_view text, bool allowSurrogates = true);

}  // namespace parlovex::test
