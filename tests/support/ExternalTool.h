// Tests that prove something with a program of the system (iconv, xmllint, python3-dbf) skip
// where it is missing instead of failing; the few ways the tests call those programs.
#pragma once

#include <string>

namespace parlovex::test {

// True when the shell command runs and exits 0 (its output is discarded).
bool ToolAvailable(const std::string& command);

// iconv's conversion of a file from one encoding into another ("" when iconv fails).
std::string IconvFile(const std::string& path, const std::string& from, const std::string& to);

// True when xmllint reads the file as well-formed XML (its complaints go to standard error).
bool XmlLintAccepts(const std::string& path);

}  // namespace parlovex::test

// Ends the test as skipped unless command runs; what names the missing tool.
#define PARLOVEX_SKIP_WITHOUT_TOOL(command, what)                                               \
  do {                                                                                          \
    if (!::parlovex::test::ToolAvailable(command)) GTEST_SKIP() << what << " is not available"; \
  } while (false)
