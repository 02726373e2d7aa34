// Messages to the user: placeholder filling, level names, the process-wide message list with
// its answer rules, and the message functions every unit uses. Showing a message is left to a
// replaceable dialog handler (the window's dialog, a console prompt, a scripted test handler);
// without a handler nothing is shown and no answer is given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/uFileReport.h"  // SystemErrorText
#include "framework/core/uLogger.h"      // MessageLevelNames
#include "framework/core/uStrings.h"     // FillPlaceholders
#include "framework/core/uTypes.h"

namespace parlovex {

// Replaces "%1", "%2", ... up to the number of arguments with the arguments in apostrophes
// (FillPlaceholders). Placeholders without an argument stay; arguments without a placeholder
// are ignored. Inserted arguments are never searched again, so an argument holding "%2" stays.
std::string ReplaceParams(std::string_view text, std::span<const std::string> args);

// ---- Message list --------------------------------------------------------------------------

enum TIgnoreAll : std::uint8_t { iaNone, iaSame, iaAll };

// One message of the run.
struct TMessageRecord {
  TMessageLevel MsgType = mlNone;
  bool Retry = false;          // a file error that offers Retry
  TIgnoreAll Ignore = iaNone;  // iaSame: "Use Answer for All"; iaAll: "Never Show"
  std::uint8_t Reserved = 0;
  std::string Text;                // with its placeholders not yet filled
  std::vector<std::string> Param;  // placeholder values, "%1" first
  int Res = -1;                    // index of the chosen button; -1 while unanswered
  std::vector<std::string> Buttons;
  TDateTime DateTime = 0;      // when the message was created
  std::uint16_t TimeLeft = 0;  // countdown in seconds; 0 for none
};

// The standard buttons, numbered by bit.
enum TDlgButton : std::uint8_t {
  mbOK,
  mbYes,
  mbYesToAll,
  mbRetry,
  mbIgnore,
  mbAbort,
  mbDelete,
  mbDeleteAll,
  mbNo,
  mbNoToAll,
  mbCancel
};
inline constexpr int kDlgButtonCount = 11;

// "OK", "&Yes", "Yes to &All", "&Retry", "&Ignore", "&Abort", "&Delete", "Delete All", "&No",
// "N&o to All", "Cancel".
std::string_view DlgButtonCaption(TDlgButton button);

// A set of standard buttons.
class TDlgButtons {
 public:
  constexpr TDlgButtons() = default;
  constexpr TDlgButtons(std::initializer_list<TDlgButton> buttons) {
    for (TDlgButton b : buttons) Include(b);
  }
  constexpr TDlgButtons& Include(TDlgButton b) {
    FBits = static_cast<std::uint16_t>(FBits | (1u << static_cast<unsigned>(b)));
    return *this;
  }
  constexpr bool Contains(TDlgButton b) const { return (FBits >> static_cast<unsigned>(b)) & 1u; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr std::uint16_t Bits() const { return FBits; }
  constexpr bool operator==(const TDlgButtons&) const = default;

 private:
  std::uint16_t FBits = 0;
};

// The showing step. Called with the index of the newly recorded message; shows it (and may
// browse the list and answer any message through AnswerMessage) and returns the index of the
// message shown last when the dialog closed. Leaving a message unanswered is "no answer".
using TMessageDialogHandler = std::function<std::size_t(std::size_t index)>;

// Installs the handler (an empty function removes it) and returns the previous one.
TMessageDialogHandler SetMessageDialogHandler(TMessageDialogHandler handler);

// Installs a handler for the questions asked on the constructing thread while the object lives
// (a run on a worker thread routes them to the window's thread through it); other threads keep
// the process-wide handler. An empty handler gives no answer. Must be destroyed on that thread.
class TThreadDialogHandler {
 public:
  explicit TThreadDialogHandler(TMessageDialogHandler handler);
  ~TThreadDialogHandler();
  TThreadDialogHandler(const TThreadDialogHandler&) = delete;
  TThreadDialogHandler& operator=(const TThreadDialogHandler&) = delete;

 private:
  TMessageDialogHandler FHandler;
  const TMessageDialogHandler* FPrevious;
};

// Records one message and shows it through the handler. Returns the index of the chosen caption,
// or -1 (no answer: not shown, countdown expired, "Never Show" chosen, a dialog already visible,
// or no handler). With "Use Answer for All" in force, a message equal to an answered one (level,
// Retry and unfilled text) returns that answer without being recorded or shown; a remembered
// "&Retry" is never reused that way (the question is shown again), so that no failing operation
// repeats without the user seeing it.
int MessageDialog(std::string_view text, std::span<const std::string> params,
                  std::uint16_t timeLeft, std::span<const std::string> buttons, TMessageLevel level,
                  bool retry);
// The captions of the set in bit order, a countdown of 15 seconds, Retry false. Returns the
// chosen button, or mbCancel when there was no answer (whether or not Cancel was offered).
TDlgButton MessageDialogButtons(std::string_view text, std::span<const std::string> params,
                                TDlgButtons buttons, TMessageLevel level);

// Answers message index with the button at res (and the "all" toggle: iaNone, iaSame for "Use
// Answer for All", iaAll for "Never Show", which also sets the process-wide answer mode); its
// countdown ends. For dialog handlers. Out-of-range indexes are ignored.
void AnswerMessage(std::size_t index, int res, TIgnoreAll ignore = iaNone);
// Removes the countdown of message index (a click on the dialog's background).
void ClearMessageTimeLeft(std::size_t index);

// A copy of the message list / of one message / its size; the answer mode.
std::vector<TMessageRecord> MessageList();
TMessageRecord MessageAt(std::size_t index);
std::size_t MessageCount();
TIgnoreAll MessageAnswerMode();
// True while the handler is showing a message.
bool MessageDialogVisible();

// "View Messages...": shows the last message through the handler, or the information
// "No message found." when the list is empty.
void ShowMessages();

// Empties the message list and sets the answer mode back to iaNone (tests, shutdown).
void ResetMessageList();

// The dialog's filling of placeholders: each "%" followed by a number (optional blanks and sign
// before the digits) becomes "'" + parameter + "'" for 1..count of parameters, else a single
// "%". Ranges tell where each inserted parameter (quotes included) stands.
using TFilledMessage = TFilledText;
TFilledMessage FillMessageParams(std::string_view text, std::span<const std::string> params);

// ---- Message functions ---------------------------------------------------------------------
// Each but Confirmation logs the filled text at its level before showing it.

void Information(std::string_view text);
void Warning(std::string_view text, std::span<const std::string> params = {});
void ErrorMsg(std::string_view text, std::span<const std::string> params = {});
// Shows SystemErrorText(code); does nothing for code 0.
void ErrorCodeMsg(int code);
// Not logged. Returns the chosen button, mbCancel without an answer.
TDlgButton Confirmation(std::string_view text, TDlgButtons buttons);
// "&Retry" and "&Ignore" at mlError. True only when Retry was chosen: no answer counts as Ignore.
bool AskRetry(std::string_view text);

// Logs SystemErrorText(code) + ": " + fileName at mlError and shows it with "OK".
void ReportIOError(std::string_view fileName, int code);
// The same with a ready error text.
void ReportFileError(std::string_view fileName, std::string_view text);
// Logs like ReportIOError and asks "&Retry" / "&Ignore" (Retry true). True only when Retry was
// chosen: no answer counts as Ignore.
bool AskIORetry(std::string_view fileName, int code);

// Writes the exception's message to the log at mlFatalError; shows nothing.
void LogException(const std::exception& e);

// The file layer's report through these functions (debug lines to the main log). The program
// installs it at start: SetFileReport(&MessageFileReport()).
TFileReport& MessageFileReport();

}  // namespace parlovex
