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

// Fills "%1", "%2", ... with the arguments in apostrophes, logs the line to MainLog with the
// current time and passes the same time and line to the sink. Never fails towards the caller.
void AddRunMessage(std::string_view text, std::span<const std::string> args, TMessageLevel level);
void AddRunMessage(std::string_view text, std::initializer_list<std::string> args,
                   TMessageLevel level);
void AddRunMessage(std::string_view text, TMessageLevel level);

// The line shown for a run message: time text (YYYY-MM-DD hh:mm:ss.zzz), TAB, level name, TAB,
// line.
std::string RunMessageLine(TDateTime time, TMessageLevel level, std::string_view line);

}  // namespace parlovex
