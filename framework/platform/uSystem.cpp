/*
 * Wraps process and user queries of the C library: error texts, the environment, the executable's
 * path, the working folder, home and login names, a millisecond clock and two glibc malloc
 * settings. Buffers for readlink and getcwd start at 4096 bytes and double up to 1 MiB before
 * giving up with an empty string. Home and login names come from the environment first and fall
 * back to the password entry of the effective user. AdviseHugePagesForHeap keeps the end of the
 * heap it has already advised in a static, so each call advises only what has grown since.
 */
#include "framework/platform/uSystem.h"

#include <malloc.h>
#include <pwd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace parlovex {

namespace {

// strerror_r comes in two flavours; both are handled by overloading on the result type.
[[maybe_unused]] std::string ErrnoResult(int result, const char* buffer) {
  // The int-returning flavour fills buffer and returns 0 on success. The other returns a pointer
  // that need not point into buffer, so that pointer is used directly.
  return result == 0 ? std::string(buffer) : std::string();
}
[[maybe_unused]] std::string ErrnoResult(const char* result, const char*) {
  return result ? std::string(result) : std::string();
}

std::string PasswordEntryField(bool home) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  // A zero return with result null means the user has no entry; this and a failing call both give
  // an empty string.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result)
    return {};
  const char* field = home ? result->pw_dir : result->pw_name;
  return field ? std::string(field) : std::string();
}

}  // namespace

std::string ErrnoText(int code) {
  char buffer[512] = {};
  std::string text = ErrnoResult(::strerror_r(code, buffer, sizeof buffer), buffer);
  if (text.empty()) text = "Unknown error " + std::to_string(code);
  return text;
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string EnvironmentValue(const std::string& name) {
  return EnvironmentVariable(name).value_or(std::string());
}

std::vector<std::pair<std::string, std::string>> EnvironmentStrings() {
  std::vector<std::pair<std::string, std::string>> result;
  // environ may be null. An entry without '=' becomes a name with an empty value, and splitting at
  // the first '=' keeps any later '=' in the value.
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos)
      result.emplace_back(std::string(text), std::string());
    else
      result.emplace_back(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
  }
  return result;
}

std::string ExecutableFileName() {
  std::vector<char> buffer(4096);
  for (;;) {
    // readlink adds no terminator, and a result that fills the whole buffer may be cut off, so the
    // buffer doubles and the call repeats.
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size())
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    if (buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
    // Only ERANGE, a path longer than the buffer, earns a bigger buffer; any other error returns
    // empty.
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string HomeFolder() {
  std::string home = EnvironmentValue("HOME");
  // The password entry is read only when HOME is unset or empty. Trailing slashes are then
  // trimmed, but a lone "/" stays.
  if (home.empty()) home = PasswordEntryField(true);
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

std::string LoginName() {
  // USERNAME wins over USER, and the password entry is the last resort.
  std::string name = EnvironmentValue("USERNAME");
  if (name.empty()) name = EnvironmentValue("USER");
  if (name.empty()) name = PasswordEntryField(false);
  return name;
}

std::uint64_t TickCount() {
  // steady_clock never goes back, so the difference of two values measures elapsed time even when
  // the wall clock is set.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void AdviseHugePagesForHeap() {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  // The heap grows by this much beyond each request, so that most of it is still untouched
  // when it is advised.
  constexpr int kTopPad = 64 << 20;
  static std::atomic<std::uintptr_t> advisedEnd{0};
  std::uintptr_t from = advisedEnd.load(std::memory_order_relaxed);
  // Only whole huge pages are advised, so the current break is rounded down to a 2 MiB boundary.
  const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0)) & ~(kHugePage - 1);
  // Example: on the first call, a break of 5 MiB + 1 byte rounds up to 6 MiB as the start, which
  // leaves the partly used page before it unadvised.
  if (from == 0) {
    ::mallopt(M_TOP_PAD, kTopPad);
    // What the heap held before the first call stays as it is.
    from = (reinterpret_cast<std::uintptr_t>(::sbrk(0)) + kHugePage - 1) & ~(kHugePage - 1);
    advisedEnd.store(from, std::memory_order_relaxed);
  }
  // Nothing is advised when the heap has not grown past a whole huge page since the last advice.
  // compare_exchange lets only the one caller that still sees the old end advise the new range, so
  // a caller that lost a race returns.
  if (end <= from || !advisedEnd.compare_exchange_strong(from, end)) return;
  ::madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
}

// With M_ARENA_MAX at 1, every thread allocates from glibc's main arena instead of per-thread
// arenas.
void ShareHeapWithAllThreads() {
  ::mallopt(M_ARENA_MAX, 1);
}

}  // namespace parlovex
