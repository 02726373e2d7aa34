/*
 * Keeps one list of messages for the whole process, hands new questions to a dialog handler, and
 * logs through the main log. MessageDialog records each message under the state mutex and may
 * reuse an earlier answer. Otherwise it runs this thread's handler or the global one outside the
 * lock. The handler sends choices back through AnswerMessage, which can set the answer mode to
 * iaSame or iaAll. While a handler runs, Visible is set and further questions return -1 unasked,
 * though they stay listed. The message functions pair a log line with a dialog; TMessageFileReport
 * routes the file layer's reports here.
 */
#include "framework/core/uMsg.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "framework/core/uLog.h"
#include "framework/platform/uSystem.h"

namespace parlovex {

std::string ReplaceParams(std::string_view text, std::span<const std::string> args) {
  // Keeps only the filled text. FillMessageParams passes quoting options instead.
  return FillPlaceholders(text, args).Text;
}

std::string_view DlgButtonCaption(TDlgButton button) {
  static constexpr std::array<std::string_view, kDlgButtonCount> kCaptions = {
      "OK",      "&Yes",       "Yes to &All", "&Retry",     "&Ignore", "&Abort",
      "&Delete", "Delete All", "&No",         "N&o to All", "Cancel"};
  const auto index = static_cast<std::size_t>(button);
  // Indexed by TDlgButton value; a value past the table gives an empty caption.
  return index < kCaptions.size() ? kCaptions[index] : std::string_view();
}

// ---- Message list --------------------------------------------------------------------------

namespace {

// The TimeLeft stored with every question from MessageDialogButtons and AskRetryIgnore.
constexpr std::uint16_t kDefaultTimeLeft = 15;
// Also compared with a remembered answer's caption in MessageDialog.
constexpr std::string_view kRetryCaption = "&Retry";
constexpr std::string_view kIgnoreCaption = "&Ignore";

// Mutex guards List, AnswerMode and Handler. Visible is atomic so that MessageDialogVisible can
// read it without the lock.
struct TMessageState {
  std::mutex Mutex;
  std::vector<TMessageRecord> List;
  TIgnoreAll AnswerMode = iaNone;
  TMessageDialogHandler Handler;
  std::atomic<bool> Visible{false};
};

TMessageState& State() {
  // Built on first use; C++ makes that first construction thread-safe.
  static TMessageState state;
  return state;
}

// The handler of the questions asked on this thread, when a run installed one for itself.
thread_local const TMessageDialogHandler* tlThreadHandler = nullptr;

// Clears the visible flag however the handler leaves.
class TVisibleGuard {
 public:
  explicit TVisibleGuard(std::atomic<bool>& flag) : FFlag(flag) { FFlag = true; }
  ~TVisibleGuard() { FFlag = false; }
  TVisibleGuard(const TVisibleGuard&) = delete;
  TVisibleGuard& operator=(const TVisibleGuard&) = delete;

 private:
  std::atomic<bool>& FFlag;
};

// Runs the handler on message index; returns the answer of the message it showed last.
int RunHandler(const TMessageDialogHandler& handler, std::size_t index) {
  auto& state = State();
  std::size_t last = index;
  {
    TVisibleGuard visible(state.Visible);
    try {
      // The handler returns the index of the message it showed last, and the answer is read from
      // that record.
      last = handler(index);
    } catch (const std::exception& e) {
      // An exception from the handler counts as no answer. A std::exception is also logged as
      // fatal.
      MainLogAdd(e.what(), mlFatalError);
      return -1;
    } catch (...) {
      return -1;
    }
  }
  std::lock_guard lock(state.Mutex);
  // Read after the guard has cleared Visible. An index past the list, for example after
  // ResetMessageList, gives -1.
  return last < state.List.size() ? state.List[last].Res : -1;
}

void Log(std::string_view text, std::span<const std::string> params, TMessageLevel level) {
  // Parameters are filled in only when there are some, so placeholders in text without parameters
  // are logged as they are.
  MainLogAdd(params.empty() ? std::string(text) : ReplaceParams(text, params), level);
}

int AskRetryIgnore(std::string_view text, std::span<const std::string> params, bool retry) {
  static const std::array<std::string, 2> kButtons = {std::string(kRetryCaption),
                                                      std::string(kIgnoreCaption)};
  // Answer 0 is Retry and 1 is Ignore; callers test for 0.
  return MessageDialog(text, params, kDefaultTimeLeft, kButtons, mlError, retry);
}

}  // namespace

TMessageDialogHandler SetMessageDialogHandler(TMessageDialogHandler handler) {
  auto& state = State();
  std::lock_guard lock(state.Mutex);
  // Returns the previous handler so the caller can restore it. A handler already running keeps its
  // own copy.
  std::swap(state.Handler, handler);
  return handler;
}

int MessageDialog(std::string_view text, std::span<const std::string> params,
                  std::uint16_t timeLeft, std::span<const std::string> buttons, TMessageLevel level,
                  bool retry) {
  auto& state = State();
  TMessageDialogHandler handler;
  std::size_t index = 0;
  {
    std::lock_guard lock(state.Mutex);
    // With iaSame, the newest earlier message that was answered with an ignore choice and has the
    // same text, level and retry flag gives the answer without asking. Parameters are not
    // compared, so "%1" texts for different files match.
    if (state.AnswerMode == iaSame) {
      for (auto it = state.List.rbegin(); it != state.List.rend(); ++it) {
        if (it->Ignore == iaNone || it->Retry != retry || it->MsgType != level || it->Text != text)
          continue;
        // A remembered Retry would repeat a failing operation unseen: ask again instead.
        const bool answeredRetry = it->Res >= 0 &&
                                   static_cast<std::size_t>(it->Res) < it->Buttons.size() &&
                                   it->Buttons[static_cast<std::size_t>(it->Res)] == kRetryCaption;
        if (!answeredRetry) return it->Res;
        // After a remembered Retry, older matches are not searched and the question is asked.
        break;
      }
    }
    TMessageRecord message;
    message.MsgType = level;
    message.Retry = retry;
    message.Text = std::string(text);
    message.Param.assign(params.begin(), params.end());
    message.Buttons.assign(buttons.begin(), buttons.end());
    message.DateTime = NowDateTime();
    message.TimeLeft = timeLeft;
    // Every question is recorded, even one that returns -1 at once, so ShowMessages can show it
    // later.
    state.List.push_back(std::move(message));
    index = state.List.size() - 1;
    // This thread's own handler wins over the global one.
    const TMessageDialogHandler& chosen = tlThreadHandler ? *tlThreadHandler : state.Handler;
    if (state.AnswerMode == iaAll || state.Visible || !chosen) return -1;
    // Copied so that it runs outside the lock; the handler may call AnswerMessage, which takes the
    // lock.
    handler = chosen;
  }
  return RunHandler(handler, index);
}

TThreadDialogHandler::TThreadDialogHandler(TMessageDialogHandler handler)
    : FHandler(std::move(handler)), FPrevious(tlThreadHandler) {
  // Nested scopes restore handlers in reverse order, and the object must outlive every question
  // asked in its scope.
  tlThreadHandler = &FHandler;
}

TThreadDialogHandler::~TThreadDialogHandler() {
  tlThreadHandler = FPrevious;
}

TDlgButton MessageDialogButtons(std::string_view text, std::span<const std::string> params,
                                TDlgButtons buttons, TMessageLevel level) {
  std::vector<std::string> captions;
  std::vector<TDlgButton> bits;
  // Only the chosen buttons become captions, in TDlgButton order. With two buttons chosen, answer
  // 1 gives the later one, and -1 or an index out of range gives mbCancel.
  for (int bit = 0; bit < kDlgButtonCount; ++bit) {
    const auto button = static_cast<TDlgButton>(bit);
    if (!buttons.Contains(button)) continue;
    captions.emplace_back(DlgButtonCaption(button));
    bits.push_back(button);
  }
  const int res = MessageDialog(text, params, kDefaultTimeLeft, captions, level, false);
  if (res < 0 || static_cast<std::size_t>(res) >= bits.size()) return mbCancel;
  return bits[static_cast<std::size_t>(res)];
}

void AnswerMessage(std::size_t index, int res, TIgnoreAll ignore) {
  auto& state = State();
  std::lock_guard lock(state.Mutex);
  if (index >= state.List.size()) return;
  TMessageRecord& message = state.List[index];
  message.Res = res;
  message.Ignore = ignore;
  message.TimeLeft = 0;
  // Later questions read this mode: iaAll makes them return -1, and iaSame lets them reuse
  // matching answers.
  if (ignore != iaNone) state.AnswerMode = ignore;
}

void ClearMessageTimeLeft(std::size_t index) {
  auto& state = State();
  std::lock_guard lock(state.Mutex);
  if (index < state.List.size()) state.List[index].TimeLeft = 0;
}

std::vector<TMessageRecord> MessageList() {
  auto& state = State();
  std::lock_guard lock(state.Mutex);
  // A copy, so the caller reads it without holding the lock.
  return state.List;
}

TMessageRecord MessageAt(std::size_t index) {
  auto& state = State();
  std::lock_guard lock(state.Mutex);
  return index < state.List.size() ? state.List[index] : TMessageRecord{};
}

std::size_t MessageCount() {
  auto& state = State();
  std::lock_guard lock(state.Mutex);
  return state.List.size();
}

TIgnoreAll MessageAnswerMode() {
  auto& state = State();
  std::lock_guard lock(state.Mutex);
  return state.AnswerMode;
}

bool MessageDialogVisible() {
  return State().Visible;
}

void ShowMessages() {
  auto& state = State();
  TMessageDialogHandler handler;
  std::size_t index = 0;
  {
    std::lock_guard lock(state.Mutex);
    // With messages, the handler runs on the newest one unless a dialog is visible or no handler
    // is set; in those cases nothing happens. With an empty list, "No message found." is asked and
    // so added to the list.
    if (!state.List.empty()) {
      if (state.Visible || !state.Handler) return;
      handler = state.Handler;
      index = state.List.size() - 1;
    }
  }
  if (!handler) {
    MessageDialogButtons("No message found.", {}, {mbOK}, mlInformation);
    return;
  }
  RunHandler(handler, index);
}

void ResetMessageList() {
  auto& state = State();
  std::lock_guard lock(state.Mutex);
  state.List.clear();
  // Also ends iaSame and iaAll. Indices held by a running handler go stale, and RunHandler then
  // gives -1.
  state.AnswerMode = iaNone;
}

TFilledMessage FillMessageParams(std::string_view text, std::span<const std::string> params) {
  return FillPlaceholders(text, params,
                          {.Quote = true, .BlanksAndSign = true, .KeepUnknown = false});
}

// ---- Message functions ---------------------------------------------------------------------

void Information(std::string_view text) {
  // Logged before the dialog, so the line stays even when nobody answers.
  Log(text, {}, mlInformation);
  MessageDialogButtons(text, {}, {mbOK}, mlInformation);
}

void Warning(std::string_view text, std::span<const std::string> params) {
  Log(text, params, mlWarning);
  MessageDialogButtons(text, params, {mbOK}, mlWarning);
}

void ErrorMsg(std::string_view text, std::span<const std::string> params) {
  Log(text, params, mlError);
  MessageDialogButtons(text, params, {mbOK}, mlError);
}

void ErrorCodeMsg(int code) {
  // Code 0 reports nothing.
  if (code == 0) return;
  const std::string text = SystemErrorText(code);
  MainLogAdd(text, mlError);
  MessageDialogButtons(text, {}, {mbOK}, mlError);
}

TDlgButton Confirmation(std::string_view text, TDlgButtons buttons) {
  return MessageDialogButtons(text, {}, buttons, mlConfirmation);
}

bool AskRetry(std::string_view text) {
  MainLogAdd(text, mlError);
  // True only for Retry. Ignore, no handler or a visible dialog all give false.
  return AskRetryIgnore(text, {}, false) == 0;
}

void ReportFileError(std::string_view fileName, std::string_view text) {
  MainLogAdd(std::string(text) + ": " + std::string(fileName), mlError);
  const std::array<std::string, 1> params = {std::string(fileName)};
  // The file name goes in as parameter %1, on its own line below the text.
  MessageDialogButtons(std::string(text) + "\n%1", params, {mbOK}, mlError);
}

void ReportIOError(std::string_view fileName, int code) {
  ReportFileError(fileName, SystemErrorText(code));
}

bool AskIORetry(std::string_view fileName, int code) {
  const std::string text = SystemErrorText(code);
  MainLogAdd(text + ": " + std::string(fileName), mlError);
  const std::array<std::string, 1> params = {std::string(fileName)};
  // Retry flag true keeps these questions apart from AskRetry's in iaSame matching.
  return AskRetryIgnore(text + "\n%1", params, true) == 0;
}

void LogException(const std::exception& e) {
  MainLogAdd(e.what(), mlFatalError);
}

namespace {

// The file layer's report through the message functions, with debug lines to the main log.
class TMessageFileReport final : public TFileReport {
 public:
  bool AskIORetry(std::string_view fileName, int code) override {
    return parlovex::AskIORetry(fileName, code);
  }
  bool AskRetry(std::string_view text) override { return parlovex::AskRetry(text); }
  void ReportIOError(std::string_view fileName, int code) override {
    parlovex::ReportIOError(fileName, code);
  }
  void ReportFileError(std::string_view fileName, std::string_view text) override {
    parlovex::ReportFileError(fileName, text);
  }
  void Warning(std::string_view text, std::span<const std::string> params) override {
    parlovex::Warning(text, params);
  }
  // Lets the file layer skip building debug text unless the main log takes debug lines.
  bool DebugEnabled() override { return MainLogAdmits(mlDebug); }
  void Debug(std::string_view line) override { MainLogAdd(line, mlDebug); }
};

}  // namespace

TFileReport& MessageFileReport() {
  static TMessageFileReport report;
  return report;
}

}  // namespace parlovex
