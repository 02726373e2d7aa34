// QIP history text written by hand in the tests, so that the readers meet bytes our writer did
// not make.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "framework/core/uTypes.h"
#include "history/models/uUser.h"

namespace parlovex::test {

// One message block: the separator line of its direction, "name (when)", the text and the blank
// line, every line ending with CR LF.
std::string QipBlock(bool incoming, const std::string& name, const std::string& when,
                     const std::string& text);

// The separator lines that open an incoming and an outgoing message block.
inline constexpr std::string_view kIn = "--------------------------------------<-\r\n";
inline constexpr std::string_view kOut = "-------------------------------------->-\r\n";

// 2011-05-04 is day 40667 counted from 1899-12-30.
inline constexpr double kMay4 = 40667.0;

// The moment h:m:s.ms of day.
inline TDateTime At(double day, int h, int m, int s, int ms = 0) {
  return day + (h * 3600000.0 + m * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

// A message of the model, its sender name left to the writer.
inline TUserEvent Ev(bool incoming, TDateTime time, std::string text) {
  TUserEvent e;
  e.Incoming = incoming;
  e.Time = time;
  e.Text = std::move(text);
  return e;
}

}  // namespace parlovex::test
