/*
 * Frames the command line that a later start of the program hands to the running instance.
 * LimitHandOver shortens the line to whole tokens, and HandOverBytes puts the 4-byte big-endian
 * length in front of it. On the receiving side, ReadHandOver is given everything gathered so far
 * and is asked again as bytes arrive, until the bytes form exactly one message or are refused.
 */
#include "framework/settings/uHandOver.h"

namespace parlovex {

std::string_view LimitHandOver(std::string_view line) {
  if (line.size() <= kMaxHandOverBytes) return line;
  std::size_t cut = 0;
  bool inQuotes = false;
  // Scans up to and including position kMaxHandOverBytes, so a space just past the limit still
  // keeps exactly kMaxHandOverBytes bytes. Quote characters toggle quoting, and the last unquoted
  // space wins. With no such space, cut stays 0 and the result is empty, for example one quoted
  // path longer than the limit.
  for (std::size_t i = 0; i <= kMaxHandOverBytes; ++i) {
    if (line[i] == '"') inQuotes = !inQuotes;
    if (line[i] == ' ' && !inQuotes) cut = i;
  }
  return line.substr(0, cut);
}

std::string HandOverBytes(std::string_view line) {
  const auto length = static_cast<std::uint32_t>(line.size());
  std::string message;
  message.reserve(kHandOverHeaderBytes + line.size());
  // The length goes high byte first: 300 bytes give 00 00 01 2C, then the line.
  message += static_cast<char>((length >> 24) & 0xFF);
  message += static_cast<char>((length >> 16) & 0xFF);
  message += static_cast<char>((length >> 8) & 0xFF);
  message += static_cast<char>(length & 0xFF);
  message += line;
  return message;
}

THandOverRead ReadHandOver(std::string_view received) {
  THandOverRead result;
  if (received.size() < kHandOverHeaderBytes) return result;
  const auto* head = reinterpret_cast<const unsigned char*>(received.data());
  const std::uint32_t length = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                               (std::uint32_t{head[2]} << 8) | std::uint32_t{head[3]};
  // The refusal test comes before the completeness test, so an oversized header is refused at once
  // instead of waiting for bytes. Example: header 5 with 9 bytes received is complete, with 10 it
  // is refused, and with 7 it stays incomplete.
  if (length > kMaxHandOverBytes || received.size() > kHandOverHeaderBytes + length) {
    result.State = THandOverState::hsRefused;
    return result;
  }
  if (received.size() < kHandOverHeaderBytes + length) return result;
  result.State = THandOverState::hsComplete;
  // Everything after the header is the line, because a longer input was refused above.
  result.Line = received.substr(kHandOverHeaderBytes);
  return result;
}

}  // namespace parlovex
