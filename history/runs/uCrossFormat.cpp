// A message's text and time between XML history and QIP text.
#include "history/runs/uCrossFormat.h"

#include <string_view>

#include "framework/core/uEscape.h"
#include "framework/platform/uCalendar.h"
#include "history/models/uDateRange.h"

namespace parlovex {

namespace {

// Appends a code point as UTF-8, in the form EscapeMarkup gives the five markup characters, so
// that PlainFromXMLText decodes every reference once.
void AppendCanonical(std::string& out, std::uint32_t code) {
  switch (code) {
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    case '&':
      out += "&amp;";
      return;
    case '"':
      out += "&quot;";
      return;
    case '\'':
      out += "&#039;";
      return;
    default:
      break;
  }
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The code point of the reference "&#...;" or "&apos;" at Text[At], and its length; 0 when there
// is none (the "&" then stays as it is).
std::size_t ReadReference(std::string_view Text, std::size_t At, std::uint32_t& Code) {
  constexpr std::string_view kApos = "&apos;";
  if (Text.substr(At, kApos.size()) == kApos) {
    Code = '\'';
    return kApos.size();
  }
  if (Text.substr(At, 2) != "&#") return 0;
  std::size_t i = At + 2;
  const bool hex = i < Text.size() && (Text[i] == 'x' || Text[i] == 'X');
  if (hex) ++i;
  const std::size_t first = i;
  std::uint32_t code = 0;
  for (; i < Text.size() && i - first < 8; ++i) {
    const char c = Text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  // Only a reference to a character XML can hold (the reader has mended the others).
  if (i == first || i >= Text.size() || Text[i] != ';' || code == 0 || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  Code = code;
  return i + 1 - At;
}

}  // namespace

std::string QipTextOfXmlText(std::string XmlText) {
  if (XmlText.find("&#") == std::string::npos && XmlText.find("&apos;") == std::string::npos)
    return PlainFromXMLText(std::move(XmlText));
  std::string canonical;
  canonical.reserve(XmlText.size());
  const std::string_view text(XmlText);
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t code = 0;
    const std::size_t length = text[i] == '&' ? ReadReference(text, i, code) : 0;
    if (length == 0) {
      canonical += text[i++];
      continue;
    }
    // The form EscapeMarkup gives "'" is kept as it is.
    if (text.substr(i, length) == "&#039;")
      canonical += "&#039;";
    else
      AppendCanonical(canonical, code);
    i += length;
  }
  return PlainFromXMLText(std::move(canonical));
}

TDateTime QipTimeOfXmlTime(std::uint32_t XmlTime) {
  return static_cast<TDateTime>(kUnixEpochDay) +
         static_cast<TDateTime>(XmlTime) / static_cast<TDateTime>(kSecondsPerDay);
}

}  // namespace parlovex
