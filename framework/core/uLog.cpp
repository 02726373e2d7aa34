/*
 * Writes timestamped, escaped log lines to a UTF-8 file and manages the process's main log. A TLog
 * opens its file when it is built, trying numbered names when needed and archiving an oversized
 * file, and gives an empty file the UTF-8 mark and the header. Lines then arrive through Add and
 * are filtered by Admits before any formatting. Each line is written at once under the mutex, or
 * collected in FData until Flush. StartMainLog moves an older log beside the program into the new
 * place, creates MainLog, and registers the "Log" parameter whose callback changes MainLog's
 * level.
 */
#include "framework/core/uLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "framework/core/uFile.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uParamTable.h"
#include "framework/core/uProjectInfo.h"
#include "framework/platform/uAscii.h"
#include "framework/platform/uFd.h"
#include "framework/platform/uFileSystem.h"

namespace parlovex {

// Read without a lock by MainLogAdd, MainLogAdmits and the "Log" parameter callback.
std::unique_ptr<TLog> MainLog;

namespace {

// One try under the asked name plus eight numbered names.
constexpr std::size_t kMaxOpenAttempts = 9;

// The tail of fileName beyond what RemoveFileExt keeps, so that RemoveFileExt(name) +
// ExtensionOf(name) gives name back.
std::string ExtensionOf(const std::string& fileName) {
  return fileName.substr(RemoveFileExt(fileName).size());
}

// Opens a log file for appending; -1 when it cannot be opened. No question is asked: a log that
// cannot be written must not stop the program or other threads.
int OpenLogFile(const std::string& name) {
  // O_APPEND puts every write at the end of the file, even when another process appends too.
  // O_CLOEXEC keeps the descriptor out of child programs, and the umask narrows 0666.
  return RetryOnInterrupt(
      [&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666); });
}

std::int64_t LogFileSize(int fd) {
  struct stat st {};
  // A failed fstat reads as an empty file.
  return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

}  // namespace

std::string EscapeLogText(std::string_view text) {
  std::string result;
  // Leaves room for a few escapes; more make the string grow as usual.
  result.reserve(text.size() + 8);
  for (const char c : text) {
    switch (c) {
      case '\a':
        result += "\\a";
        break;
      case '\b':
        result += "\\b";
        break;
      case '\t':
        result += "\\t";
        break;
      case '\n':
        result += "\\n";
        break;
      case '\v':
        result += "\\v";
        break;
      case '\f':
        result += "\\f";
        break;
      case '\r':
        result += "\\r";
        break;
      case '\x1B':
        result += "\\e";
        break;
      case '\\':
        result += "\\\\";
        break;
      default:
        // Any other control character, so that no byte of a message acts on a terminal that
        // shows the log.
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') {
          static constexpr char kHex[] = "0123456789ABCDEF";
          result += "\\x";
          result += kHex[static_cast<unsigned char>(c) >> 4];
          // High nibble, then low nibble: byte 0x01 becomes \x01 and 0x7F becomes \x7F.
          result += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
          // Printable ASCII and every byte from 0x80 up, such as UTF-8 sequences, stay unchanged;
          // the unsigned cast above keeps those bytes from counting as negative.
          result += c;
        }
        break;
    }
  }
  return result;
}

std::string FormatLogLine(TDateTime logTime, std::string_view line, TMessageLevel level) {
  std::string text = DateTimeToText(logTime, 3, nkFixed);
  text += '\t';
  // The first letter of the level name: W for Warning, F for Fatal Error. Escaping keeps each line
  // to exactly three TAB-separated fields.
  text += MessageLevelName(level).substr(0, 1);
  text += '\t';
  text += EscapeLogText(line);
  text += "\r\n";
  return text;
}

TDateTime NowDateTime() {
  using namespace std::chrono;
  // Milliseconds since the Unix epoch become seconds with a fraction, so the log time keeps its
  // milliseconds.
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return UnixTimeToLocalDateTime(static_cast<double>(ms) / 1000.0);
}

// ---- TLog ----------------------------------------------------------------------------------

TLog::TLog(std::string_view fileName, TMessageLevel logLevel, bool directWrite)
    : FFileName(fileName), FDirectWrite(directWrite), FLoggingLevel(logLevel) {
  try {
    if (OpenFile()) {
      // Size 0 means a new file, which gets the mark and then the header. A file no longer than
      // the mark gets only the header. A longer file is appended to as it is.
      const std::int64_t size = LogFileSize(FHandle.Get());
      const std::string_view bom = FileCharsetMarks[static_cast<std::size_t>(fcUTF8)];
      if (size == 0) WriteAll(FHandle.Get(), bom);
      if (size <= static_cast<std::int64_t>(bom.size())) WriteAll(FHandle.Get(), kLogHeader);
    }
    // Written only when the level admits mlInformation. In collecting mode the line waits in FData
    // even without a file.
    Add("Started Version " + ProjectInfo(piFileVersion), mlInformation);
  } catch (...) {
    // Logging never fails towards the caller: the program runs on without the log file.
  }
}

bool TLog::OpenFile() {
  std::string name = FFileName;
  for (std::size_t attempt = 1; attempt <= kMaxOpenAttempts; ++attempt) {
    FHandle.Reset(OpenLogFile(name));
    if (FHandle.Valid()) break;
    if (attempt < kMaxOpenAttempts) {
      // Each new name is built from the previous one, so the digits pile up: "run.log",
      // "run1.log", "run12.log", "run123.log".
      name = RemoveFileExt(name) + std::to_string(attempt) + ExtensionOf(name);
    }
  }
  if (!FHandle.Valid()) return false;
  // FileName reports this name, the one that actually opened.
  FFileName = name;

  // An oversized file is closed and renamed to name_<day of its last change>. A new file is then
  // opened under the old name, and the constructor gives it the mark and the header.
  if (LogFileSize(FHandle.Get()) > kLogArchiveSize) {
    FHandle.Close();
    const std::string resolved = ResolvePath(name);
    TDateTime modified = 0;
    GetFileModified(resolved, modified);
    const std::string archive =
        RemoveFileExt(resolved) + "_" + DateToText(modified, nkFixed) + ExtensionOf(resolved);
    // When an archive of that day exists already, the log keeps growing.
    if (FileStatus(archive).Kind == fkNone) ::rename(resolved.c_str(), archive.c_str());
    // When the rename did not happen, this reopens the same large file.
    FHandle.Reset(OpenLogFile(name));
    if (!FHandle.Valid()) return false;
  }
  return true;
}

TLog::~TLog() {
  // Add(line) reads the clock outside its own try, so this try catches that as well.
  try {
    Add("Finished", mlInformation);
    Flush();
  } catch (...) {
  }
  FHandle.Close();
  FFileName.clear();
}

bool TLog::FileOpened() const {
  return FHandle.Valid();
}

void TLog::Add(std::string_view line, TMessageLevel messageLevel) {
  // The check comes first so that a filtered line costs no clock read.
  if (!Admits(messageLevel)) return;
  Add(NowDateTime(), line, messageLevel);
}

void TLog::Add(TDateTime logTime, std::string_view line, TMessageLevel messageLevel) {
  // Checked again because callers may use this overload directly with their own time.
  if (!Admits(messageLevel)) return;
  try {
    // Formatting runs outside the lock. Only the write or append is serialized, so lines from
    // different threads never mix.
    const std::string text = FormatLogLine(logTime, line, messageLevel);
    const std::lock_guard lock(FMutex);
    if (FDirectWrite) {
      // When no file is open, WriteText drops the line.
      WriteText(text);
    } else {
      FData += text;
    }
  } catch (...) {
    // A line that cannot be built or written is lost; the log goes on.
  }
}

void TLog::WriteText(const std::string& text) {
  if (FHandle.Valid()) WriteAll(FHandle.Get(), text);
}

void TLog::Flush() {
  try {
    const std::lock_guard lock(FMutex);
    if (!FHandle.Valid()) return;
    // When no file is open, the function returns above and FData keeps growing.
    if (!FDirectWrite && !FData.empty()) {
      WriteAll(FHandle.Get(), FData);
      FData.clear();
    }
    ::fdatasync(FHandle.Get());
  } catch (...) {
  }
}

// ---- The main log --------------------------------------------------------------------------

void MainLogAdd(std::string_view line, TMessageLevel messageLevel) {
  if (TLog* log = MainLog.get()) log->Add(line, messageLevel);
}

bool MainLogAdmits(TMessageLevel messageLevel) {
  const TLog* log = MainLog.get();
  // False when there is no MainLog, so callers can skip building text nobody writes.
  return log && log->Admits(messageLevel);
}

std::string ConvertOldLogText(std::string_view oldText) {
  // An old line "S<TAB><time>" becomes "<time><TAB>I<TAB>Started". Every converted line gets level
  // I, and a line without a TAB becomes "<TAB>I<TAB><event>".
  std::string result(kLogHeader);
  std::size_t pos = 0;
  while (pos < oldText.size()) {
    std::size_t end = oldText.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = oldText.size();
    const std::string_view line = oldText.substr(pos, end - pos);
    pos = end;
    if (pos < oldText.size() && oldText[pos] == '\r') ++pos;
    // CR LF counts as one line end. A lone CR or a lone LF also ends a line. LF CR leaves an empty
    // line, which the next check skips.
    if (pos < oldText.size() && oldText[pos] == '\n') ++pos;
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    const std::string_view first = line.substr(0, tab);
    const std::string_view rest =
        tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    std::string event;
    for (const char c : first) {
      if (c == 'S') {
        event += "Started";
      } else if (c == 'F') {
        event += "Finished";
      } else {
        event += c;
      }
    }
    result.append(rest).append("\tI\t").append(event).append("\r\n");
  }
  return result;
}

namespace {

// "Log" is the first parameter of the table: the log starts before anything else registers.
// Registered once per table, however often the log is started.
void RegisterLogParam() {
  if (ParamRegistered("Log")) return;
  RegisterParam("Log", LogLevelParamDescription(), [](std::string_view value, std::size_t) {
    // Looks MainLog up when the value is applied, so the callback does nothing while no log
    // exists.
    if (MainLog) MainLog->SetLoggingLevel(LogLevelFromParam(value));
  });
}

}  // namespace

void StartMainLog(std::string_view logFileName, std::string_view oldLogFileName) {
  try {
    const std::string logName = ResolvePath(logFileName);
    const std::string oldLog = ResolvePath(oldLogFileName);
    CreateFolder(ParentFolder(logName));
    std::string text;
    // Moves lines only from a different old file that exists and can be read.
    if (!oldLogFileName.empty() && oldLog != logName && FileExists(oldLog) &&
        ReadTextFile(oldLog, text)) {
      // current: the new log is longer than FileCharsetMarks[1], so it is taken to hold lines
      // already.
      const bool current = FileStatus(logName).Size > FileCharsetMarks[1].size();
      bool moved = false;
      // Text that does not start with ';' has no header and is converted. Empty text goes to the
      // branches below.
      if (!text.empty() && text.front() != ';') {
        std::string converted = ConvertOldLogText(text);
        // A log already in place keeps its lines: the old ones are added behind them.
        if (current) converted.erase(0, kLogHeader.size());
        moved = WriteTextFile(logName, converted, current, fcUTF8);
      } else if (current) {
        if (!text.empty() && text.starts_with(kLogHeader)) text.erase(0, kLogHeader.size());
        moved = WriteTextFile(logName, text, true, fcUTF8);
      } else {
        // When the new place holds no lines, the old file is renamed to it instead of copied.
        RenameOneFile(oldLog, logName);
      }
      // The old file is deleted only after its text was written.
      if (moved) DeleteOneFile(oldLog);
    }
    auto log = std::make_unique<TLog>(logName, mlInformation, true);
    // Assigned only after the TLog is fully built.
    MainLog = std::move(log);
  } catch (...) {
    // The program runs on without a log.
  }
  // Runs even when the log could not be created.
  RegisterLogParam();
}

void StartMainLog() {
  StartMainLog(MainLogFileName(), ExeDir() + ProjectInfo(piInternalName) + ".log");
}

void StopMainLog() {
  // Moving out empties MainLog before the destructor runs, so a MainLogAdd during it finds no log.
  std::unique_ptr<TLog> log = std::move(MainLog);
  MainLog.reset();
  log.reset();
}

std::string LogLevelParamDescription() {
  // Gives "Logging level: Log[Confirmation|Debug|Information|Warning|Error|Fatal Error|None]".
  std::string text = "Logging level: Log[";
  for (int i = 0; i < kMessageLevelCount; ++i) {
    if (i > 0) text += '|';
    text += MessageLevelNames[static_cast<std::size_t>(i)];
  }
  text += ']';
  return text;
}

TMessageLevel LogLevelFromParam(std::string_view value) {
  // Empty text, a single character other than '0', and an unknown name all give mlInformation. Any
  // text starting with '0' gives mlNone. "FATALERROR" and "Fatal Error" both fold to "fatalerror"
  // and give mlFatalError.
  if (value.empty()) return mlInformation;
  if (value.front() == '0') return mlNone;
  if (value.size() < 2) return mlInformation;
  // Letter case and blanks do not count, so that "Fatal Error", which the help text offers,
  // is reachable ("Fatal Error" capitalised as one word would be "Fatal error").
  const auto folded = [](std::string_view text) {
    std::string result;
    for (const char c : text) {
      if (c != ' ') result += AsciiLower(c);
    }
    return result;
  };
  const std::string name = folded(value);
  for (int i = 0; i < kMessageLevelCount; ++i) {
    if (folded(MessageLevelNames[static_cast<std::size_t>(i)]) == name) {
      return static_cast<TMessageLevel>(i);
    }
  }
  return mlInformation;
}

}  // namespace parlovex
