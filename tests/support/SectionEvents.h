// Events and month sections built in the tests from plain values, so that the section model's
// readers and writers meet the same fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "history/models/uSection.h"

namespace parlovex::test {

inline TEvent Event(std::uint32_t Time, std::string Text, std::int32_t Typ = 0,
                    std::uint32_t In = 0, std::string Data = {}) {
  return TEvent{Typ, In, Time, std::move(Text), std::move(Data)};
}

inline TSection Section(std::vector<TEvent> Events, std::uint32_t Version = 0) {
  TSection Result;
  Result.Version = Version;
  for (TEvent& E : Events) Result.Events.Add(std::move(E));
  return Result;
}

}  // namespace parlovex::test
