#include "framework/core/uLog.h"

#include <cctype>
#include <chrono>

#include "framework/core/uFile.h"
#include "framework/core/uFiles.h"
#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uProjectInfo.h"
#include "framework/platform/uFileSystem.h"

namespace parlovex {

std::unique_ptr<TLog> MainLog;

namespace {

// True while this thread writes a log file: the file layer's own lines about that write are
// dropped instead of recursing into the log.
thread_local bool tlWritingLog = false;

class TWritingLog {
 public:
  TWritingLog() : FOld(tlWritingLog) { tlWritingLog = true; }
  ~TWritingLog() { tlWritingLog = FOld; }
  TWritingLog(const TWritingLog&) = delete;
  TWritingLog& operator=(const TWritingLog&) = delete;

 private:
  bool FOld;
};

constexpr std::size_t kMaxOpenAttempts = 9;

std::string ExtensionOf(const std::string& fileName) {
  return fileName.substr(RemoveFileExt(fileName).size());
}

}  // namespace

std::string EscapeLogText(std::string_view text) {
  std::string result;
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
        result += c;
        break;
    }
  }
  return result;
}

std::string FormatLogLine(TDateTime logTime, std::string_view line, TMessageLevel level) {
  std::string text = DateTimeToText(logTime, 3, nkFixed);
  text += '\t';
  text += MessageLevelName(level).substr(0, 1);
  text += '\t';
  text += EscapeLogText(line);
  text += "\r\n";
  return text;
}

TDateTime NowDateTime() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return UnixTimeToLocalDateTime(static_cast<double>(ms) / 1000.0);
}

// ---- TLog ----------------------------------------------------------------------------------

TLog::TLog(std::string_view fileName, TMessageLevel logLevel, bool directWrite)
    : FFileName(fileName),
      FFile(std::make_unique<TFile>()),
      FDirectWrite(directWrite),
      FLoggingLevel(logLevel) {
  try {
    if (OpenFile()) {
      const TWritingLog writing;
      if (FFile->FileSize() <= static_cast<std::int64_t>(FileCharsetMarks[1].size())) {
        FFile->BlockWrite(kLogHeader.data(), kLogHeader.size());
      }
    }
    Add("Started Version " + ProjectInfo(piFileVersion), mlInformation);
  } catch (...) {
    // Logging never fails towards the caller: the program runs on without the log file.
  }
}

bool TLog::OpenFile() {
  const TWritingLog writing;
  std::string name = FFileName;
  bool opened = false;
  for (std::size_t attempt = 1; attempt <= kMaxOpenAttempts; ++attempt) {
    if (FFile->Open(name, fmAppend, kFileFlagSequentialScan)) {
      opened = true;
      break;
    }
    if (attempt < kMaxOpenAttempts) {
      name = RemoveFileExt(name) + std::to_string(attempt) + ExtensionOf(name);
    }
  }
  if (!opened) return false;
  FFileName = name;

  if (FFile->FileSize() > kLogArchiveSize) {
    FFile->Close(false, false);
    const std::string resolved = ResolvePath(name);
    TDateTime modified = 0;
    GetFileModified(resolved, modified);
    const std::string archive =
        RemoveFileExt(resolved) + "_" + DateToText(modified, nkFixed) + ExtensionOf(resolved);
    // When an archive of that day exists already, the log keeps growing.
    if (FileStatus(archive).Kind == fkNone) RenameOneFile(resolved, archive);
    if (!FFile->Open(name, fmAppend, kFileFlagSequentialScan)) return false;
  }
  return true;
}

TLog::~TLog() {
  try {
    Add("Finished", mlInformation);
    if (FFile) {
      Flush();
      const TWritingLog writing;
      if (FFile->Opened()) FFile->Close(true, false);
      FFile.reset();
    }
  } catch (...) {
  }
  FFileName.clear();
}

bool TLog::FileOpened() const {
  return FFile && FFile->Opened();
}

void TLog::Add(std::string_view line, TMessageLevel messageLevel) {
  if (!Admits(messageLevel)) return;
  Add(NowDateTime(), line, messageLevel);
}

void TLog::Add(TDateTime logTime, std::string_view line, TMessageLevel messageLevel) {
  if (!Admits(messageLevel) || tlWritingLog) return;
  try {
    const std::string text = FormatLogLine(logTime, line, messageLevel);
    const std::lock_guard lock(FMutex);
    if (FDirectWrite) {
      WriteText(text);
    } else {
      FData += text;
    }
  } catch (...) {
    // A line that cannot be built or written is lost; the log goes on.
  }
}

void TLog::WriteText(const std::string& text) {
  if (!FFile || !FFile->Opened()) return;
  const TWritingLog writing;
  FFile->BlockWrite(text.data(), text.size());
}

void TLog::Flush() {
  try {
    const std::lock_guard lock(FMutex);
    if (!FFile || !FFile->Opened()) return;
    const TWritingLog writing;
    if (!FDirectWrite && !FData.empty()) {
      FFile->Write(FData);
      FData.clear();
    }
    FFile->FlushFileBuffers();
  } catch (...) {
  }
}

// ---- The main log --------------------------------------------------------------------------

void MainLogAdd(std::string_view line, TMessageLevel messageLevel) {
  if (TLog* log = MainLog.get()) log->Add(line, messageLevel);
}

bool MainLogAdmits(TMessageLevel messageLevel) {
  const TLog* log = MainLog.get();
  return log && !tlWritingLog && log->Admits(messageLevel);
}

std::string ConvertOldLogText(std::string_view oldText) {
  std::string result(kLogHeader);
  std::size_t pos = 0;
  while (pos < oldText.size()) {
    std::size_t end = oldText.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = oldText.size();
    const std::string_view line = oldText.substr(pos, end - pos);
    pos = end;
    if (pos < oldText.size() && oldText[pos] == '\r') ++pos;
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

void StartMainLog(std::string_view logFileName, std::string_view oldLogFileName) {
  try {
    const std::string logName = ResolvePath(logFileName);
    const std::string oldLog = ResolvePath(oldLogFileName);
    CreateFolder(ParentFolder(logName));
    std::string text;
    if (!oldLogFileName.empty() && oldLog != logName && FileExists(oldLog) &&
        ReadTextFile(oldLog, text)) {
      const bool current = FileStatus(logName).Size > FileCharsetMarks[1].size();
      bool moved = false;
      if (!text.empty() && text.front() != ';') {
        std::string converted = ConvertOldLogText(text);
        // A log already in place keeps its lines: the old ones are added behind them.
        if (current) converted.erase(0, kLogHeader.size());
        moved = WriteTextFile(logName, converted, current, fcUTF8);
      } else if (current) {
        if (!text.empty() && text.starts_with(kLogHeader)) text.erase(0, kLogHeader.size());
        moved = WriteTextFile(logName, text, true, fcUTF8);
      } else {
        RenameOneFile(oldLog, logName);
      }
      if (moved) DeleteOneFile(oldLog);
    }
    auto log = std::make_unique<TLog>(logName, mlInformation, true);
    MainLog = std::move(log);
  } catch (...) {
    // The program runs on without a log.
  }
}

void StartMainLog() {
  StartMainLog(MainLogFileName(), ExeDir() + ProjectInfo(piInternalName) + ".log");
}

void StopMainLog() {
  std::unique_ptr<TLog> log = std::move(MainLog);
  MainLog.reset();
  log.reset();
}

std::string LogLevelParamDescription() {
  std::string text = "Logging level: Log[";
  for (int i = 0; i < kMessageLevelCount; ++i) {
    if (i > 0) text += '|';
    text += MessageLevelNames[static_cast<std::size_t>(i)];
  }
  text += ']';
  return text;
}

TMessageLevel LogLevelFromParam(std::string_view value) {
  if (value.empty()) return mlInformation;
  if (value.front() == '0') return mlNone;
  if (value.size() < 2) return mlInformation;
  std::string name(value);
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  for (std::size_t i = 1; i < name.size(); ++i) {
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  }
  for (int i = 0; i < kMessageLevelCount; ++i) {
    if (MessageLevelNames[static_cast<std::size_t>(i)] == name) {
      return static_cast<TMessageLevel>(i);
    }
  }
  return mlInformation;
}

}  // namespace parlovex
