#include "framework/core/uCharset.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace parlovex {

namespace {

using TUnicodeRow = std::array<char16_t, 128>;

// The published definitions of the three code pages: the Unicode character of the bytes
// 128..255, 0 for a byte the code page leaves undefined.
constexpr TUnicodeRow kWindows1250 = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  //
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  //
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  //
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  //
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  //
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  //
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  //
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  //
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  //
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  //
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  //
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  //
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  //
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

constexpr TUnicodeRow kIBM852 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  //
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  //
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  //
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  //
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  //
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  //
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  //
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  //
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  //
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  //
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  //
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// ISO-8859-2: 80..9F are the C1 control characters, A0..FF the Latin-2 letters.
constexpr TUnicodeRow kISO88592 = [] {
  TUnicodeRow row{};
  for (int b = 0x80; b < 0xA0; ++b) row[b - 0x80] = static_cast<char16_t>(b);
  constexpr std::array<char16_t, 96> upper = {
      0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  //
      0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  //
      0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  //
      0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  //
      0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  //
      0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  //
      0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  //
      0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  //
      0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  //
      0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  //
      0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  //
      0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
  };
  for (int k = 0; k < 96; ++k) row[32 + k] = upper[k];
  return row;
}();

constexpr const TUnicodeRow* kCodePages[4] = {nullptr, &kWindows1250, &kIBM852, &kISO88592};

// Sentinel of LookAlike: map to the box cross of the target when it has one, else "+".
constexpr char16_t kCrossOrPlus = 0x253C;

// The ASCII look-alike of a character that a target code page lacks; 0 when there is none.
constexpr char16_t LookAlike(char16_t u) {
  switch (u) {
    // Shades, blocks and the square.
    case 0x2591:
    case 0x2592:
    case 0x2593:
    case 0x2588:
    case 0x2584:
    case 0x2580:
    case 0x25A0:
    case 0x00A0:
      return ' ';
    // Vertical lines and junctions.
    case 0x2502:
    case 0x2524:
    case 0x2563:
    case 0x2551:
    case 0x251C:
    case 0x253C:
    case 0x2560:
    case 0x256C:
    case 0x00A6:
      return '|';
    // Corners and T pieces.
    case 0x2557:
    case 0x255D:
    case 0x2510:
    case 0x2514:
    case 0x2534:
    case 0x252C:
    case 0x255A:
    case 0x2554:
    case 0x2518:
    case 0x250C:
    case 0x00B1:
      return '+';
    case 0x2500:
    case 0x2013:
    case 0x2014:
    case 0x00AC:
    case 0x00AD:
      return '-';
    case 0x2569:
    case 0x2566:
    case 0x2550:
      return '=';
    // Typographic characters.
    case 0x20AC:
      return 'E';
    case 0x201A:
    case 0x2018:
    case 0x2019:
    case 0x00B4:
      return '\'';
    case 0x201E:
    case 0x201C:
    case 0x201D:
    case 0x00A8:
    case 0x02DD:
      return '"';
    case 0x2026:
    case 0x2022:
    case 0x00B7:
    case 0x02D9:
      return '.';
    case 0x2030:
      return '%';
    case 0x2039:
    case 0x00AB:
      return '<';
    case 0x203A:
    case 0x00BB:
      return '>';
    case 0x2122:
      return 't';
    case 0x00A9:
      return 'c';
    case 0x00AE:
      return 'R';
    case 0x00B5:
      return 'u';
    case 0x00B6:
      return 14;
    case 0x2020:
    case 0x2021:
      return kCrossOrPlus;
    case 0x00A7:
      return 'S';
    case 0x00B0:
      return 'o';
    case 0x00B8:
    case 0x02DB:
      return ',';
    case 0x02C7:
    case 0x02D8:
      return '^';
    case 0x00D7:
      return 'x';
    case 0x00F7:
      return '/';
    case 0x00DF:
      return 'b';
    // Letters: the base letter.
    case 0x00C1:
    case 0x00C2:
    case 0x00C4:
    case 0x0102:
    case 0x0104:
      return 'A';
    case 0x00E1:
    case 0x00E2:
    case 0x00E4:
    case 0x0103:
    case 0x0105:
      return 'a';
    case 0x00C7:
    case 0x0106:
    case 0x010C:
      return 'C';
    case 0x00E7:
    case 0x0107:
    case 0x010D:
      return 'c';
    case 0x010E:
    case 0x0110:
      return 'D';
    case 0x010F:
    case 0x0111:
      return 'd';
    case 0x00C9:
    case 0x00CB:
    case 0x0118:
    case 0x011A:
      return 'E';
    case 0x00E9:
    case 0x00EB:
    case 0x0119:
    case 0x011B:
      return 'e';
    case 0x00CD:
    case 0x00CE:
      return 'I';
    case 0x00ED:
    case 0x00EE:
      return 'i';
    case 0x0139:
    case 0x013D:
    case 0x0141:
      return 'L';
    case 0x013A:
    case 0x013E:
    case 0x0142:
      return 'l';
    case 0x0143:
    case 0x0147:
      return 'N';
    case 0x0144:
    case 0x0148:
      return 'n';
    case 0x00D3:
    case 0x00D4:
    case 0x00D6:
    case 0x0150:
      return 'O';
    case 0x00F3:
    case 0x00F4:
    case 0x00F6:
    case 0x0151:
      return 'o';
    case 0x0154:
    case 0x0158:
      return 'R';
    case 0x0155:
    case 0x0159:
      return 'r';
    case 0x015A:
    case 0x015E:
    case 0x0160:
      return 'S';
    case 0x015B:
    case 0x015F:
    case 0x0161:
      return 's';
    case 0x0162:
    case 0x0164:
      return 'T';
    case 0x0163:
    case 0x0165:
      return 't';
    case 0x00DA:
    case 0x00DC:
    case 0x016E:
    case 0x0170:
      return 'U';
    case 0x00FA:
    case 0x00FC:
    case 0x016F:
    case 0x0171:
      return 'u';
    case 0x00DD:
      return 'Y';
    case 0x00FD:
      return 'y';
    case 0x0179:
    case 0x017B:
    case 0x017D:
      return 'Z';
    case 0x017A:
    case 0x017C:
    case 0x017E:
      return 'z';
    default:
      return 0;
  }
}

// The byte of `u` in a code page row, or -1.
constexpr int FindByte(const TUnicodeRow& row, char16_t u) {
  for (int k = 0; k < 128; ++k) {
    if (row[k] == u) return 128 + k;
  }
  return -1;
}

constexpr std::uint8_t MapByte(int to, int from, int b) {
  const char16_t u = (*kCodePages[from])[b - 128];
  // A byte undefined in the source stays unchanged, except that 7-bit ASCII cannot hold it.
  if (u == 0) return to == cpASCII ? std::uint8_t{'?'} : static_cast<std::uint8_t>(b);
  if (to != 0) {
    const int exact = FindByte(*kCodePages[to], u);
    if (exact >= 0) return static_cast<std::uint8_t>(exact);
  }
  const char16_t alike = LookAlike(u);
  if (alike == kCrossOrPlus) {
    const int cross = to == 0 ? -1 : FindByte(*kCodePages[to], kCrossOrPlus);
    return static_cast<std::uint8_t>(cross >= 0 ? cross : '+');
  }
  if (alike != 0) return static_cast<std::uint8_t>(alike);
  return '?';
}

constexpr TCodePageTable BuildCodePageTable() {
  TCodePageTable table{};
  for (int to = 0; to < 4; ++to) {
    for (int from = 0; from < 4; ++from) {
      for (int b = 128; b < 256; ++b) {
        table[to][from][b - 128] =
            (from == 0 || from == to) ? static_cast<std::uint8_t>(b) : MapByte(to, from, b);
      }
    }
  }
  return table;
}

// windows-1250 -> Unicode for the UTF-8 conversions: the undefined bytes as C1 controls.
constexpr TUnicodeRow kAnsiToUnicode = [] {
  TUnicodeRow row = kWindows1250;
  for (int k = 0; k < 128; ++k) {
    if (row[k] == 0) row[k] = static_cast<char16_t>(128 + k);
  }
  return row;
}();

// Unicode -> windows-1250, sorted by the character for a binary search.
constexpr std::array<std::pair<char16_t, std::uint8_t>, 128> kUnicodeToAnsi = [] {
  std::array<std::pair<char16_t, std::uint8_t>, 128> pairs{};
  for (int k = 0; k < 128; ++k) pairs[k] = {kAnsiToUnicode[k], static_cast<std::uint8_t>(128 + k)};
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}();

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Decodes one code point; `valid` tells whether the bytes were well-formed. Three-byte encoded
// surrogates are accepted, and a high one directly followed by a low one is joined.
char32_t Decode(std::string_view text, std::size_t& pos, bool& valid) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const std::size_t n = text.size();
  const unsigned char c = byte(pos);
  valid = true;
  if (c < 0x80) {
    ++pos;
    return c;
  }
  int length = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    ++pos;
    valid = false;
    return kReplacement;
  }
  std::size_t i = pos + 1;
  for (int k = 1; k < length; ++k, ++i) {
    if (i >= n) {
      pos = i;
      valid = false;
      return kReplacement;
    }
    const unsigned char t = byte(i);
    const bool ok = k == 1 ? (t >= lo && t <= hi) : IsContinuation(t);
    if (!ok) {
      pos = i;
      valid = false;
      return kReplacement;
    }
    cp = (cp << 6) | (t & 0x3F);
  }
  pos = i;
  if (cp >= 0xD800 && cp <= 0xDBFF && pos + 2 < n && byte(pos) == 0xED && byte(pos + 1) >= 0xB0 &&
      byte(pos + 1) <= 0xBF && IsContinuation(byte(pos + 2))) {
    const char32_t low = 0xD000 | ((byte(pos + 1) & 0x3F) << 6) | (byte(pos + 2) & 0x3F);
    pos += 3;
    return 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  return cp;
}

// Copies valid UTF-8 as it is, joins surrogate pairs written as two three-byte sequences and
// applies the invalid-byte rule to the rest.
std::string NormalizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) ++pos;
      out.append(bytes.substr(start, pos - start));
      continue;
    }
    bool valid = false;
    const char32_t cp = Decode(bytes, pos, valid);
    if (valid && pos - start <= 4) {
      out.append(bytes.substr(start, pos - start));
    } else {
      AppendUtf8(out, cp);
    }
  }
  return out;
}

}  // namespace

constinit const TCodePageTable CodePageTable = BuildCodePageTable();

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  bool valid = false;
  return Decode(text, pos, valid);
}

bool IsValidUTF8(std::string_view bytes) {
  std::size_t pos = 0;
  const std::size_t n = bytes.size();
  while (pos < n) {
    const auto c = static_cast<unsigned char>(bytes[pos]);
    if (c < 0x80) {
      pos += AsciiPrefixLength(bytes.substr(pos));
      continue;
    }
    // A well-formed two-byte sequence needs no full decoding.
    if (c >= 0xC2 && c <= 0xDF && pos + 1 < n &&
        IsContinuation(static_cast<unsigned char>(bytes[pos + 1]))) {
      pos += 2;
      continue;
    }
    bool valid = false;
    Decode(bytes, pos, valid);
    if (!valid) return false;
  }
  return true;
}

std::string UTF8ToText(std::string_view bytes) {
  return NormalizeUtf8(bytes);
}

std::string TextToUTF8(std::string_view text) {
  return NormalizeUtf8(text);
}

std::size_t AsciiPrefixLength(std::string_view text) {
  const char* data = text.data();
  const std::size_t size = text.size();
  std::size_t pos = 0;
  // Eight bytes at a time while none of them has its high bit set.
  for (; pos + 8 <= size; pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + pos, 8);
    if (word & 0x8080808080808080ULL) break;
  }
  while (pos < size && static_cast<unsigned char>(data[pos]) < 0x80) ++pos;
  return pos;
}

namespace {

// The UTF-8 bytes of every windows-1250 byte from 0x80 (two or three bytes; Length says how many).
struct TUtf8Of {
  char Bytes[3];
  std::uint8_t Length;
};
constexpr std::array<TUtf8Of, 128> kAnsiToUtf8 = [] {
  std::array<TUtf8Of, 128> table{};
  for (std::size_t k = 0; k < 128; ++k) {
    const char32_t cp = kAnsiToUnicode[k];
    TUtf8Of& entry = table[k];
    if (cp < 0x800) {
      entry.Bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
      entry.Bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
      entry.Length = 2;
    } else {
      entry.Bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
      entry.Bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      entry.Bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
      entry.Length = 3;
    }
  }
  return table;
}();

// The windows-1250 byte of the characters from U+0080 to U+02FF (Latin-1 and Latin Extended),
// -1 where the code page has none; the few characters above are looked up in kUnicodeToAnsi.
constexpr std::size_t kDirectAnsiLimit = 0x300;
constexpr std::array<std::int16_t, kDirectAnsiLimit> kDirectAnsi = [] {
  std::array<std::int16_t, kDirectAnsiLimit> table{};
  table.fill(-1);
  for (const auto& [cp, byte] : kUnicodeToAnsi) {
    if (cp < kDirectAnsiLimit) table[cp] = byte;
  }
  return table;
}();

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  // Written through a pointer into a string sized ahead; it grows when an upper-half byte
  // needs more room than is left.
  std::string out(ansi.size() + ansi.size() / 4 + 16, '\0');
  char* put = out.data();
  char* limit = out.data() + out.size();
  const auto grow = [&out, &put, &limit](std::size_t need) {
    const auto used = static_cast<std::size_t>(put - out.data());
    out.resize(std::max(out.size() * 2, used + need));
    put = out.data() + used;
    limit = out.data() + out.size();
  };
  std::size_t pos = 0;
  const std::size_t n = ansi.size();
  while (pos < n) {
    const std::size_t start = pos;
    pos += AsciiPrefixLength(ansi.substr(pos));
    const std::size_t run = pos - start;
    if (static_cast<std::size_t>(limit - put) < run + 3) grow(run + 3);
    std::memcpy(put, ansi.data() + start, run);
    put += run;
    // A run of upper-half bytes, each from its table entry.
    for (; pos < n && static_cast<unsigned char>(ansi[pos]) >= 0x80; ++pos) {
      if (limit - put < 3) grow(3);
      const TUtf8Of& entry = kAnsiToUtf8[static_cast<unsigned char>(ansi[pos]) - 0x80];
      put[0] = entry.Bytes[0];
      put[1] = entry.Bytes[1];
      put[2] = entry.Bytes[2];
      put += entry.Length;
    }
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  // Every character gives one byte from at least one byte of input, so the input size is room
  // enough.
  std::string out(utf8.size(), '\0');
  char* put = out.data();
  std::size_t pos = 0;
  const std::size_t n = utf8.size();
  while (pos < n) {
    const auto c = static_cast<unsigned char>(utf8[pos]);
    if (c < 0x80) {
      const std::size_t start = pos;
      pos += AsciiPrefixLength(utf8.substr(pos));
      std::memcpy(put, utf8.data() + start, pos - start);
      put += pos - start;
      continue;
    }
    char32_t cp = 0;
    // A well-formed two-byte sequence is decoded here; everything else by the full decoder.
    if (c >= 0xC2 && c <= 0xDF && pos + 1 < n &&
        IsContinuation(static_cast<unsigned char>(utf8[pos + 1]))) {
      cp = (static_cast<char32_t>(c & 0x1F) << 6) |
           (static_cast<unsigned char>(utf8[pos + 1]) & 0x3F);
      pos += 2;
    } else {
      cp = DecodeUtf8(utf8, pos);
    }
    if (cp < kDirectAnsiLimit) {
      const std::int16_t byte = kDirectAnsi[cp];
      *put++ = byte >= 0 ? static_cast<char>(byte) : '?';
      continue;
    }
    const auto it =
        std::lower_bound(kUnicodeToAnsi.begin(), kUnicodeToAnsi.end(), cp,
                         [](const std::pair<char16_t, std::uint8_t>& entry, char32_t key) {
                           return static_cast<char32_t>(entry.first) < key;
                         });
    if (it != kUnicodeToAnsi.end() && static_cast<char32_t>(it->first) == cp) {
      *put++ = static_cast<char>(it->second);
    } else {
      *put++ = '?';
    }
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
  return out;
}

std::string ConvertCodePage(std::string_view bytes, int fromIndex, int toIndex) {
  if (fromIndex == toIndex || fromIndex < 0 || fromIndex >= kCodePageCount || toIndex < 0 ||
      toIndex >= kCodePageCount) {
    return std::string(bytes);
  }
  if (fromIndex == cpUTF8) {
    std::string ansi = Utf8ToAnsi(bytes);
    return toIndex == cpWindows1250 ? ansi : ConvertCodePage(ansi, cpWindows1250, toIndex);
  }
  if (toIndex == cpUTF8) {
    if (fromIndex == cpWindows1250) return AnsiToUtf8(bytes);
    return AnsiToUtf8(ConvertCodePage(bytes, fromIndex, cpWindows1250));
  }
  std::string out(bytes);
  if (fromIndex == cpASCII) return out;
  const auto& row = CodePageTable[toIndex][fromIndex];
  for (char& ch : out) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80) ch = static_cast<char>(row[b - 0x80]);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  // A leading run of ASCII bytes gives one unit per byte.
  std::size_t pos = AsciiPrefixLength(utf8);
  out.resize(pos);
  for (std::size_t i = 0; i < pos; ++i) out[i] = static_cast<char16_t>(utf8[i]);
  while (pos < utf8.size()) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

namespace {

template <typename GetUnit>
std::string Utf16UnitsToUtf8(std::size_t count, GetUnit unit) {
  // At most three bytes per unit (a surrogate pair: four bytes for two units).
  std::string out(count * 3, '\0');
  char* put = out.data();
  const auto append = [&put](char32_t cp) {
    if (cp > 0x10FFFF) cp = kReplacement;
    if (cp < 0x80) {
      *put++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *put++ = static_cast<char>(0xC0 | (cp >> 6));
      *put++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *put++ = static_cast<char>(0xE0 | (cp >> 12));
      *put++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *put++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *put++ = static_cast<char>(0xF0 | (cp >> 18));
      *put++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *put++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *put++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t u = unit(i);
    if (u < 0x80) {
      *put++ = static_cast<char>(u);
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
      const char16_t next = unit(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    append(u);
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
  return out;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view utf16) {
  return Utf16UnitsToUtf8(utf16.size(), [&](std::size_t i) { return utf16[i]; });
}

std::string Utf16LEToUtf8(std::string_view bytes) {
  std::string out = Utf16UnitsToUtf8(bytes.size() / 2, [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  });
  if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);
  return out;
}

std::string Utf8ToUtf16LE(std::string_view utf8) {
  std::string out;
  out.resize(utf8.size() * 2);  // never more than two bytes per input byte
  std::size_t length = 0;
  const auto put = [&](char32_t unit) {
    out[length++] = static_cast<char>(unit & 0xFF);
    out[length++] = static_cast<char>(unit >> 8);
  };
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      out[length++] = static_cast<char>(b);
      out[length++] = '\0';
      ++pos;
      continue;
    }
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  out.resize(length);
  return out;
}

}  // namespace parlovex
