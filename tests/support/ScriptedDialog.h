// A dialog handler for tests: answers the messages of uMsg from a script instead of a window.
//
//   ScriptedDialog dialog({"&Retry"}, "&Ignore");   // Retry once, then Ignore
//   EXPECT_FALSE(CopyOneFile(...));
//   EXPECT_EQ(dialog.Shown().size(), 2u);
//
// Each shown message takes the next scripted answer when its caption is offered; otherwise the
// fallback caption when offered; otherwise it stays unanswered (like a dialog that closed by
// its countdown). The message list is emptied when the object is made and when it goes away.
#pragma once

#include <string>
#include <vector>

#include "framework/core/uMsg.h"

namespace parlovex::test {

struct ScriptedAnswer {
  std::string Caption;            // a button caption, e.g. "&Retry", "OK", "&Yes"
  TIgnoreAll AllToggle = iaNone;  // iaSame: "Use Answer for All"; iaAll: "Never Show"
};

class ScriptedDialog {
 public:
  explicit ScriptedDialog(std::vector<ScriptedAnswer> script = {}, std::string fallback = {});
  ScriptedDialog(std::initializer_list<const char*> captions, std::string fallback = {});
  ~ScriptedDialog();
  ScriptedDialog(const ScriptedDialog&) = delete;
  ScriptedDialog& operator=(const ScriptedDialog&) = delete;

  // The messages shown, as recorded when shown (Res still -1).
  const std::vector<TMessageRecord>& ShownMessages() const { return FShown; }
  // Their texts with the parameters filled in the dialog's way.
  std::vector<std::string> Shown() const;
  // The caption given to each shown message ("" when it stayed unanswered).
  const std::vector<std::string>& Answers() const { return FAnswers; }
  // True when every scripted answer was used.
  bool ScriptUsed() const { return FNext == FScript.size(); }

 private:
  std::size_t Show(std::size_t index);

  std::vector<ScriptedAnswer> FScript;
  std::string FFallback;
  std::size_t FNext = 0;
  std::vector<TMessageRecord> FShown;
  std::vector<std::string> FAnswers;
  TMessageDialogHandler FPrevious;
};

}  // namespace parlovex::test
