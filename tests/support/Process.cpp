/*
 * Runs shell commands through popen and quotes arguments for the shell.
 */
#include "support/Process.h"

#include <sys/wait.h>

#include <cstdio>

namespace parlovex::test {

TCommandResult RunCommand(const std::string& command) {
  TCommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  // Reading to end of file keeps the child from blocking on a full pipe before pclose waits for
  // it.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.Out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status != -1 && WIFEXITED(status)) result.Code = WEXITSTATUS(status);
  return result;
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  // Each ' becomes '\'' (close the quote, an escaped quote, reopen), so it's turns into 'it'\''s'.
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace parlovex::test
