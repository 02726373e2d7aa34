// XXH64 over pieces: four lanes of 8-byte words, 32-byte stripes kept until they are complete.
#include "framework/core/uHash64.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <vector>

#include "framework/platform/uFd.h"

namespace parlovex {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

// Reads eight bytes as a little-endian word whatever their alignment; the swap on big-endian hosts
// makes the checksum the same on every host.
std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

std::uint32_t Load32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

// One lane step that mixes an 8-byte word into an accumulator; MergeRound and the tail in Value
// reuse it with an accumulator of 0.
std::uint64_t Round(std::uint64_t acc, std::uint64_t input) {
  acc += input * kPrime2;
  acc = std::rotl(acc, 31);
  return acc * kPrime1;
}

std::uint64_t MergeRound(std::uint64_t acc, std::uint64_t lane) {
  acc ^= Round(0, lane);
  return acc * kPrime1 + kPrime4;
}

}  // namespace

void THash64::Reset() {
  // Starting lanes for seed 0, where 0 - kPrime1 wraps modulo 2^64. FPending's old bytes need no
  // clearing because FPendingSize says how many are valid.
  FLanes = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
  FPendingSize = 0;
  FTotal = 0;
}

void THash64::Add(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  FTotal += size;
  // A stripe left partly filled by earlier calls is completed first; if the new bytes still do not
  // fill it, they stay pending. Example: with 20 pending bytes, an Add of 50 takes 12 to finish
  // the stripe, 32 go through the loop below and 6 stay pending.
  if (FPendingSize > 0) {
    const std::size_t take = std::min(size, FPending.size() - FPendingSize);
    std::memcpy(FPending.data() + FPendingSize, p, take);
    FPendingSize += take;
    p += take;
    size -= take;
    if (FPendingSize < FPending.size()) return;
    for (std::size_t i = 0; i < 4; ++i)
      FLanes[i] = Round(FLanes[i], Load64(FPending.data() + 8 * i));
    FPendingSize = 0;
  }
  std::uint64_t v1 = FLanes[0], v2 = FLanes[1], v3 = FLanes[2], v4 = FLanes[3];
  while (size >= 32) {
    v1 = Round(v1, Load64(p));
    v2 = Round(v2, Load64(p + 8));
    v3 = Round(v3, Load64(p + 16));
    v4 = Round(v4, Load64(p + 24));
    p += 32;
    size -= 32;
  }
  FLanes = {v1, v2, v3, v4};
  // Fewer than 32 bytes remain and FPendingSize is 0 on every path that reaches here, so the rest
  // is stored from FPending's start.
  if (size > 0) {
    std::memcpy(FPending.data(), p, size);
    FPendingSize = size;
  }
}

std::uint64_t THash64::Value() const {
  std::uint64_t h;
  // Value works on copies, so adding may go on afterwards. Below 32 bytes in all the lanes were
  // never used and kPrime5 is the start instead; FTotal counts every byte, pending ones included.
  if (FTotal >= 32) {
    h = std::rotl(FLanes[0], 1) + std::rotl(FLanes[1], 7) + std::rotl(FLanes[2], 12) +
        std::rotl(FLanes[3], 18);
    for (const std::uint64_t lane : FLanes) h = MergeRound(h, lane);
  } else {
    h = kPrime5;
  }
  h += FTotal;
  const unsigned char* p = FPending.data();
  std::size_t left = FPendingSize;
  // The pending tail of under 32 bytes is folded in by 8-byte words, then one 4-byte word, then
  // single bytes: 13 pending bytes take one word, one 4-byte step and one byte.
  while (left >= 8) {
    h ^= Round(0, Load64(p));
    h = std::rotl(h, 27) * kPrime1 + kPrime4;
    p += 8;
    left -= 8;
  }
  if (left >= 4) {
    h ^= static_cast<std::uint64_t>(Load32(p)) * kPrime1;
    h = std::rotl(h, 23) * kPrime2 + kPrime3;
    p += 4;
    left -= 4;
  }
  while (left > 0) {
    h ^= static_cast<std::uint64_t>(*p) * kPrime5;
    h = std::rotl(h, 11) * kPrime1;
    ++p;
    --left;
  }
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

std::uint64_t Hash64(std::string_view bytes) {
  THash64 hash;
  hash.Add(bytes);
  return hash.Value();
}

std::optional<std::uint64_t> FileHash64(const std::string& fileName) {
  const TFd file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  // An unopenable file gives nullopt, like a failed read; nothing is reported.
  if (file.Get() < 0) return std::nullopt;
  ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  THash64 hash;
  std::vector<char> buffer(1 << 17);
  for (;;) {
    // Reads in 128 KiB pieces; an interrupted read is repeated, and any other error gives nullopt,
    // so no checksum of part of a file is returned.
    const ssize_t n = ::read(file.Get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    hash.Add(buffer.data(), static_cast<std::size_t>(n));
  }
  return hash.Value();
}

std::string Hash64Text(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Most significant digit first and padded with zeros: 255 gives "00000000000000ff".
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return text;
}

std::optional<std::uint64_t> Hash64FromText(std::string_view text) {
  // Only exactly 16 lower-case digits are accepted, the form Hash64Text writes; upper-case hex
  // gives nullopt.
  if (text.size() != 16) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return std::nullopt;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace parlovex
