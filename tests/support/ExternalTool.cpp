#include "support/ExternalTool.h"

#include <cstdlib>

namespace parlovex::test {

bool ToolAvailable(const std::string& command) {
  const std::string quiet = "(" + command + ") >/dev/null 2>&1";
  return std::system(quiet.c_str()) == 0;
}

}  // namespace parlovex::test
