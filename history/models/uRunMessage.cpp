// The run reports: messages logged first, then held back or handed to the report's sink.
#include "history/models/uRunMessage.h"

#include <mutex>
#include <utility>

#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uStrings.h"

namespace parlovex {

namespace {

// Guards gSink, which SetRunMessageSink may replace from any thread while other threads' default
// reports read it.
std::mutex gSinkMutex;
TRunMessageSink gSink;
// The report of the innermost TRunMessageScope on this thread; null outside every scope.
thread_local TRunReport* tlReport = nullptr;

// mlNone never raises Worst; any other level raises it only when it is higher in the enum order.
void NoteLevel(TMessageLevel& Worst, TMessageLevel Level) {
  if (Level != mlNone && (Worst == mlNone || Level > Worst)) Worst = Level;
}

// The report of a thread without a scope: to the process-wide sink as it is when a message comes.
TRunReport& ThreadDefaultReport() {
  // Takes a copy of the sink under the lock and calls it after the lock is released, so a slow
  // sink or one that sets a new sink does not block or deadlock other threads.
  thread_local TRunReport report([](const TRunMessage& Message) {
    TRunMessageSink sink;
    {
      const std::lock_guard lock(gSinkMutex);
      sink = gSink;
    }
    if (sink) sink(Message);
  });
  return report;
}

}  // namespace

TRunReport::TRunReport(TRunMessageSink Sink) : FSink(std::move(Sink)) {}

void TRunReport::Add(TRunText Id, std::span<const std::string> Args) {
  try {
    const TRunTextEntry& entry = RunText(Id);
    TRunMessage message;
    message.Time = NowDateTime();
    message.Level = entry.Level;
    message.Id = Id;
    message.Text = entry.Text;
    message.Args.assign(Args.begin(), Args.end());
    message.Quoted = entry.Quoted;
    TPlaceholderRules rules;
    rules.Quote = entry.Quoted;
    // The catalogue entry decides whether the arguments are quoted when they are put into the
    // line.
    message.Line = FillPlaceholders(entry.Text, Args, rules).Text;
    Report(std::move(message));
  } catch (...) {
    // A run message never fails towards the run.
  }
}

void TRunReport::Add(TRunText Id, std::initializer_list<std::string> Args) {
  Add(Id, std::span<const std::string>(Args.begin(), Args.size()));
}

void TRunReport::AddText(std::string_view Text, std::span<const std::string> Args,
                         TMessageLevel Level) {
  try {
    TRunMessage message;
    message.Time = NowDateTime();
    message.Level = Level;
    message.Text = Text;
    message.Args.assign(Args.begin(), Args.end());
    // A free text has no catalogue id, and ReplaceParams fills it without quoting rules.
    message.Line = ReplaceParams(Text, Args);
    Report(std::move(message));
  } catch (...) {
    // A run message never fails towards the run.
  }
}

void TRunReport::FileError(std::string_view FileName, TRunText Id) {
  ReportFileError(FileName, RunText(Id).Text);
}

void TRunReport::FileError(std::string_view FileName, int Code) {
  ReportIOError(FileName, Code);
}

void TRunReport::Report(TRunMessage&& Message) {
  // A held message is neither logged nor counted toward FWorstLevel nor seen by the sink until its
  // hold releases it.
  if (FHold != nullptr) {
    FHold->FHeld.push_back(std::move(Message));
    return;
  }
  Deliver(Message);
}

void TRunReport::Deliver(const TRunMessage& Message) {
  if (TLog* log = MainLog.get()) log->Add(Message.Time, Message.Line, Message.Level);
  NoteLevel(FWorstLevel, Message.Level);
  if (FSink) FSink(Message);
}

// Holds nest: the enclosing hold is saved, and End puts it back.
TRunMessageHold::TRunMessageHold(TRunReport& Report) : FReport(Report), FPrevious(Report.FHold) {
  FReport.FHold = this;
}

TRunMessageHold::TRunMessageHold() : TRunMessageHold(CurrentRunReport()) {}

// A hold that ends without Discard delivers what it held.
TRunMessageHold::~TRunMessageHold() {
  Release();
}

void TRunMessageHold::End() {
  if (!FHolding) return;
  FHolding = false;
  FReport.FHold = FPrevious;
}

void TRunMessageHold::Release() {
  End();
  for (TRunMessage& held : FHeld) {
    try {
      // End has already put the enclosing hold back, so held messages move into it and stay held
      // until that hold releases or discards them.
      if (TRunMessageHold* outer = FReport.FHold)
        outer->FHeld.push_back(std::move(held));
      else
        FReport.Deliver(held);
    } catch (...) {
      // A run message never fails towards the run.
    }
  }
  FHeld.clear();
}

// Drops everything held, as ReadMonthFile does when one warning replaces the messages of a file
// that is no history.
void TRunMessageHold::Discard() {
  End();
  FHeld.clear();
}

void SetRunMessageSink(TRunMessageSink sink) {
  const std::lock_guard lock(gSinkMutex);
  gSink = std::move(sink);
}

TRunMessageScope::TRunMessageScope(TRunMessageSink Sink)
    : FReport(std::move(Sink)), FPrevious(tlReport) {
  // Scopes on one thread must end in the reverse order they began, because each restores the
  // pointer it saved.
  tlReport = &FReport;
}

TRunMessageScope::~TRunMessageScope() {
  tlReport = FPrevious;
}

TRunReport& CurrentRunReport() {
  return tlReport != nullptr ? *tlReport : ThreadDefaultReport();
}

void AddRunMessage(std::string_view text, std::span<const std::string> args, TMessageLevel level) {
  // A text of the catalogue at its level goes as that message, so that a window translates it
  // by its id like any other.
  for (const TRunTextEntry& entry : kRunTexts) {
    // The first catalogue entry with the same level, quoting and exact text wins. Text with no
    // matching entry goes out as a free text without an id.
    if (entry.Level == level && entry.Quoted && entry.Text == text) {
      CurrentRunReport().Add(entry.Id, args);
      return;
    }
  }
  CurrentRunReport().AddText(text, args, level);
}

void AddRunMessage(std::string_view text, std::initializer_list<std::string> args,
                   TMessageLevel level) {
  AddRunMessage(text, std::span<const std::string>(args.begin(), args.size()), level);
}

void AddRunMessage(std::string_view text, TMessageLevel level) {
  AddRunMessage(text, std::span<const std::string>(), level);
}

// Gives one log line: the time, the level name and the text, separated by tabs.
std::string RunMessageLine(TDateTime time, TMessageLevel level, std::string_view line) {
  std::string result = DateTimeToText(time, 3, nkFixed);
  result += '\t';
  result += MessageLevelName(level);
  result += '\t';
  result += line;
  return result;
}

}  // namespace parlovex
