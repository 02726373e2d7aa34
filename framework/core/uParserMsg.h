// The list of problems found while reading numbers and other parsed text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/uTypes.h"

namespace parlovex {

// One problem: where it is (0-based line, 0-based columns of the offending token and behind
// it) and what it is.
struct TParserMessage {
  std::uint32_t FileNameIndex = 0;
  std::uint32_t Line = 0;
  std::uint32_t X0 = 0;
  std::uint32_t X1 = 0;
  std::string Text;
  TMessageLevel MsgType = mlError;
};

// The error raised by number reading when the caller passes no message list; its text is the
// formatted list.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TParserMessages {
 public:
  // A list holds at most this many messages, then one fatal "too many errors" message.
  static constexpr std::size_t kMaxMessages = 100;
  static constexpr std::string_view kTooManyErrors = "Compilation terminated; too many errors";

  // Adds one message. Once the list holds kMaxMessages messages, the fatal kTooManyErrors
  // message is added and every later message is dropped.
  void Add(std::uint32_t fileNameIndex, std::uint32_t line, std::uint32_t x0, std::uint32_t x1,
           std::string_view text, TMessageLevel msgType);
  void Clear() { FMessages.clear(); }
  std::size_t Count() const { return FMessages.size(); }
  bool Empty() const { return FMessages.empty(); }
  std::span<const TParserMessage> Messages() const { return FMessages; }
  const TParserMessage& operator[](std::size_t index) const { return FMessages[index]; }
  // True once the fatal message has been added.
  bool Full() const { return FMessages.size() > kMaxMessages; }

  // "[Error] (1, 1..3): Undeclared identifier 'abc'"
  static std::string MessageText(const TParserMessage& message);
  // All messages joined with CR LF (none after the last).
  std::string ToString() const;
  // Appends the text of every message to lines.
  void ToStrings(std::vector<std::string>& lines) const;
  // When not empty: shows the messages as an error ("Parsing file %1" with the file name, a LF
  // and the messages; "Parsing\n%1" without a file name); then clears the list.
  void ShowAndClear(std::string_view fileName);

 private:
  std::vector<TParserMessage> FMessages;
};

}  // namespace parlovex
