// The single-instance hand-over: the bytes a later start sends over the socket, read as they
// arrive (every piece of them until the message is whole), the line handed to the window's
// command-line reader; and any text framed as a later start frames it reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "framework/settings/uHandOver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlovex;
  using enum THandOverState;
  fuzz::QuietRun();
  const std::string_view received(reinterpret_cast<const char*>(data), size);

  // The socket delivers the bytes in pieces of any size: each longer prefix is read anew until
  // one of them decides. A prefix of a refused message is never complete.
  THandOverRead read;
  for (std::size_t length = 0; length <= size; length += 1 + length / 4) {
    read = ReadHandOver(received.substr(0, length));
    if (read.State == hsRefused) break;
    if (read.State == hsComplete && length < size) {
      if (ReadHandOver(received).State != hsRefused)
        fuzz::Fail("a message completes before all its bytes arrived", received);
      break;
    }
  }
  const THandOverRead whole = ReadHandOver(received);
  if (whole.State == hsComplete) {
    if (whole.Line.size() > kMaxHandOverBytes) fuzz::Fail("a line over the limit was accepted");
    if (HandOverBytes(whole.Line) != received) fuzz::Fail("a read message frames differently");
    fuzz::ReadWindowCommandLine(whole.Line);
  }

  // What a later start sends: the line cut at a whole token, framed.
  const std::string_view limited = LimitHandOver(received);
  if (limited.size() > kMaxHandOverBytes || !received.starts_with(limited))
    fuzz::Fail("the cut line is no beginning of the line within the limit");
  if (!limited.empty() && limited.size() < received.size() && received[limited.size()] != ' ')
    fuzz::Fail("the line was cut inside a token", received.substr(limited.size() - 1, 40));
  const THandOverRead back = ReadHandOver(HandOverBytes(limited));
  if (back.State != hsComplete || back.Line != limited)
    fuzz::Fail("a framed line does not read back", limited);
  return 0;
}
