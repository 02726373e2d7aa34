/*
 * Implements the shared fuzz helpers on top of one scratch folder per process, made on the first
 * call to ScratchFolder and removed when static objects are destroyed. The file helpers all build
 * paths through ScratchPath. The window parameter table is registered once, and its handlers
 * append to one static call list: EnsureWindowParams empties that list before each reading and
 * TakeParamCalls drains it afterwards. Fail and CheckUtf8 end the run by aborting.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/core/uCharset.h"
#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/settings/uParams.h"
#include "history/models/uRunMessage.h"

namespace parlovex::fuzz {

namespace {

// The scratch folder lives as long as the process; libFuzzer runs every input in one process.
class TScratch {
 public:
  TScratch() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to "/tmp", giving "/tmp/parlovex-fuzz-XXXXXX". mkdtemp
    // rewrites the Xs in place, hence data().
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/parlovex-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) Fail("cannot create the scratch folder", pattern);
    // The trailing slash lets ScratchPath append a bare file name.
    FPath = pattern + "/";
  }
  ~TScratch() {
    // The error_code overload keeps the destructor from throwing if the folder is already gone.
    std::error_code error;
    std::filesystem::remove_all(FPath, error);
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

const std::string& ScratchFolder() {
  // A function-local static is built on first use and destroyed at process exit.
  static const TScratch scratch;
  return scratch.Path();
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  // Only the first 400 bytes are shown. Printable ASCII passes through, and everything else, the
  // backslash included, becomes "\xHH": a newline gives "\x0A".
  for (const char ch : bytes.substr(0, 400)) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  if (bytes.size() > 400) out += "...";
  return out;
}

std::vector<std::string>& ParamCalls() {
  static std::vector<std::string> calls;
  return calls;
}

void EnsureWindowParams() {
  // The lambda runs once, so the table is cleared and filled only on the first call.
  static const bool registered = [] {
    ClearParams();
    StartMainLog(ScratchPath("main.log"), "");
    for (const char* name : {"Help", "Minimized", "Exit"}) {
      // The name is a string literal, so capturing the pointer stays valid. A value "x" for Exit
      // records "Exit=x".
      RegisterParam(name, name, [name](std::string_view value, std::size_t) {
        ParamCalls().push_back(std::string(name) + "=" + std::string(value));
      });
    }
    return true;
  }();
  (void)registered;
  // Calls left over from the previous input must not reach the next comparison.
  ParamCalls().clear();
  MainLog->SetLoggingLevel(mlNone);
}

std::vector<std::string> TakeParamCalls() {
  // A moved-from vector is valid but unspecified, so it is cleared explicitly.
  std::vector<std::string> calls = std::move(ParamCalls());
  ParamCalls().clear();
  // Appending the level makes a level change caused by the line part of the compared result.
  calls.push_back("Log level " + std::to_string(static_cast<int>(MainLog->LoggingLevel())));
  MainLog->SetLoggingLevel(mlNone);
  return calls;
}

}  // namespace

std::vector<std::string> ReadWindowCommandLine(std::string_view line) {
  EnsureWindowParams();
  ReadCommandLine(line);
  return TakeParamCalls();
}

std::vector<std::string> ProcessWindowParams(const std::vector<std::string>& tokens) {
  EnsureWindowParams();
  for (const std::string& token : tokens) {
    if (token.size() >= 2) ProcessParam(token);
  }
  return TakeParamCalls();
}

void QuietRun() {
  SetRunMessageSink({});
  SetMessageDialogHandler({});
  ResetMessageList();
}

std::string ScratchPath(std::string_view name) {
  return ScratchFolder() + std::string(name);
}

std::string WriteScratchFile(std::string_view name, std::string_view bytes) {
  const std::string path = ScratchPath(name);
  // Truncation keeps a shorter input from leaving the tail of a longer one behind.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing first makes errors from the final flush show in the stream state.
  out.close();
  if (!out) Fail("cannot write the scratch file", path);
  return path;
}

void RemoveScratchFile(std::string_view name) {
  std::error_code error;
  std::filesystem::remove(ScratchPath(name), error);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file leaves the stream failed, and the iterators then yield an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Fail(std::string_view what, std::string_view detail) {
  // %.*s is used because a string_view need not end in NUL.
  std::fprintf(stderr, "\n*** Fuzz check failed: %.*s\n", static_cast<int>(what.size()),
               what.data());
  if (!detail.empty()) std::fprintf(stderr, "    %s\n", Escaped(detail).c_str());
  std::fflush(stderr);
  std::abort();
}

void CheckUtf8(std::string_view what, std::string_view text) {
  if (!IsValidUTF8(text)) Fail(std::string(what) + " is not valid UTF-8", text);
}

}  // namespace parlovex::fuzz
