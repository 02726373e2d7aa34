// Shared pieces of the libFuzzer targets: a private scratch folder for the readers that take
// file names, a quiet message setup, and the checks that stop a run with a clear reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parlovex::fuzz {

// Silences every message channel and empties the message list, so that a long run neither
// prints nor grows. Call at the start of every input.
void QuietRun();

// Writes bytes to name inside the process's private scratch folder (made on first use, removed
// at exit) and returns the full path.
std::string WriteScratchFile(std::string_view name, std::string_view bytes);
// The full path of name inside the scratch folder, without writing anything.
std::string ScratchPath(std::string_view name);
// Removes name from the scratch folder when it is there.
void RemoveScratchFile(std::string_view name);
// The whole content of a file; empty when it does not exist.
std::string ReadWholeFile(const std::string& path);

// The window's parameter table: "Log" as the log registers it, then "Help", "Minimized" and
// "Exit", which here only record their calls. The log is started on first use (in the scratch
// folder) and kept at level None between lines, so that it writes nothing.
//
// Reads a whole command line (ReadCommandLine) and returns the calls in order, "Name=value",
// followed by the log level the line left behind.
std::vector<std::string> ReadWindowCommandLine(std::string_view line);
// The same for tokens given one by one to ProcessParam, tokens shorter than two bytes skipped as
// ReadCommandLine skips them.
std::vector<std::string> ProcessWindowParams(const std::vector<std::string>& tokens);

// Prints what went wrong (with the offending bytes escaped) and aborts, which libFuzzer records
// as a crash together with the input.
[[noreturn]] void Fail(std::string_view what, std::string_view detail = {});
// Fails unless text is valid UTF-8.
void CheckUtf8(std::string_view what, std::string_view text);

}  // namespace parlovex::fuzz
