// How a run reports: the run messages of the catalogue (uRunTexts.h) with their arguments, handed
// to the report a run was given, logged first and then passed to the report's sink.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/core/uTypes.h"
#include "history/models/uRunTexts.h"

namespace parlovex {

// One run message as a sink receives it: what it says in the catalogue's words (Id, Text, Args),
// so that a window can translate it as a whole, and the finished line.
struct TRunMessage {
  TDateTime Time = 0;
  TMessageLevel Level = mlNone;
  // The catalogue entry; nothing for a text reported as it is (AddRunMessage).
  std::optional<TRunText> Id;
  std::string Text;  // its placeholders not filled
  std::vector<std::string> Args;
  bool Quoted = true;  // the arguments stand in apostrophes in Line
  std::string Line;    // Text with Args filled in
};

// Receives every run message after it was logged: the window's message list or the CLI output.
// Takes a function of the whole message, or one of (time, level, finished line).
class TRunMessageSink {
 public:
  TRunMessageSink() = default;
  TRunMessageSink(std::nullptr_t) {}
  template <class F>
  requires std::invocable<F&, const TRunMessage&> TRunMessageSink(F Function)
      : FFunction(std::move(Function)) {}
  template <class F>
  requires(!std::invocable<F&, const TRunMessage&> &&
           std::invocable<F&, TDateTime, TMessageLevel, const std::string&>)
      TRunMessageSink(F Function) {
    // An empty function (or null pointer) given is no sink.
    if constexpr (std::is_pointer_v<F> || requires { Function.target_type(); })
      if (!Function) return;
    FFunction = [f = std::move(Function)](const TRunMessage& Message) mutable {
      f(Message.Time, Message.Level, Message.Line);
    };
  }

  explicit operator bool() const { return static_cast<bool>(FFunction); }
  void operator()(const TRunMessage& Message) const { FFunction(Message); }

 private:
  std::function<void(const TRunMessage&)> FFunction;
};

class TRunMessageHold;

// Where a run and the readers and writers it calls report: each is given the report of its run
// (TRunFrame::Report) and reports through nothing else. Every message is logged to MainLog with
// the current time and then passed to the sink (empty: the log only), unless a hold keeps it
// back; the report keeps the worst level among the messages it passed on. Used on one thread.
// Never fails towards the caller.
class TRunReport {
 public:
  explicit TRunReport(TRunMessageSink Sink = {});
  TRunReport(const TRunReport&) = delete;
  TRunReport& operator=(const TRunReport&) = delete;

  // The message Id at its level, "%1", "%2", ... filled with Args.
  void Add(TRunText Id, std::span<const std::string> Args);
  void Add(TRunText Id, std::initializer_list<std::string> Args = {});
  // A text outside the catalogue at the caller's level ("%1", ... filled in apostrophes).
  void AddText(std::string_view Text, std::span<const std::string> Args, TMessageLevel Level);

  // The questions of a reader or writer: a file it cannot go on with, by catalogue text or by
  // errno code, logged at mlError and shown with "OK" through the question handler the run's
  // frame installed (ReportFileError); the reader itself opens no dialog.
  void FileError(std::string_view FileName, TRunText Id);
  void FileError(std::string_view FileName, int Code);

  // The worst level of the messages passed on; mlNone when none was.
  TMessageLevel WorstLevel() const { return FWorstLevel; }

 private:
  friend class TRunMessageHold;
  void Report(TRunMessage&& Message);
  void Deliver(const TRunMessage& Message);

  TRunMessageSink FSink;
  TMessageLevel FWorstLevel = mlNone;
  TRunMessageHold* FHold = nullptr;
};

// Holds back the messages of a report while the object lives: they are neither logged nor shown
// until Release reports them, in their order and with their own times, to where they would have
// gone (an enclosing hold of the same report takes them in turn). Lets a caller decide from the
// outcome of a step whether that step's messages are worth showing; Discard drops them. The
// destructor releases what is still held, so that an error leaving the step keeps its messages.
// Holds of one report end in the reverse order of their start.
class TRunMessageHold {
 public:
  explicit TRunMessageHold(TRunReport& Report);
  // Holds the report of the calling thread (CurrentRunReport).
  TRunMessageHold();
  ~TRunMessageHold();
  TRunMessageHold(const TRunMessageHold&) = delete;
  TRunMessageHold& operator=(const TRunMessageHold&) = delete;

  // Ends the hold and reports the held messages.
  void Release();
  // Ends the hold and drops the held messages.
  void Discard();

 private:
  friend class TRunReport;
  void End();

  TRunReport& FReport;
  std::vector<TRunMessage> FHeld;
  TRunMessageHold* FPrevious;
  bool FHolding = true;
};

// ---- The calling thread's report, for code not handed one ----------------------------------
// A run frame installs its report as the report of its thread, so that code still reporting
// through AddRunMessage reaches the run's caller; without one, a thread's messages go to the
// process-wide sink.

// Replaces the process-wide sink; an empty function means no sink (messages go to the log only).
void SetRunMessageSink(TRunMessageSink sink);

// Makes a report to Sink the report of the constructing thread while the object lives, and keeps
// the worst level among its messages. A run installs one for itself, so that runs on different
// threads report to their own callers. Must be destroyed on that thread.
class TRunMessageScope {
 public:
  explicit TRunMessageScope(TRunMessageSink Sink);
  ~TRunMessageScope();
  TRunMessageScope(const TRunMessageScope&) = delete;
  TRunMessageScope& operator=(const TRunMessageScope&) = delete;

  TRunReport& Report() { return FReport; }
  // The worst level of the messages reported through this scope; mlNone when none was.
  TMessageLevel WorstLevel() const { return FReport.WorstLevel(); }

 private:
  TRunReport FReport;
  TRunReport* FPrevious;
};

// The report of the calling thread's innermost scope, else the thread's report to the
// process-wide sink.
TRunReport& CurrentRunReport();

// The entry point of code not yet handed a report: to CurrentRunReport(), as the catalogue's
// message when text and level are one of its entries, else as AddText.
void AddRunMessage(std::string_view text, std::span<const std::string> args, TMessageLevel level);
void AddRunMessage(std::string_view text, std::initializer_list<std::string> args,
                   TMessageLevel level);
void AddRunMessage(std::string_view text, TMessageLevel level);

// The line shown for a run message: time text (YYYY-MM-DD hh:mm:ss.zzz), TAB, level name, TAB,
// line.
std::string RunMessageLine(TDateTime time, TMessageLevel level, std::string_view line);

}  // namespace parlovex
