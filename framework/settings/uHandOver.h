// The message in which a later start of the program hands its command line to the running
// instance: its framing, its size limit and the reading of what arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace parlovex {

// The longest command line handed over; a longer one is cut after its last whole token that
// fits.
inline constexpr std::size_t kMaxHandOverBytes = 32 * 1024;
// The big-endian length in front of the line.
inline constexpr std::size_t kHandOverHeaderBytes = 4;

// The line cut to at most kMaxHandOverBytes, at a space outside quotes so that only whole
// tokens are kept.
std::string_view LimitHandOver(std::string_view line);
// The message: a 4-byte big-endian length, then the line.
std::string HandOverBytes(std::string_view line);

enum class THandOverState : std::uint8_t {
  hsIncomplete,  // more bytes are needed
  hsComplete,    // Line holds the command line
  hsRefused      // longer than kMaxHandOverBytes, or bytes behind the message
};

struct THandOverRead {
  THandOverState State = THandOverState::hsIncomplete;
  std::string Line;
};

// Reads everything received so far on one connection.
THandOverRead ReadHandOver(std::string_view received);

}  // namespace parlovex
