/*
 * Runs the built command-line program through std::system. The shell command changes into the work
 * folder, sets APPDATA, LC_ALL and the caller's extra assignments through env, and sends stdout
 * and stderr to files in the capture folder, which are then read whole. Stdout is split into
 * lines, and the leading time and tab are stripped from each run message line.
 */
#include "support/CliRun.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace parlovex::test {

const std::string& CliProgram() {
  // The path is built once, from the build folder the tests were compiled against.
  static const std::string program = std::string(PARLOVEX_BINARY_DIR) + "/cli/parlovex-cli";
  return program;
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened yields an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TCliResult RunCli(const TCliCall& call, const std::vector<std::string>& args) {
  std::string command = "cd " + Quote(call.WorkDir.string()) +
                        " && env APPDATA=" + Quote(call.AppData.string()) + " LC_ALL=C.UTF-8 " +
                        call.Env + " " + Quote(CliProgram());
  // call.Env is not quoted, so it can hold several assignments; each argument is quoted
  // separately.
  for (const std::string& arg : args) command += " " + Quote(arg);
  const std::filesystem::path out = call.CaptureDir / "stdout.txt";
  const std::filesystem::path err = call.CaptureDir / "stderr.txt";
  command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
  const int status = std::system(command.c_str());
  TCliResult result;
  // A run that ended by a signal gives -1.
  result.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.Out = ReadAll(out);
  result.Err = ReadAll(err);
  // A message line is a date, a time with three decimal places and a tab in front of the text;
  // only that text is kept.
  static const std::regex timed(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t(.*)$)");
  std::istringstream lines(result.Out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    // Other non-empty lines get an "UNEXPECTED: " prefix, so a test comparing messages fails on
    // them.
    if (std::regex_match(line, match, timed))
      result.Messages.push_back(match[1]);
    else
      result.Messages.push_back(line.empty() ? line : "UNEXPECTED: " + line);
  }
  return result;
}

}  // namespace parlovex::test
