// The zone reader: a zone file loaded as a zone name below a zone database folder, then offsets
// and wall-clock readings converted at times spread over the years 1..9999 and at times taken
// from the input. Where the offset stays the same for a day around a reading, the reading of a
// time converts back to that time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "framework/core/uTimeZone.h"

namespace {

using namespace parlovex;

// Far beyond every offset a zone file can give (a 32-bit number of seconds) and every reading
// the program converts, and far from the 64-bit limits.
constexpr std::int64_t kReach = std::int64_t{1} << 40;

void CheckAt(const TTimeZone& zone, std::int64_t unixTime) {
  const std::int64_t offset = zone.OffsetAt(unixTime);
  const std::int64_t wall = unixTime + offset;
  const std::int64_t back = zone.ToUnixTime(wall);
  if (back < wall - kReach || back > wall + kReach) fuzz::Fail("a reading converts far away");
  if (zone.OffsetAt(wall - 86400) == offset && zone.OffsetAt(wall + 86400) == offset &&
      back != unixTime) {
    fuzz::Fail(
        "a reading under one offset does not convert back to its time",
        std::to_string(unixTime) + " -> " + std::to_string(wall) + " -> " + std::to_string(back));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietRun();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteScratchFile("zone", bytes);
  const std::optional<TTimeZone> zone = TTimeZone::Load("zone", fuzz::ScratchPath(""));
  if (!zone) return 0;
  // 0001-01-01, 1900, 1950-07-01, 1970, 2000, 2038, 2100, 9999-12-31.
  constexpr std::array<std::int64_t, 8> kTimes = {
      -62135596800, -2208988800, -615902400, 0, 946684800, 2147483648, 4102444800, 253402300799};
  for (const std::int64_t time : kTimes) {
    CheckAt(*zone, time);
    CheckAt(*zone, time - 1);
  }
  // Times from the end of the input, which for a zone file is its rule text.
  for (std::size_t at = size; at >= 8 && size - at < 64; at -= 8) {
    std::int64_t time = 0;
    std::memcpy(&time, data + at - 8, 8);
    CheckAt(*zone, time % kReach);
  }
  return 0;
}
