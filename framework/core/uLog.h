// The log file and the process's main log.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "framework/core/uLogger.h"
#include "framework/core/uTypes.h"
#include "framework/platform/uFd.h"

namespace parlovex {

inline constexpr std::string_view kLogHeader = ";Local Date Time\tType\tMessage\r\n";
// A log larger than this is moved to an archive name when it is opened.
inline constexpr std::int64_t kLogArchiveSize = 4194304;

// Escapes BEL, BS, TAB, LF, VT, FF, CR, ESC and backslash so that a message fits on one line;
// every other control character (below 32, and 127) becomes \x and two hexadecimal digits.
std::string EscapeLogText(std::string_view text);
// One log line: time text, TAB, level letter, TAB, escaped text, CR LF.
std::string FormatLogLine(TDateTime logTime, std::string_view line, TMessageLevel level);
// The current local time as a TDateTime.
TDateTime NowDateTime();

// A UTF-8 log file with one line per event. The log writes its file directly, not through the
// file layer, so it never asks a question (least of all while holding its lock). Logging never
// throws towards the caller; a log whose file cannot be opened under its name or eight numbered
// others drops its lines (direct mode) or only collects them.
class TLog final : public TLogger {
 public:
  TLog(std::string_view fileName, TMessageLevel logLevel = mlInformation, bool directWrite = true);
  // Logs "Finished", flushes and closes the file.
  ~TLog() override;
  TLog(const TLog&) = delete;
  TLog& operator=(const TLog&) = delete;

  void Add(std::string_view line, TMessageLevel messageLevel) override;
  void Add(TDateTime logTime, std::string_view line, TMessageLevel messageLevel) override;
  void Flush();

  // The file actually used (may differ from the name asked for when that could not be opened).
  const std::string& FileName() const { return FFileName; }
  bool FileOpened() const;
  TMessageLevel LoggingLevel() const { return FLoggingLevel.load(std::memory_order_relaxed); }
  void SetLoggingLevel(TMessageLevel level) {
    FLoggingLevel.store(level, std::memory_order_relaxed);
  }
  bool Admits(TMessageLevel level) const { return level >= LoggingLevel(); }

 private:
  bool OpenFile();
  void WriteText(const std::string& text);

  std::string FData;
  std::string FFileName;
  TFd FHandle;  // written directly: the log never asks a question
  bool FDirectWrite;
  std::atomic<TMessageLevel> FLoggingLevel;
  std::mutex FMutex;
};

// The process's one log: empty before StartMainLog and after StopMainLog. The program's main
// creates it and frees it (StopMainLog) before it returns; no static finalizer does.
extern std::unique_ptr<TLog> MainLog;

// Logs to MainLog when it exists; nothing otherwise.
void MainLogAdd(std::string_view line, TMessageLevel messageLevel);
// True when MainLog exists and writes lines of this level.
bool MainLogAdmits(TMessageLevel messageLevel);

// Creates the folder of MainLogFileName, migrates an old log beside the program and creates
// MainLog (mlInformation, direct writing). Registers the command-line parameter "Log" (which
// sets MainLog's level) when the parameter table has no row of that name yet.
void StartMainLog();
// The same for explicit names (tests, the command-line program); an empty old name skips the
// migration.
void StartMainLog(std::string_view logFileName, std::string_view oldLogFileName);
// Clears MainLog, then frees the log (which logs "Finished" into its file).
void StopMainLog();

// Turns an old header-less log text into the current form (header line included).
std::string ConvertOldLogText(std::string_view oldText);

// The command-line parameter "Log": its description and the level a value gives.
std::string LogLevelParamDescription();
TMessageLevel LogLevelFromParam(std::string_view value);

}  // namespace parlovex
