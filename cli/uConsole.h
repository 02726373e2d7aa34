// The console side of the runs: run messages on standard output, what a dialog would show on
// standard error, no answers to questions, and the worst level reported.
#pragma once

#include <cstddef>
#include <string>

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

  // The highest level of every run message and dialog message so far (mlConfirmation: none).
  TMessageLevel WorstLevel() const { return FWorstLevel; }

 private:
  void Note(TMessageLevel Level);

  TMessageLevel FLevel;
  bool FQuiet;
  TMessageLevel FWorstLevel = mlConfirmation;
};

}  // namespace parlovex
