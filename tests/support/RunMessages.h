// Collects the run messages of one test: installs itself as the process-wide run-message sink
// for its lifetime and removes itself again.
#pragma once

#include <string>
#include <vector>

#include "framework/core/uTypes.h"
#include "framework/platform/uBasicTypes.h"

namespace parlovex::test {

class TRunMessages {
 public:
  struct TLine {
    TDateTime Time = 0;
    TMessageLevel Level = mlNone;
    std::string Text;
  };

  TRunMessages();
  ~TRunMessages();
  TRunMessages(const TRunMessages&) = delete;
  TRunMessages& operator=(const TRunMessages&) = delete;

  const std::vector<TLine>& All() const { return FLines; }
  std::vector<std::string> Lines() const;
  std::vector<TMessageLevel> Levels() const;
  bool Empty() const { return FLines.empty(); }
  void Clear() { FLines.clear(); }

 private:
  std::vector<TLine> FLines;
};

}  // namespace parlovex::test
