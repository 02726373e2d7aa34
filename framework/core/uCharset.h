// Conversion between the single-byte ANSI code pages, UTF-8 and UTF-16.
//
// Text in memory is UTF-8. Lone UTF-16 surrogates are kept as three-byte sequences (ED A0..BF xx)
// so that no text is lost; a surrogate pair written as two such sequences is joined into one
// four-byte sequence when decoded.
//
// Invalid UTF-8 rule: every conversion accepts any bytes. Each maximal ill-formed subsequence
// (a byte that cannot start a sequence, or a sequence cut short) becomes one U+FFFD replacement
// character, so bad bytes stay visible instead of vanishing; they never stop the decoding.
// Converting to a single-byte code page writes "?" for every character the page cannot hold,
// U+FFFD included.
//
// The ANSI code page is one of the TCharset pages below, windows-1250 unless the caller names
// another. A byte a page leaves undefined is taken as the character with the byte's own number
// (windows-1250's 81 as the control character U+0081, windows-1253's AA as U+00AA), so every byte
// string survives a round trip through UTF-8 unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parlovex {

// The number of leading bytes below 0x80 (plain ASCII) in text.
std::size_t AsciiPrefixLength(std::string_view text);
// True when every byte of text is below 0x80: the text is the same in UTF-8 and in every code
// page here.
inline bool IsAscii(std::string_view text) {
  return AsciiPrefixLength(text) == text.size();
}

// Code page indexes of ConvertCodePage.
inline constexpr int cpASCII = 0;
inline constexpr int cpWindows1250 = 1;
inline constexpr int cpIBM852 = 2;
inline constexpr int cpISO88592 = 3;
inline constexpr int cpUTF8 = 4;
inline constexpr int kCodePageCount = 5;

// The code page names as the system shows them, indexed by the code page index.
inline constexpr std::array<std::string_view, kCodePageCount> CodePageNames = {
    "ASCII", "windows-1250", "IBM852", "ISO-8859-2", "utf-8"};

// CodePageTable[to][from][byte - 128]: the replacement of a byte 128..255 of code page `from`
// (1..3) in code page `to` (0..3). Row `from` = 0 is unused (identity); `from` = `to` is identity.
using TCodePageTable = std::array<std::array<std::array<std::uint8_t, 128>, 4>, 4>;
extern const TCodePageTable CodePageTable;

// Converts bytes between the code pages 0..4. The same index, or an index outside 0..4, returns
// the bytes unchanged. From ASCII (0) the bytes 128..255 have no table and stay unchanged.
// From or to UTF-8 the text passes through windows-1250.
std::string ConvertCodePage(std::string_view bytes, int fromIndex, int toIndex);

// Decodes UTF-8 bytes into (valid) UTF-8 text by the rule above. NUL bytes are kept.
std::string UTF8ToText(std::string_view bytes);
// The UTF-8 encoding of a text: the same bytes for valid UTF-8 (surrogates kept), with the rule
// above applied to anything else.
std::string TextToUTF8(std::string_view text);
// True when the bytes are valid UTF-8 (a kept lone surrogate counts as valid).
bool IsValidUTF8(std::string_view bytes);

// The single-byte ANSI code pages, named as iconv spells them.
enum class TCharset : std::uint8_t {
  Windows1250,
  Windows1251,
  Windows1252,
  Windows1253,
  Windows1254,
  Windows1257,
  IBM852,
  IBM866,
  ISO88592,
  KOI8R,
  KOI8U,
};
inline constexpr std::size_t kCharsetCount = 11;
inline constexpr TCharset kDefaultCharset = TCharset::Windows1250;

// The names, indexed by the TCharset value; the first is the default.
inline constexpr std::array<std::string_view, kCharsetCount> kCharsetNames = {
    "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1257",
    "IBM852",       "IBM866",       "ISO-8859-2",   "KOI8-R",       "KOI8-U"};

constexpr std::string_view CharsetName(TCharset charset) {
  return kCharsetNames[static_cast<std::size_t>(charset)];
}
// The code page of a name, ignoring case; also takes the short forms CP1251, CP866, ISO8859-2,
// LATIN2, KOI8R and the like. Nothing for a name that is none of these pages.
std::optional<TCharset> CharsetByName(std::string_view name);
// The names of kCharsetNames joined by ", " for messages and help texts.
std::string CharsetNameList();

// ANSI bytes of `charset` -> UTF-8.
std::string AnsiToUtf8(std::string_view ansi, TCharset charset = kDefaultCharset);
// The character of one ANSI byte of `charset` (a byte the page leaves undefined: its own number),
// as AnsiToUtf8 reads it.
char16_t AnsiCharOf(unsigned char byte, TCharset charset);
// UTF-8 -> ANSI bytes of `charset`; characters the page cannot hold (and U+FFFD) become '?'.
std::string Utf8ToAnsi(std::string_view utf8, TCharset charset = kDefaultCharset);
// The same, and sets `unwritable` to the number of characters that became '?' (a '?' of the text
// itself is not counted; each ill-formed subsequence counts as one character).
std::string Utf8ToAnsi(std::string_view utf8, TCharset charset, std::size_t& unwritable);

// How bytes without a byte-order mark read.
enum class TTextEncoding : std::uint8_t {
  Ascii,  // only bytes below 0x80: the same in every encoding here
  Utf8,   // valid UTF-8 with at least one character beyond ASCII
  Ansi,   // anything else: the ANSI code page
};
// Text without a byte-order mark is UTF-8 when it is valid UTF-8 and holds at least one character
// beyond ASCII; ANSI text almost never forms valid multi-byte sequences. Valid means strictly
// valid here: an encoded surrogate (ED A0..BF) is ANSI, since editors never write one and "í"
// followed by two upper-half bytes is plausible windows-1250. A sequence cut short at the very end
// is forgiven (a file cut off in the middle of a character stays UTF-8) as long as one complete
// character beyond ASCII comes before it.
TTextEncoding DetectTextEncoding(std::string_view bytes);

// UTF-8 -> UTF-16 code units. Lone surrogates survive.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 little-endian bytes <-> UTF-8. An odd trailing byte becomes U+FFFD.
std::string Utf16LEToUtf8(std::string_view bytes);
std::string Utf8ToUtf16LE(std::string_view utf8);

// Appends the UTF-8 encoding of one code point (0..10FFFF; surrogates as three bytes; anything
// else as U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);
// Decodes one code point at `pos` by the rule above and advances `pos` behind it; an ill-formed
// subsequence gives U+FFFD. `pos` must be below text.size().
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);

}  // namespace parlovex
