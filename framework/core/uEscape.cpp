#include "framework/core/uEscape.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "framework/core/uCharset.h"
#include "framework/core/uStrings.h"

namespace parlovex {

namespace {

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

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The bytes at which a text may stop being well-formed XML: C0 controls but TAB, LF and CR, the
// markup characters, and the lead bytes of surrogates (ED) and of U+FFFE/U+FFFF (EF).
constexpr std::array<bool, 256> kXMLSpecial = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = c != '\t' && c != '\n' && c != '\r';
  for (const unsigned char c : {'&', '<', ']', '\xED', '\xEF'}) table[c] = true;
  return table;
}();

bool IsXMLChar(char32_t c) {
  return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The Control Picture of a C0 control character (U+2400 + code), else U+FFFD.
void AppendStandIn(std::string& out, char32_t c) {
  if (c < 0x20) {
    out += "\xE2\x90";
    out += static_cast<char>(0x80 + c);
  } else {
    out += kReplacementCharacter;
  }
}

bool InRange(std::string_view text, std::size_t pos, unsigned char low, unsigned char high) {
  if (pos >= text.size()) return false;
  const auto b = static_cast<unsigned char>(text[pos]);
  return b >= low && b <= high;
}

struct TReference {
  std::size_t Length = 0;  // 0: no reference XML accepts without a document type
  bool Numeric = false;
  char32_t Value = 0;  // the character of a numeric reference (0x110000 when beyond Unicode)
};

// The reference that begins with the "&" at text[pos].
TReference ReferenceAt(std::string_view text, std::size_t pos) {
  static constexpr std::array<std::string_view, 5> kNamed{"&amp;", "&lt;", "&gt;", "&quot;",
                                                          "&apos;"};
  for (const std::string_view named : kNamed)
    if (text.substr(pos, named.size()) == named) return {named.size(), false, 0};
  if (text.substr(pos, 2) != "&#") return {};
  std::size_t i = pos + 2;
  const bool hex = i < text.size() && text[i] == 'x';
  if (hex) ++i;
  const std::size_t digitsStart = i;
  char32_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValues[static_cast<unsigned char>(text[i])];
    if (digit < 0 || digit >= (hex ? 16 : 10)) break;
    value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
  }
  if (i == digitsStart || i >= text.size() || text[i] != ';') return {};
  return {i + 1 - pos, true, value};
}

}  // namespace

namespace {

// The first byte at or behind pos that AppendWellFormedXMLText looks at (kXMLSpecial), or the end.
// (A look at eight bytes at a time for the six kinds of byte costs more than this table.)
std::size_t NextXMLSpecial(std::string_view text, std::size_t pos) {
  while (pos < text.size() && !kXMLSpecial[static_cast<unsigned char>(text[pos])]) ++pos;
  return pos;
}

}  // namespace

void AppendWellFormedXMLText(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t stop = NextXMLSpecial(text, pos);
    out.append(text.substr(pos, stop - pos));
    if (stop == text.size()) break;
    pos = stop;
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x20) {
      AppendStandIn(out, b);
      ++pos;
      continue;
    }
    switch (b) {
      case '&': {
        const TReference reference = ReferenceAt(text, pos);
        if (reference.Length == 0) {
          out += "&amp;";
          ++pos;
        } else {
          if (reference.Numeric && !IsXMLChar(reference.Value))
            AppendStandIn(out, reference.Value);
          else
            out.append(text.substr(pos, reference.Length));
          pos += reference.Length;
        }
        break;
      }
      case '<':
        out += "&lt;";
        ++pos;
        break;
      case ']':
        if (text.substr(pos, 3) == "]]>") {
          out += "]]&gt;";
          pos += 3;
        } else {
          out += ']';
          ++pos;
        }
        break;
      case 0xED:
        // A surrogate kept as three bytes: a pair becomes its character, a lone one U+FFFD.
        if (InRange(text, pos + 1, 0xA0, 0xBF) && InRange(text, pos + 2, 0x80, 0xBF)) {
          const auto unit = [&text](std::size_t at) {
            return 0xD000 + ((static_cast<char32_t>(text[at + 1]) & 0x3F) << 6) +
                   (static_cast<char32_t>(text[at + 2]) & 0x3F);
          };
          const char32_t high = unit(pos);
          if (high <= 0xDBFF && text.substr(pos + 3, 1) == "\xED" &&
              InRange(text, pos + 4, 0xB0, 0xBF) && InRange(text, pos + 5, 0x80, 0xBF)) {
            AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit(pos + 3) - 0xDC00));
            pos += 6;
          } else {
            out += kReplacementCharacter;
            pos += 3;
          }
        } else {
          out += text[pos++];
        }
        break;
      default:  // 0xEF
        if (text.substr(pos, 3) == "\xEF\xBF\xBE" || text.substr(pos, 3) == "\xEF\xBF\xBF") {
          out += kReplacementCharacter;
          pos += 3;
        } else {
          out += text[pos++];
        }
        break;
    }
  }
}

void MakeWellFormedXMLText(std::string& text) {
  if (NextXMLSpecial(text, 0) == text.size()) return;
  std::string out;
  out.reserve(text.size() + 16);
  AppendWellFormedXMLText(out, text);
  if (out != text) text = std::move(out);
}

std::string PlainFromXMLText(std::string text) {
  if (text.find('&') != std::string::npos) text = UnescapeXMLText(text);
  // The Control Pictures U+2400..U+241F are E2 90 80..9F; those of TAB, LF and CR never stand
  // for their characters, which XML holds as they are.
  static constexpr std::string_view kPictureLead = "\xE2\x90";
  std::size_t pos = text.find(kPictureLead);
  if (pos == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (; pos != std::string::npos; pos = text.find(kPictureLead, pos)) {
    if (InRange(text, pos + 2, 0x80, 0x9F)) {
      const char control = static_cast<char>(static_cast<unsigned char>(text[pos + 2]) - 0x80);
      if (control != '\t' && control != '\n' && control != '\r') {
        out.append(text, from, pos - from);
        out += control;
        pos += 3;
        from = pos;
        continue;
      }
    }
    pos += 2;
  }
  out.append(text, from);
  return out;
}

}  // namespace parlovex

namespace parlovex {

namespace {

// What a character below 0x80 is to AppendUtf16LEText.
constexpr unsigned char kAsciiPlain = 0;
constexpr unsigned char kAsciiMarkup = 1;
constexpr unsigned char kAsciiControl = 2;
constexpr std::array<unsigned char, 128> kAsciiKinds = [] {
  std::array<unsigned char, 128> table{};
  for (const unsigned char c : {'>', '<', '&', '"', '\''}) table[c] = kAsciiMarkup;
  for (int c = 0; c < 0x20; ++c)
    if (c != '\t' && c != '\n' && c != '\r') table[static_cast<std::size_t>(c)] = kAsciiControl;
  return table;
}();

// The entity EscapeMarkup puts for a markup character.
std::string_view MarkupEntity(char16_t unit) {
  switch (unit) {
    case '>':
      return "&gt;";
    case '<':
      return "&lt;";
    case '&':
      return "&amp;";
    case '"':
      return "&quot;";
    default:
      return "&#039;";
  }
}

}  // namespace

unsigned AppendUtf16LEText(std::string& out, std::string_view bytes, bool escapeMarkup) {
  const std::size_t count = bytes.size() / 2;
  const std::size_t start = out.size();
  // At most six bytes per unit (an escaped quote), and a replacement character behind an odd byte.
  out.resize(start + count * 6 + 3);
  char* put = out.data() + start;
  const auto unitAt = [&bytes](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  };
  unsigned signs = 0;
  std::size_t i = 0;
  while (i < count) {
    if constexpr (std::endian::native == std::endian::little) {
      // Four plain ASCII units at a time (the words between the letters of most languages).
      std::uint64_t word = 0;
      if (i + 4 <= count &&
          (std::memcpy(&word, bytes.data() + 2 * i, 8), (word & 0xFF80FF80FF80FF80ULL) == 0)) {
        const auto a = static_cast<unsigned char>(word);
        const auto b = static_cast<unsigned char>(word >> 16);
        const auto c = static_cast<unsigned char>(word >> 32);
        const auto d = static_cast<unsigned char>(word >> 48);
        if ((kAsciiKinds[a] | kAsciiKinds[b] | kAsciiKinds[c] | kAsciiKinds[d]) == 0) {
          put[0] = static_cast<char>(a);
          put[1] = static_cast<char>(b);
          put[2] = static_cast<char>(c);
          put[3] = static_cast<char>(d);
          put += 4;
          i += 4;
          continue;
        }
      }
    }
    const char16_t unit = unitAt(i);
    if (unit < 0x80) {
      const unsigned char kind = kAsciiKinds[unit];
      if (kind == kAsciiMarkup && escapeMarkup) {
        const std::string_view entity = MarkupEntity(unit);
        std::memcpy(put, entity.data(), entity.size());
        put += entity.size();
      } else {
        if (kind == kAsciiControl) signs |= unit == 0 ? tsControl | tsNul : tsControl;
        *put++ = static_cast<char>(unit);
      }
      ++i;
      continue;
    }
    if (unit < 0x800) {
      *put++ = static_cast<char>(0xC0 | (unit >> 6));
      *put++ = static_cast<char>(0x80 | (unit & 0x3F));
      ++i;
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
      const char16_t next = unitAt(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        const char32_t cp =
            0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00);
        *put++ = static_cast<char>(0xF0 | (cp >> 18));
        *put++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *put++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *put++ = static_cast<char>(0x80 | (cp & 0x3F));
        i += 2;
        continue;
      }
    }
    // Three bytes, a lone surrogate too (kept as Utf16LEToUtf8 keeps it).
    if (unit >= 0xD800 && unit <= 0xDFFF) signs |= tsLoneSurrogate;
    if ((unit >= 0xD000 && unit <= 0xDFFF) || unit >= 0xF000) signs |= tsLeadEDorEF;
    if (unit >= 0x2400 && unit <= 0x243F) signs |= tsControlPicture;
    *put++ = static_cast<char>(0xE0 | (unit >> 12));
    *put++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    *put++ = static_cast<char>(0x80 | (unit & 0x3F));
    ++i;
  }
  if (bytes.size() % 2 != 0) {
    // U+FFFD, as Utf16LEToUtf8 ends such bytes.
    for (const char byte : {'\xEF', '\xBF', '\xBD'}) *put++ = byte;
    signs |= tsLeadEDorEF;
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
  return signs;
}

}  // namespace parlovex
