#include "framework/core/uEscape.h"

#include <array>
#include <utility>

#include "framework/core/uCharset.h"
#include "framework/core/uStrings.h"

namespace parlovex {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendUnicodeEscape(std::string& out, char32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(unit >> shift) & 0xF];
}

// Reads up to maxDigits digits of the base behind text[i]; advances i past them.
char32_t ReadDigits(std::string_view text, std::size_t& i, int base, int maxDigits,
                    char32_t limit) {
  char32_t value = 0;
  for (int k = 0; k < maxDigits && i < text.size(); ++k) {
    const int digit = DigitValues[static_cast<unsigned char>(text[i])];
    if (digit < 0 || digit >= base) break;
    const char32_t next = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
    if (next >= limit) break;
    value = next;
    ++i;
  }
  return value;
}

}  // namespace

std::string EscapeText(std::string_view text, bool keepOthers) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t i = 0;
  while (i < text.size()) {
    // Plain printable ASCII (and, when kept, everything but the escaped controls) in bulk.
    const std::size_t start = i;
    while (i < text.size()) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b == '\\' || (b < 32 && (!keepOthers || (b >= 7 && b <= 13) || b == 27)) ||
          (b >= 128 && !keepOthers)) {
        break;
      }
      ++i;
    }
    out.append(text.substr(start, i - start));
    if (i >= text.size()) break;
    const char c = text[i];
    switch (c) {
      case '\a':
        out += "\\a";
        ++i;
        continue;
      case '\b':
        out += "\\b";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\v':
        out += "\\v";
        ++i;
        continue;
      case '\f':
        out += "\\f";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case '\x1B':
        out += "\\e";
        ++i;
        continue;
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      default:
        break;
    }
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b <= 127) {
      out += c;
      ++i;
      continue;
    }
    if (keepOthers) {
      out += c;
      ++i;
      continue;
    }
    const char32_t cp = b < 0x80 ? (++i, char32_t{b}) : DecodeUtf8(text, i);
    if (cp < 256) {
      out += '\\';
      out += static_cast<char>('0' + ((cp >> 6) & 7));
      out += static_cast<char>('0' + ((cp >> 3) & 7));
      out += static_cast<char>('0' + (cp & 7));
    } else if (cp >= 0x10000) {
      AppendUnicodeEscape(out, 0xD800 + ((cp - 0x10000) >> 10));
      AppendUnicodeEscape(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      AppendUnicodeEscape(out, cp);
    }
  }
  return out;
}

// Octal escapes read digits while the value stays below 256. A \u escape of a high surrogate
// directly followed by one of a low surrogate gives the one character of the pair.
std::string UnescapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i >= text.size()) break;  // a backslash at the very end is dropped
    const char e = text[i++];
    switch (e) {
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case 'e':
      case 'E':
        out += '\x1B';
        break;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
        --i;
        AppendUtf8(out, ReadDigits(text, i, 8, 3, 256));
        break;
      case 'x':
        AppendUtf8(out, ReadDigits(text, i, 16, 2, 256));
        break;
      case 'u':
      case 'U': {
        char32_t unit = ReadDigits(text, i, 16, 4, 0x10000);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 6 <= text.size() && text[i] == '\\' &&
            (text[i + 1] == 'u' || text[i + 1] == 'U')) {
          std::size_t j = i + 2;
          const char32_t low = ReadDigits(text, j, 16, 4, 0x10000);
          if (j == i + 6 && low >= 0xDC00 && low <= 0xDFFF) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i = j;
          }
        }
        AppendUtf8(out, unit);
        break;
      }
      default:
        out += e;  // \" \' \? \\ and any other character stand for themselves
    }
  }
  return out;
}

std::string EscapeControlCharacters(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  const auto hex = [&out](unsigned value) {
    out += "\\x";
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      hex(c);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // A C1 control in UTF-8 (0x9B starts a control sequence like ESC [).
      hex(static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string UnescapeXMLText(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities{
      {{"&gt;", '>'}, {"&lt;", '<'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&#039;", '\''}}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Everything up to the next "&" goes out as it is.
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    i = amp;
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      if (text.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

}  // namespace parlovex
