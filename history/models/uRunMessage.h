// The one reporting procedure of the runs: log first, then the replaceable message sink.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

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
  TRunMessageSink FSink;
  TMessageLevel FWorstLevel = mlNone;
  TRunMessageScope* FPrevious;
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
