// Process-level services of the operating system: error texts, environment, the program file,
// the user, and a monotonic clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parlovex {

// The system's message for an errno value ("No such file or directory"), untrimmed.
std::string ErrnoText(int code);

// The value of an environment variable; nullopt when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);
// The value of an environment variable; empty when it is not set.
std::string EnvironmentValue(const std::string& name);
// The whole process environment as name/value pairs, each entry split at its first "=".
std::vector<std::pair<std::string, std::string>> EnvironmentStrings();

// The real path of the running program (from /proc/self/exe); empty when it cannot be read.
std::string ExecutableFileName();
// The current working folder, without a trailing "/"; empty when it cannot be read.
std::string CurrentFolder();

// The user's home folder: HOME, else the password database entry; no trailing "/".
std::string HomeFolder();
// The login name: USERNAME, else USER, else the password database entry.
std::string LoginName();

// Milliseconds of a monotonic clock (the tick count); only differences mean something.
std::uint64_t TickCount();

// Asks for transparent huge pages for the heap memory the allocator took from the system since
// the last call (where the system gives them only on request), so that filling it costs one
// page fault per 2 MiB instead of one per 4 KiB; the first call also makes the heap grow in large
// steps, leaving room that is advised before it is touched. Cheap when the heap has not grown:
// meant to be called often from long loops.
void AdviseHugePagesForHeap();

// Makes every thread allocate from the heap AdviseHugePagesForHeap advises. The allocator gives
// each further thread an arena of its own, whose memory that advice does not reach: a run on a
// worker thread would fill its memory 4 KiB page by 4 KiB page. Call it first thing in main,
// before any thread starts (a thread that has allocated keeps its arena). For a program whose
// other threads allocate little (a window's), the shared arena costs nothing measurable.
void ShareHeapWithAllThreads();

}  // namespace parlovex
