#include "framework/core/uCharset.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "framework/core/uCodePages.h"
#include "framework/platform/uAscii.h"

namespace parlovex {

namespace {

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
  // Eight bytes at a time while none of them has its high bit set; the first one that has it
  // is found in the word (the runs between the letters of most languages are short).
  for (; pos + 8 <= size; pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + pos, 8);
    if (const std::uint64_t high = word & 0x8080808080808080ULL; high != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return pos + static_cast<std::size_t>(std::countr_zero(high)) / 8;
      break;
    }
  }
  while (pos < size && static_cast<unsigned char>(data[pos]) < 0x80) ++pos;
  return pos;
}

namespace {

static_assert(static_cast<std::size_t>(TCharset::KOI8U) + 1 == kCharsetCount);

// The rows of the ANSI code pages, indexed by the TCharset value.
constexpr std::array<const TUnicodeRow*, kCharsetCount> kCharsetRows = {
    &kWindows1250, &kWindows1251, &kWindows1252, &kWindows1253, &kWindows1254, &kWindows1257,
    &kIBM852,      &kIBM866,      &kISO88592,    &kKOI8R,       &kKOI8U};

// The characters of the upper half of every page lie below kLowLimit (Latin, Greek, Cyrillic) or
// in [kHighStart, kHighLimit) (punctuation, symbols, box drawing), so two flat tables per page
// answer "which byte holds this character" with one index.
constexpr char32_t kLowLimit = 0x500;
constexpr char32_t kHighStart = 0x2000;
constexpr char32_t kHighLimit = 0x2600;

// The UTF-8 bytes of an upper-half byte (two or three bytes; Length says how many).
struct TUtf8Of {
  char Bytes[3];
  std::uint8_t Length;
};

struct TCharsetTables {
  std::array<TUtf8Of, 128> ToUtf8;
  // The byte of a character, 0 where the page has none (no character beyond ASCII has a byte
  // below 0x80).
  std::array<std::uint8_t, kLowLimit> Low;
  std::array<std::uint8_t, kHighLimit - kHighStart> High;
};

constexpr TCharsetTables BuildCharsetTables(const TUnicodeRow& published) {
  TCharsetTables tables{};
  for (std::size_t k = 0; k < 128; ++k) {
    // An undefined byte stands for the character with its own number, so it survives.
    const char32_t cp = published[k] != 0 ? published[k] : static_cast<char32_t>(128 + k);
    const auto byte = static_cast<std::uint8_t>(128 + k);
    TUtf8Of& entry = tables.ToUtf8[k];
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
    // Not a constant expression (so no build) when a character falls outside both tables or
    // two bytes share one character: either would break the round trip.
    std::uint8_t* slot = nullptr;
    if (cp < kLowLimit) {
      slot = &tables.Low[cp];
    } else if (cp >= kHighStart && cp < kHighLimit) {
      slot = &tables.High[cp - kHighStart];
    } else {
      throw "character outside the lookup tables";
    }
    if (*slot != 0) throw "two bytes for one character";
    *slot = byte;
  }
  return tables;
}

constexpr std::array<TCharsetTables, kCharsetCount> kCharsetTables = [] {
  std::array<TCharsetTables, kCharsetCount> all{};
  for (std::size_t c = 0; c < kCharsetCount; ++c) all[c] = BuildCharsetTables(*kCharsetRows[c]);
  return all;
}();

const TCharsetTables& TablesOf(TCharset charset) {
  const auto index = static_cast<std::size_t>(charset);
  return kCharsetTables[index < kCharsetCount ? index : 0];
}

// The byte of a character beyond ASCII, 0 where the page has none.
inline std::uint8_t ByteOf(const TCharsetTables& tables, char32_t cp) {
  if (cp < kLowLimit) return tables.Low[cp];
  if (cp - kHighStart < kHighLimit - kHighStart) return tables.High[cp - kHighStart];
  return 0;
}

std::string AnsiToUtf8With(std::string_view ansi, const TCharsetTables& tables) {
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
      const TUtf8Of& entry = tables.ToUtf8[static_cast<unsigned char>(ansi[pos]) - 0x80];
      put[0] = entry.Bytes[0];
      put[1] = entry.Bytes[1];
      put[2] = entry.Bytes[2];
      put += entry.Length;
    }
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
  return out;
}

std::string Utf8ToAnsiWith(std::string_view utf8, const TCharsetTables& tables,
                           std::size_t& unwritable) {
  // Every character gives one byte from at least one byte of input, so the input size is room
  // enough.
  std::string out(utf8.size(), '\0');
  char* put = out.data();
  std::size_t missing = 0;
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
    const std::uint8_t byte = ByteOf(tables, cp);
    if (byte != 0) {
      *put++ = static_cast<char>(byte);
    } else {
      *put++ = '?';
      ++missing;
    }
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
  unwritable = missing;
  return out;
}

}  // namespace

std::optional<TCharset> CharsetByName(std::string_view name) {
  // Compared in upper case without "-" and "_", so "cp1251", "ISO_8859-2" and "koi8r" match.
  std::string key;
  for (const char ch : name) {
    if (ch == '-' || ch == '_') continue;
    key += AsciiUpper(ch);
  }
  struct TAlias {
    std::string_view Key;
    TCharset Charset;
  };
  static constexpr TAlias kAliases[] = {
      {"WINDOWS1250", TCharset::Windows1250},
      {"CP1250", TCharset::Windows1250},
      {"WIN1250", TCharset::Windows1250},
      {"WINDOWS1251", TCharset::Windows1251},
      {"CP1251", TCharset::Windows1251},
      {"WIN1251", TCharset::Windows1251},
      {"WINDOWS1252", TCharset::Windows1252},
      {"CP1252", TCharset::Windows1252},
      {"WIN1252", TCharset::Windows1252},
      {"WINDOWS1253", TCharset::Windows1253},
      {"CP1253", TCharset::Windows1253},
      {"WIN1253", TCharset::Windows1253},
      {"WINDOWS1254", TCharset::Windows1254},
      {"CP1254", TCharset::Windows1254},
      {"WIN1254", TCharset::Windows1254},
      {"WINDOWS1257", TCharset::Windows1257},
      {"CP1257", TCharset::Windows1257},
      {"WIN1257", TCharset::Windows1257},
      {"IBM852", TCharset::IBM852},
      {"CP852", TCharset::IBM852},
      {"IBM866", TCharset::IBM866},
      {"CP866", TCharset::IBM866},
      {"ISO88592", TCharset::ISO88592},
      {"LATIN2", TCharset::ISO88592},
      {"KOI8R", TCharset::KOI8R},
      {"KOI8U", TCharset::KOI8U},
  };
  for (const TAlias& alias : kAliases) {
    if (alias.Key == key) return alias.Charset;
  }
  return std::nullopt;
}

std::string CharsetNameList() {
  std::string list;
  for (const std::string_view name : kCharsetNames) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

std::string AnsiToUtf8(std::string_view ansi, TCharset charset) {
  return AnsiToUtf8With(ansi, TablesOf(charset));
}

char16_t AnsiCharOf(unsigned char byte, TCharset charset) {
  if (byte < 0x80) return byte;
  const auto index = static_cast<std::size_t>(charset);
  const TUnicodeRow& row = *kCharsetRows[index < kCharsetCount ? index : 0];
  const char16_t published = row[byte - 0x80];
  return published != 0 ? published : static_cast<char16_t>(byte);
}

std::string Utf8ToAnsi(std::string_view utf8, TCharset charset) {
  std::size_t unwritable = 0;
  return Utf8ToAnsiWith(utf8, TablesOf(charset), unwritable);
}

std::string Utf8ToAnsi(std::string_view utf8, TCharset charset, std::size_t& unwritable) {
  return Utf8ToAnsiWith(utf8, TablesOf(charset), unwritable);
}

TTextEncoding DetectTextEncoding(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t pos = AsciiPrefixLength(bytes);
  if (pos == n) return TTextEncoding::Ascii;
  bool complete = false;  // a whole character beyond ASCII was seen
  while (pos < n) {
    const unsigned char c = data[pos];
    if (c < 0x80) {
      pos += AsciiPrefixLength(bytes.substr(pos));
      continue;
    }
    std::size_t length = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) lo = 0xA0;  // overlong below
      if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) lo = 0x90;  // overlong below
      if (c == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
      return TTextEncoding::Ansi;
    }
    std::size_t k = 1;
    for (; k < length && pos + k < n; ++k) {
      const unsigned char t = data[pos + k];
      if (k == 1 ? (t < lo || t > hi) : !IsContinuation(t)) return TTextEncoding::Ansi;
    }
    if (k < length) return complete ? TTextEncoding::Utf8 : TTextEncoding::Ansi;  // cut short
    complete = true;
    pos += length;
  }
  return TTextEncoding::Utf8;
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

// asciiRun(i, put): how many units from i on it copied to put as ASCII bytes (0 when none).
template <typename GetUnit, typename AsciiRun>
std::string Utf16UnitsToUtf8(std::size_t count, GetUnit unit, AsciiRun asciiRun) {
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
    if (const std::size_t run = asciiRun(i, put); run > 0) {
      put += run;
      i += run - 1;
      continue;
    }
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

std::string Utf16LEToUtf8(std::string_view bytes) {
  const std::size_t count = bytes.size() / 2;
  // Four ASCII units at a time: every high byte zero, every low byte below 0x80.
  const auto asciiRun = [&bytes, count](std::size_t i, char* put) -> std::size_t {
    if constexpr (std::endian::native != std::endian::little) return 0;
    const std::size_t from = i;
    for (; i + 4 <= count; i += 4) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + 2 * i, 8);
      if (word & 0xFF80FF80FF80FF80ULL) break;
      for (int k = 0; k < 4; ++k) *put++ = bytes[2 * i + 2 * static_cast<std::size_t>(k)];
    }
    return i - from;
  };
  std::string out = Utf16UnitsToUtf8(
      count,
      [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
      },
      asciiRun);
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
