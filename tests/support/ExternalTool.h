// Tests that prove something with a program of the system (iconv, xmllint, python3-dbf) skip
// where it is missing instead of failing.
#pragma once

#include <string>

namespace parlovex::test {

// True when the shell command runs and exits 0 (its output is discarded).
bool ToolAvailable(const std::string& command);

}  // namespace parlovex::test

// Ends the test as skipped unless command runs; what names the missing tool.
#define PARLOVEX_SKIP_WITHOUT_TOOL(command, what)                                               \
  do {                                                                                          \
    if (!::parlovex::test::ToolAvailable(command)) GTEST_SKIP() << what << " is not available"; \
  } while (false)
