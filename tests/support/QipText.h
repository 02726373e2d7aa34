// QIP history text written by hand in the tests, so that the readers meet bytes our writer did
// not make.
#pragma once

#include <string>

namespace parlovex::test {

// One message block: the separator line of its direction, "name (when)", the text and the blank
// line, every line ending with CR LF.
std::string QipBlock(bool incoming, const std::string& name, const std::string& when,
                     const std::string& text);

}  // namespace parlovex::test
