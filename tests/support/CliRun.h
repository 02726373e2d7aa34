// Runs the command-line program as a child process through the shell, the way a user runs it,
// and collects its exit code and output; shared by the end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/Process.h"

namespace parlovex::test {

// The program under test, as the build put it.
const std::string& CliProgram();

// A whole file as bytes ("" when it cannot be read).
std::string ReadAll(const std::filesystem::path& file);

struct TCliCall {
  std::filesystem::path WorkDir;        // the program's current folder
  std::filesystem::path AppData;        // its private settings folder (APPDATA)
  std::filesystem::path CaptureDir;     // where stdout.txt and stderr.txt are kept
  std::string Env = "USERNAME=tester";  // further "NAME=value" assignments
};

struct TCliResult {
  int Code = -1;  // the exit code; -1 when the program did not exit by itself
  std::string Out;
  std::string Err;
  // The run message lines of Out without their time: "Level TAB text"; a line of another form
  // comes back as "UNEXPECTED: " + line, an empty line stays empty.
  std::vector<std::string> Messages;
};

// Runs the program with args under LC_ALL=C.UTF-8 and the call's environment.
TCliResult RunCli(const TCliCall& call, const std::vector<std::string>& args);

}  // namespace parlovex::test
