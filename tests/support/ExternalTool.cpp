#include "support/ExternalTool.h"

#include <cstdio>
#include <cstdlib>

#include "support/CliRun.h"

namespace parlovex::test {

bool ToolAvailable(const std::string& command) {
  const std::string quiet = "(" + command + ") >/dev/null 2>&1";
  return std::system(quiet.c_str()) == 0;
}

std::string IconvFile(const std::string& path, const std::string& from, const std::string& to) {
  const std::string command =
      "iconv -f " + Quote(from) + " -t " + Quote(to) + " " + Quote(path) + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return ::pclose(pipe) == 0 ? out : std::string();
}

bool XmlLintAccepts(const std::string& path) {
  return std::system(("xmllint --noout " + Quote(path) + " >/dev/null").c_str()) == 0;
}

}  // namespace parlovex::test
