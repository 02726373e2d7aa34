// A cheap 64-bit checksum (the XXH64 algorithm, seed 0) fed piece by piece, and of whole files:
// what tells whether a file still holds the bytes a run wrote.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parlovex {

class THash64 {
 public:
  THash64() { Reset(); }
  void Reset();
  void Add(const void* data, std::size_t size);
  void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
  // The checksum of everything added so far; adding may go on afterwards.
  std::uint64_t Value() const;

 private:
  std::array<std::uint64_t, 4> FLanes{};
  std::array<unsigned char, 32> FPending{};
  std::size_t FPendingSize = 0;
  std::uint64_t FTotal = 0;
};

// The checksum of the bytes of one call.
std::uint64_t Hash64(std::string_view bytes);
// The checksum of a file's bytes; nullopt when it cannot be read (nothing is reported).
std::optional<std::uint64_t> FileHash64(const std::string& fileName);
// 16 lower-case hex digits, and back (nullopt for anything else).
std::string Hash64Text(std::uint64_t value);
std::optional<std::uint64_t> Hash64FromText(std::string_view text);

}  // namespace parlovex
