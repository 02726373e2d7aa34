/*
 * Records every run message into FLines while the object lives; Lines and Levels each copy out one
 * column in arrival order.
 */
#include "support/RunMessages.h"

#include "history/models/uRunMessage.h"

namespace parlovex::test {

TRunMessages::TRunMessages() {
  // The sink captures this, so the destructor must replace it before the object dies; Clear only
  // empties FLines and keeps the sink installed.
  SetRunMessageSink([this](TDateTime time, TMessageLevel level, const std::string& line) {
    FLines.push_back({time, level, line});
  });
}

TRunMessages::~TRunMessages() {
  SetRunMessageSink({});
}

std::vector<std::string> TRunMessages::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(FLines.size());
  for (const TLine& line : FLines) lines.push_back(line.Text);
  return lines;
}

std::vector<TMessageLevel> TRunMessages::Levels() const {
  std::vector<TMessageLevel> levels;
  levels.reserve(FLines.size());
  for (const TLine& line : FLines) levels.push_back(line.Level);
  return levels;
}

}  // namespace parlovex::test
