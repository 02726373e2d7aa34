// The one reporting procedure of the runs: log first, then the replaceable message sink.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/uTypes.h"

namespace parlovex {

// Receives every run message after it was logged: the window's message list or the CLI output.
using TRunMessageSink =
    std::function<void(TDateTime time, TMessageLevel level, const std::string& line)>;

// Replaces the sink; an empty function means no sink (messages go to the log only).
void SetRunMessageSink(TRunMessageSink sink);

// Routes the run messages of the constructing thread to Sink while the object lives, instead of
// the process-wide sink, and keeps the worst level among them. A run installs one for itself,
// so that runs on different threads report to their own callers. Must be destroyed on that
// thread.
class TRunMessageScope {
 public:
  explicit TRunMessageScope(TRunMessageSink Sink);
  ~TRunMessageScope();
  TRunMessageScope(const TRunMessageScope&) = delete;
  TRunMessageScope& operator=(const TRunMessageScope&) = delete;

  // The worst level of the messages reported through this scope; mlNone when none was.
  TMessageLevel WorstLevel() const { return FWorstLevel; }

 private:
  friend void AddRunMessage(std::string_view, std::span<const std::string>, TMessageLevel);
  friend class TRunMessageHold;
  TRunMessageSink FSink;
  TMessageLevel FWorstLevel = mlNone;
  TRunMessageScope* FPrevious;
};

// Holds back the run messages of the constructing thread while the object lives: they are
// neither logged nor shown until Release reports them, in their order and with their own times,
// to where they would have gone. Lets a caller decide from the outcome of a step whether that
// step's messages are worth showing; Discard drops them. The destructor releases what is still
// held, so that an error leaving the step keeps its messages. Must be destroyed on that thread.
class TRunMessageHold {
 public:
  TRunMessageHold();
  ~TRunMessageHold();
  TRunMessageHold(const TRunMessageHold&) = delete;
  TRunMessageHold& operator=(const TRunMessageHold&) = delete;

  // Ends the hold and reports the held messages.
  void Release();
  // Ends the hold and drops the held messages.
  void Discard();

 private:
  struct THeld {
    TDateTime Time;
    TMessageLevel Level;
    std::string Line;
  };
  friend void AddRunMessage(std::string_view, std::span<const std::string>, TMessageLevel);
  // Logs a finished line and hands it to this thread's run scope, else to the sink.
  static void Report(TDateTime Time, TMessageLevel Level, const std::string& Line);
  void End();

  std::vector<THeld> FHeld;
  TRunMessageHold* FPrevious;
  bool FHolding = true;
};

// Fills "%1", "%2", ... with the arguments in apostrophes, logs the line to MainLog with the
// current time and passes the same time and line to this thread's run scope, else to the sink.
// Never fails towards the caller.
void AddRunMessage(std::string_view text, std::span<const std::string> args, TMessageLevel level);
void AddRunMessage(std::string_view text, std::initializer_list<std::string> args,
                   TMessageLevel level);
void AddRunMessage(std::string_view text, TMessageLevel level);

// The line shown for a run message: time text (YYYY-MM-DD hh:mm:ss.zzz), TAB, level name, TAB,
// line.
std::string RunMessageLine(TDateTime time, TMessageLevel level, std::string_view line);

}  // namespace parlovex
