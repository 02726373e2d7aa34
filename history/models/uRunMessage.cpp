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

}  // namespace

void SetRunMessageSink(TRunMessageSink sink) {
  const std::lock_guard lock(gSinkMutex);
  gSink = std::move(sink);
}

void AddRunMessage(std::string_view text, std::span<const std::string> args, TMessageLevel level) {
  try {
    const TDateTime now = NowDateTime();
    const std::string line = ReplaceParams(text, args);
    if (TLog* log = MainLog.get()) log->Add(now, line, level);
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
