// The run messages: logged first, then handed to the run's scope or the process-wide sink.
#include "history/models/uRunMessage.h"

#include <mutex>
#include <utility>

#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"

namespace parlovex {

namespace {

std::mutex gSinkMutex;
TRunMessageSink gSink;
thread_local TRunMessageScope* tlScope = nullptr;
thread_local TRunMessageHold* tlHold = nullptr;

}  // namespace

TRunMessageScope::TRunMessageScope(TRunMessageSink Sink)
    : FSink(std::move(Sink)), FPrevious(tlScope) {
  tlScope = this;
}

TRunMessageScope::~TRunMessageScope() {
  tlScope = FPrevious;
}

void TRunMessageHold::Report(TDateTime Time, TMessageLevel Level, const std::string& Line) {
  if (TLog* log = MainLog.get()) log->Add(Time, Line, Level);
  if (TRunMessageScope* scope = tlScope) {
    if (Level != mlNone && (scope->FWorstLevel == mlNone || Level > scope->FWorstLevel))
      scope->FWorstLevel = Level;
    if (scope->FSink) scope->FSink(Time, Level, Line);
    return;
  }
  TRunMessageSink sink;
  {
    const std::lock_guard lock(gSinkMutex);
    sink = gSink;
  }
  if (sink) sink(Time, Level, Line);
}

TRunMessageHold::TRunMessageHold() : FPrevious(tlHold) {
  tlHold = this;
}

TRunMessageHold::~TRunMessageHold() {
  Release();
}

void TRunMessageHold::End() {
  if (!FHolding) return;
  FHolding = false;
  tlHold = FPrevious;
}

void TRunMessageHold::Release() {
  End();
  // An enclosing hold takes them in turn.
  for (THeld& held : FHeld) {
    try {
      if (TRunMessageHold* outer = tlHold)
        outer->FHeld.push_back(std::move(held));
      else
        Report(held.Time, held.Level, held.Line);
    } catch (...) {
      // A run message never fails towards the run.
    }
  }
  FHeld.clear();
}

void TRunMessageHold::Discard() {
  End();
  FHeld.clear();
}

void SetRunMessageSink(TRunMessageSink sink) {
  const std::lock_guard lock(gSinkMutex);
  gSink = std::move(sink);
}

void AddRunMessage(std::string_view text, std::span<const std::string> args, TMessageLevel level) {
  try {
    const TDateTime now = NowDateTime();
    std::string line = ReplaceParams(text, args);
    if (TRunMessageHold* hold = tlHold) {
      hold->FHeld.push_back({now, level, std::move(line)});
      return;
    }
    TRunMessageHold::Report(now, level, line);
  } catch (...) {
    // A run message never fails towards the run.
  }
}

void AddRunMessage(std::string_view text, std::initializer_list<std::string> args,
                   TMessageLevel level) {
  AddRunMessage(text, std::span<const std::string>(args.begin(), args.size()), level);
}

void AddRunMessage(std::string_view text, TMessageLevel level) {
  AddRunMessage(text, std::span<const std::string>(), level);
}

std::string RunMessageLine(TDateTime time, TMessageLevel level, std::string_view line) {
  std::string result = DateTimeToText(time, 3, nkFixed);
  result += '\t';
  result += MessageLevelName(level);
  result += '\t';
  result += line;
  return result;
}

}  // namespace parlovex
