/*
 * Runs system programs through the shell. The availability check discards all output, iconv's
 * output is collected through RunCommand, and xmllint reports only through its exit status.
 */
#include "support/ExternalTool.h"

#include <cstdlib>
#include <utility>

#include "support/Process.h"

namespace parlovex::test {

bool ToolAvailable(const std::string& command) {
  // The parentheses run the command in a subshell, so the redirections cover every part of a
  // compound command such as "a && b".
  const std::string quiet = "(" + command + ") >/dev/null 2>&1";
  return std::system(quiet.c_str()) == 0;
}

std::string IconvFile(const std::string& path, const std::string& from, const std::string& to) {
  const std::string command =
      "iconv -f " + Quote(from) + " -t " + Quote(to) + " " + Quote(path) + " 2>/dev/null";
  TCommandResult result = RunCommand(command);
  return result.Code == 0 ? std::move(result.Out) : std::string();
}

bool XmlLintAccepts(const std::string& path) {
  return std::system(("xmllint --noout " + Quote(path) + " >/dev/null").c_str()) == 0;
}

}  // namespace parlovex::test
