// The console side of the runs: run messages on standard output, what a dialog would show on
// standard error, no answers to questions, and the worst level reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/uTypes.h"

namespace parlovex {

class TConsole {
 public:
  // Installs the run-message sink and the dialog handler; messages below Level, and with Quiet
  // every run message, are not printed.
  TConsole(TMessageLevel Level, bool Quiet);
  // Removes both again.
  ~TConsole();
  TConsole(const TConsole&) = delete;
  TConsole& operator=(const TConsole&) = delete;

  // Prints a run message (the run-message sink of the console).
  void RunMessage(TDateTime Time, TMessageLevel Level, const std::string& Line);
  // Prints what a dialog would show and gives no answer (the question handler of the console).
  std::size_t Question(std::size_t Index);

  // A note of the command line itself on standard error, one line:
  // "parlovex-cli: warning: text"; counted like a dialog message of that level.
  void Note(TMessageLevel Level, const std::string& Text);

  // The highest level of every run message and dialog message so far (mlConfirmation: none).
  TMessageLevel WorstLevel() const { return FWorstLevel; }
  // Run messages, dialog messages and notes of level Warning, and of Error or Fatal Error.
  std::uint32_t WarningCount() const { return FWarningCount; }
  std::uint32_t ErrorCount() const { return FErrorCount; }

 private:
  void Count(TMessageLevel Level);

  TMessageLevel FLevel;
  bool FQuiet;
  TMessageLevel FWorstLevel = mlConfirmation;
  std::uint32_t FWarningCount = 0;
  std::uint32_t FErrorCount = 0;
};

// One line for a dialog's text: the lines of a message joined, the first one by ": " (it names
// the failure, the rest what it happened to), the others by a blank.
std::string OneLine(std::string_view Text);

}  // namespace parlovex
