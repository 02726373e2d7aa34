// The window's command line: a whole line read against the program's parameter table, and the
// arguments a shell hands over, joined into one line as the program joins its argv and read
// back, which must call the same handlers with the same values as the arguments one by one.
//
// Input: the line; for the second check the same bytes split at NUL bytes into the arguments
// (the program's name first).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "framework/settings/uParams.h"

namespace {

std::string Joined(const std::vector<std::string>& calls) {
  std::string text;
  for (const std::string& call : calls) text += call + "\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlovex;
  fuzz::QuietRun();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::ReadWindowCommandLine(input);

  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= input.size(); ++i) {
    if (i < input.size() && input[i] != '\0') continue;
    args.emplace_back(input.substr(start, i - start));
    start = i + 1;
  }
  // A quotation mark inside an argument is passed on as it is and would change the splitting.
  if (args.size() < 2 || input.find('"') != std::string_view::npos) return 0;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  const std::string line = ProcessCommandLine(static_cast<int>(argv.size()), argv.data());
  const std::vector<std::string> fromLine = fuzz::ReadWindowCommandLine(line);
  const std::vector<std::string> oneByOne =
      fuzz::ProcessWindowParams(std::vector<std::string>(args.begin() + 1, args.end()));
  if (fromLine != oneByOne) {
    fuzz::Fail("the joined command line reads differently",
               line + "\n" + Joined(fromLine) + "<->\n" + Joined(oneByOne));
  }
  return 0;
}
