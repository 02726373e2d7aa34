/*
 * Collects parser messages up to a cap and turns each one into a single line with a 1-based line
 * number and column range. ShowAndClear builds on ToString, which builds on MessageText, and sends
 * the joined list to the error message box before it empties the list.
 */
#include "framework/core/uParserMsg.h"

#include <array>

#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"

namespace parlovex {

void TParserMessages::Add(std::uint32_t fileNameIndex, std::uint32_t line, std::uint32_t x0,
                          std::uint32_t x1, std::string_view text, TMessageLevel msgType) {
  // After the fatal message the size is kMaxMessages + 1, so Full drops everything that follows.
  // At exactly kMaxMessages, the fatal text is stored in place of the incoming message.
  if (Full()) return;
  if (FMessages.size() == kMaxMessages) {
    FMessages.push_back({fileNameIndex, line, x0, x1, std::string(kTooManyErrors), mlFatalError});
    return;
  }
  FMessages.push_back({fileNameIndex, line, x0, x1, std::string(text), msgType});
}

std::string TParserMessages::MessageText(const TParserMessage& message) {
  // The column range is shown 1-based and inclusive: a token in the columns 0..2 (X1 = 3, the
  // column behind it) reads "1..3".
  const std::uint32_t last = message.X1 > message.X0 ? message.X1 : message.X0 + 1;
  std::string text = "[";
  text += MessageLevelName(message.MsgType);
  text += "] (";
  // Line is widened to 64 bits before the 1 is added, so the largest uint32 line does not wrap to
  // 0.
  text += Int64ToText(std::int64_t{message.Line} + 1, 0, nkLocale);
  text += ", ";
  text += Int64ToText(std::int64_t{message.X0} + 1, 0, nkLocale);
  text += "..";
  // When X1 <= X0, last becomes X0 + 1, so X0 = 4 and X1 = 4 still read as one column: "5..5".
  text += Int64ToText(last, 0, nkLocale);
  text += "): ";
  text += message.Text;
  return text;
}

std::string TParserMessages::ToString() const {
  std::string text;
  for (std::size_t i = 0; i < FMessages.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += MessageText(FMessages[i]);
  }
  return text;
}

void TParserMessages::ToStrings(std::vector<std::string>& lines) const {
  for (const TParserMessage& message : FMessages) lines.push_back(MessageText(message));
}

void TParserMessages::ShowAndClear(std::string_view fileName) {
  if (FMessages.empty()) return;
  if (fileName.empty()) {
    const std::array<std::string, 1> params{ToString()};
    ErrorMsg("Parsing\n%1", params);
  } else {
    const std::array<std::string, 1> params{std::string(fileName) + "\n" + ToString()};
    ErrorMsg("Parsing file %1", params);
  }
  // The list is cleared only after it is shown, so an empty list shows nothing and no message is
  // shown twice.
  Clear();
}

}  // namespace parlovex
