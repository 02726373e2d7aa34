/*
 * Installs Show as the uMsg dialog handler for the object's lifetime and restores the previous
 * handler on destruction. Each message Show receives is recorded, then answered by button index
 * from the next scripted caption, or by the fallback, or left unanswered. FShown and FAnswers gain
 * exactly one entry per shown message, so their indices line up.
 */
#include "support/ScriptedDialog.h"

#include <algorithm>

namespace parlovex::test {

namespace {

int CaptionIndex(const TMessageRecord& message, const std::string& caption) {
  const auto it = std::find(message.Buttons.begin(), message.Buttons.end(), caption);
  // Gives the caption's position among the offered buttons, or -1 when it is absent; captions
  // compare exactly, so "&Retry" does not match "Retry".
  return it == message.Buttons.end() ? -1 : static_cast<int>(it - message.Buttons.begin());
}

std::vector<ScriptedAnswer> FromCaptions(std::initializer_list<const char*> captions) {
  std::vector<ScriptedAnswer> script;
  for (const char* caption : captions) script.push_back(ScriptedAnswer{caption, iaNone});
  return script;
}

}  // namespace

ScriptedDialog::ScriptedDialog(std::vector<ScriptedAnswer> script, std::string fallback)
    : FScript(std::move(script)), FFallback(std::move(fallback)) {
  ResetMessageList();
  FPrevious = SetMessageDialogHandler([this](std::size_t index) { return Show(index); });
}

ScriptedDialog::ScriptedDialog(std::initializer_list<const char*> captions, std::string fallback)
    : ScriptedDialog(FromCaptions(captions), std::move(fallback)) {}

ScriptedDialog::~ScriptedDialog() {
  SetMessageDialogHandler(std::move(FPrevious));
  ResetMessageList();
}

std::vector<std::string> ScriptedDialog::Shown() const {
  std::vector<std::string> texts;
  for (const TMessageRecord& message : FShown)
    texts.push_back(FillMessageParams(message.Text, message.Param).Text);
  return texts;
}

std::size_t ScriptedDialog::Show(std::size_t index) {
  const TMessageRecord message = MessageAt(index);
  FShown.push_back(message);
  // A scripted answer whose caption is not offered is not consumed: it waits for a later message,
  // and the current one goes to the fallback meanwhile.
  if (FNext < FScript.size()) {
    const int res = CaptionIndex(message, FScript[FNext].Caption);
    if (res >= 0) {
      AnswerMessage(index, res, FScript[FNext].AllToggle);
      FAnswers.push_back(FScript[FNext].Caption);
      ++FNext;
      return index;
    }
  }
  const int res = FFallback.empty() ? -1 : CaptionIndex(message, FFallback);
  if (res >= 0) {
    AnswerMessage(index, res, iaNone);
    FAnswers.push_back(FFallback);
  } else {
    FAnswers.emplace_back();
  }
  return index;
}

}  // namespace parlovex::test
