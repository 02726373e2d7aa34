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

}  // namespace

TRunMessageScope::TRunMessageScope(TRunMessageSink Sink)
    : FSink(std::move(Sink)), FPrevious(tlScope) {
  tlScope = this;
}

TRunMessageScope::~TRunMessageScope() {
  tlScope = FPrevious;
}

void SetRunMessageSink(TRunMessageSink sink) {
  const std::lock_guard lock(gSinkMutex);
  gSink = std::move(sink);
}

void AddRunMessage(std::string_view text, std::span<const std::string> args, TMessageLevel level) {
  try {
    const TDateTime now = NowDateTime();
    const std::string line = ReplaceParams(text, args);
    if (TLog* log = MainLog.get()) log->Add(now, line, level);
    if (TRunMessageScope* scope = tlScope) {
      if (level != mlNone && (scope->FWorstLevel == mlNone || level > scope->FWorstLevel))
        scope->FWorstLevel = level;
      if (scope->FSink) scope->FSink(now, level, line);
      return;
    }
    TRunMessageSink sink;
    {
      const std::lock_guard lock(gSinkMutex);
      sink = gSink;
    }
    if (sink) sink(now, level, line);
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
