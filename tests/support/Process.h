// Runs a shell command as a child process and collects its standard output: the one way the
// tests start a program of the system or of the build and read what it wrote.
#pragma once

#include <string>

namespace parlovex::test {

struct TCommandResult {
  int Code = -1;    // the exit code; -1 when the command did not start or did not exit by itself
  std::string Out;  // everything it wrote to standard output
};

// Runs command through /bin/sh; standard error and input stay the test's unless the command
// redirects them.
TCommandResult RunCommand(const std::string& command);

// The text in single quotes for the shell, single quotes inside escaped.
std::string Quote(const std::string& text);

}  // namespace parlovex::test
