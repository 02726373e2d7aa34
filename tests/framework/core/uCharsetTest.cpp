#include "framework/core/uCharset.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using namespace std::string_literals;

// The output of iconv -c (characters it cannot convert are left out) for an input.
std::string Iconv(std::string_view from, std::string_view to, const std::string& input) {
  const test::TempDir temp;
  const std::string file = temp.write("input.txt", input);
  const std::string command = "iconv -c -f "s + std::string(from) + " -t " + std::string(to) +
                              " '" + file + "' 2>/dev/null";
  return test::RunCommand(command).Out;
}

// The lines of a text ending in a line break.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The characters of the bytes 128..255 of a code page as iconv decodes them to UTF-8, one
// entry per byte; empty where iconv knows no character.
std::vector<std::string> IconvDecode(std::string_view codePage) {
  std::string input;
  for (int b = 128; b < 256; ++b) {
    input += static_cast<char>(b);
    input += '\n';
  }
  return Lines(Iconv(codePage, "UTF-8", input));
}

struct TIconvPages {
  std::map<int, std::vector<std::string>> chars;  // by code page index
  TIconvPages() {
    chars[cpWindows1250] = IconvDecode("CP1250");
    chars[cpIBM852] = IconvDecode("CP852");
    chars[cpISO88592] = IconvDecode("ISO-8859-2");
  }
};

const TIconvPages& Pages() {
  static const TIconvPages pages;
  return pages;
}

std::string Byte(int b) {
  return std::string(1, static_cast<char>(b));
}

TEST(uCharset, IconvKnowsTheCodePages) {
  for (const auto& [index, chars] : Pages().chars) {
    ASSERT_EQ(chars.size(), 128u) << CodePageNames[index];
  }
}

// Every character both code pages have maps to its counterpart; an undefined byte stays; a
// character without counterpart becomes an ASCII look-alike (the daggers: IBM852's box cross).
TEST(uCharset, TablesAgreeWithIconv) {
  const auto& pages = Pages().chars;
  for (const auto& [from, fromChars] : pages) {
    ASSERT_EQ(fromChars.size(), 128u);
    for (const auto& [to, toChars] : pages) {
      ASSERT_EQ(toChars.size(), 128u);
      for (int b = 128; b < 256; ++b) {
        const std::string& ch = fromChars[b - 128];
        const int got = CodePageTable[to][from][b - 128];
        const std::string converted = ConvertCodePage(Byte(b), from, to);
        ASSERT_EQ(converted.size(), 1u);
        EXPECT_EQ(static_cast<unsigned char>(converted[0]), got);
        const std::string where = std::string(CodePageNames[from]) + " -> " +
                                  std::string(CodePageNames[to]) + " byte " + std::to_string(b);
        if (from == to || ch.empty()) {
          EXPECT_EQ(got, b) << where;
          continue;
        }
        int counterpart = -1;
        for (int c = 128; c < 256; ++c) {
          if (toChars[c - 128] == ch) counterpart = c;
        }
        if (counterpart >= 0) {
          EXPECT_EQ(got, counterpart) << where;
        } else if (from == cpWindows1250 && to == cpIBM852 && (b == 0x86 || b == 0x87)) {
          EXPECT_EQ(got, 0xC5) << where;
        } else {
          EXPECT_LT(got, 128) << where;
        }
      }
    }
  }
}

TEST(uCharset, AnsiToUtf8AgreesWithIconvAndKeepsEveryByte) {
  const auto& chars = Pages().chars.at(cpWindows1250);
  ASSERT_EQ(chars.size(), 128u);
  for (int b = 128; b < 256; ++b) {
    const std::string utf8 = AnsiToUtf8(Byte(b));
    if (chars[b - 128].empty()) {
      EXPECT_EQ(utf8, "\xC2"s + static_cast<char>(b)) << b;  // undefined: the C1 control
    } else {
      EXPECT_EQ(utf8, chars[b - 128]) << b;
    }
    EXPECT_EQ(Utf8ToAnsi(utf8), Byte(b)) << b;
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  EXPECT_EQ(ConvertCodePage(ConvertCodePage(all, cpWindows1250, cpUTF8), cpUTF8, cpWindows1250),
            all);
}

TEST(uCharset, LookAlikesOfTheDatabaseDirection) {
  const std::pair<int, char> cases[] = {
      {0xB0, ' '}, {0xB1, ' '}, {0xB2, ' '}, {0xDB, ' '}, {0xDC, ' '}, {0xDF, ' '},
      {0xFE, ' '}, {0xB3, '|'}, {0xB4, '|'}, {0xB9, '|'}, {0xBA, '|'}, {0xC3, '|'},
      {0xC5, '|'}, {0xCC, '|'}, {0xCE, '|'}, {0xBB, '+'}, {0xBC, '+'}, {0xBF, '+'},
      {0xC0, '+'}, {0xC1, '+'}, {0xC2, '+'}, {0xC8, '+'}, {0xC9, '+'}, {0xD9, '+'},
      {0xDA, '+'}, {0xC4, '-'}, {0xCA, '='}, {0xCB, '='}, {0xCD, '='}};
  for (const auto& [b, ch] : cases) {
    EXPECT_EQ(ConvertCodePage(Byte(b), cpIBM852, cpWindows1250), std::string(1, ch)) << b;
  }
  EXPECT_EQ(ConvertCodePage("\xA0", cpIBM852, cpWindows1250), "\xE1");  // á
  EXPECT_EQ(ConvertCodePage("a\xA0z", cpIBM852, cpUTF8), "a\xC3\xA1z");
}

TEST(uCharset, LookAlikesFromWindows1250) {
  struct TCase {
    int b;
    int to852, toIso;
  };
  const TCase cases[] = {
      {0x80, 'E', 'E'},  {0x82, '\'', '\''}, {0x91, '\'', '\''}, {0x92, '\'', '\''},
      {0x84, '"', '"'},  {0x93, '"', '"'},   {0x94, '"', '"'},   {0x85, '.', '.'},
      {0x95, '.', '.'},  {0xB7, '.', '.'},   {0x89, '%', '%'},   {0x8B, '<', '<'},
      {0x9B, '>', '>'},  {0x96, '-', '-'},   {0x97, '-', '-'},   {0x99, 't', 't'},
      {0xA6, '|', '|'},  {0xA9, 'c', 'c'},   {0xAE, 'R', 'R'},   {0xB1, '+', '+'},
      {0xB5, 'u', 'u'},  {0xB6, 14, 14},     {0x86, 0xC5, '+'},  {0x87, 0xC5, '+'},
      {0xAB, 0xAE, '<'}, {0xAC, 0xAA, '-'},  {0xBB, 0xAF, '>'},  {0x81, 0x81, 0x81}};
  for (const TCase& c : cases) {
    EXPECT_EQ(CodePageTable[cpIBM852][cpWindows1250][c.b - 128], c.to852) << c.b;
    EXPECT_EQ(CodePageTable[cpISO88592][cpWindows1250][c.b - 128], c.toIso) << c.b;
  }
}

TEST(uCharset, AsciiTargetStripsDiacritics) {
  for (int from = 1; from < 4; ++from) {
    for (int b = 128; b < 256; ++b) {
      EXPECT_LT(CodePageTable[cpASCII][from][b - 128], 128) << from << " " << b;
    }
  }
  // windows-1250: ß, ×, ÷, Č, ł, ž, Ő
  EXPECT_EQ(ConvertCodePage("\xDF\xD7\xF7\xC8\xB3\x9E\xD5", cpWindows1250, cpASCII), "bx/ClzO");
  EXPECT_EQ(ConvertCodePage("\xA0\xC4", cpIBM852, cpASCII), "a-");
  EXPECT_EQ(ConvertCodePage("\xC5\xBE\xC4\x8D", cpUTF8, cpASCII), "zc");
  EXPECT_EQ(ConvertCodePage("\xB5", cpASCII, cpWindows1250), "\xB5");  // no table from ASCII
  EXPECT_EQ(ConvertCodePage("\xB5", 7, cpWindows1250), "\xB5");
}

TEST(uCharset, Utf8ThroughTheAnsiCodePage) {
  EXPECT_EQ(ConvertCodePage("\xC4\x8D\xE2\x82\xAC\xE4\xB8\xAD", cpUTF8, cpWindows1250),
            "\xE8\x80?");
  EXPECT_EQ(ConvertCodePage("\xC4\x8D", cpUTF8, cpIBM852), "\x9F");
  EXPECT_EQ(ConvertCodePage("\xC4\x8D", cpUTF8, cpISO88592), "\xE8");
  EXPECT_EQ(Utf8ToAnsi("\xEF\xBF\xBD"), "?");
}

// Utf8ToAnsi decodes the common two-byte sequences itself; character by character through the
// general decoder and the code-page table must give the same bytes, also for broken input.
TEST(uCharset, Utf8ToAnsiMatchesDecodingCharacterByCharacter) {
  std::map<char32_t, char> toAnsi;
  for (int b = 0; b < 256; ++b) {
    const std::string utf8 = AnsiToUtf8(Byte(b));
    std::size_t pos = 0;
    toAnsi[DecodeUtf8(utf8, pos)] = static_cast<char>(b);
  }
  std::string bytes;
  for (int lead = 0xC0; lead <= 0xE0; ++lead) {
    for (int next = 0x70; next <= 0xC5; ++next) {
      const std::string piece = {static_cast<char>(lead), static_cast<char>(next), 'a'};
      // IsValidUTF8 also takes the short way for two-byte sequences.
      EXPECT_EQ(IsValidUTF8(piece), UTF8ToText(piece) == piece) << lead << " " << next;
      EXPECT_EQ(IsValidUTF8(piece.substr(0, 2)),
                UTF8ToText(piece.substr(0, 2)) == piece.substr(0, 2));
      bytes += piece;
    }
  }
  std::uint32_t state = 777;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 24);
  }
  bytes += "\xC5";  // a lead byte at the very end
  std::string expected;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto it = toAnsi.find(DecodeUtf8(bytes, pos));
    expected += it != toAnsi.end() ? it->second : '?';
  }
  EXPECT_EQ(Utf8ToAnsi(bytes), expected);
}

// Invalid UTF-8: every maximal ill-formed subsequence becomes one U+FFFD; nothing is dropped
// and decoding goes on behind it.
TEST(uCharset, InvalidUtf8BecomesReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"a\x80z", "a" + fffd + "z"},
      {"\xC3", fffd},
      {"\xC3z", fffd + "z"},
      {"\xE2\x82", fffd},
      {"\xE2\x82z", fffd + "z"},
      {"\xC0\xAF", fffd + fffd},
      {"\xE0\x80\x80", fffd + fffd + fffd},
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"\xF0\x9F\x98", fffd},
      {"\xFF\xFE", fffd + fffd},
      {"a\0b"s, "a\0b"s},
      {"\xED\xA0\xBD", "\xED\xA0\xBD"},                  // lone surrogate kept
      {"\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},  // a split pair is joined
      {"\xF0\x9F\x98\x80\xE4\xB8\xAD", "\xF0\x9F\x98\x80\xE4\xB8\xAD"}};
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(UTF8ToText(input), expected) << input;
    EXPECT_EQ(TextToUTF8(input), expected) << input;
    EXPECT_TRUE(IsValidUTF8(expected));
  }
  EXPECT_FALSE(IsValidUTF8("\xC3"));
  EXPECT_EQ(Utf8ToAnsi("a\x80"
                       "b"),
            "a?b");
}

TEST(uCharset, AnyBytesAreAccepted) {
  std::string bytes;
  std::uint32_t state = 12345;
  for (int i = 0; i < 200000; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 24);
  }
  const std::string text = UTF8ToText(bytes);
  EXPECT_TRUE(IsValidUTF8(text));
  EXPECT_EQ(UTF8ToText(text), text);
  EXPECT_EQ(Utf16LEToUtf8(Utf8ToUtf16LE(text)), text);
  for (int from = 0; from < kCodePageCount; ++from) {
    for (int to = 0; to < kCodePageCount; ++to) {
      const std::string converted = ConvertCodePage(bytes, from, to);
      if (from != cpUTF8 && to != cpUTF8) {
        EXPECT_EQ(converted.size(), bytes.size());
      }
      if (from != to && to == cpUTF8) {
        EXPECT_TRUE(IsValidUTF8(converted));
      }
    }
  }
  EXPECT_TRUE(IsValidUTF8(Utf16LEToUtf8(bytes)));
  EXPECT_TRUE(IsValidUTF8(Utf16LEToUtf8(bytes.substr(0, 101))));
}

// The ASCII run ends at the first byte with its high bit set, wherever it stands in a word.
TEST(uCharset, AsciiPrefixEndsAtTheFirstHighByte) {
  for (std::size_t at = 0; at < 24; ++at) {
    for (const std::size_t size : {at, at + 1, at + 9, std::size_t{40}}) {
      std::string text(std::max(size, at), 'a');
      if (at < text.size()) text[at] = '\xC4';
      if (at + 3 < text.size()) text[at + 3] = '\x80';
      EXPECT_EQ(AsciiPrefixLength(text), std::min(at, text.size())) << at << " " << size;
      EXPECT_EQ(IsAscii(text), at >= text.size()) << at << " " << size;
    }
  }
}

TEST(uCharset, Utf16BothWays) {
  EXPECT_EQ(Utf8ToUtf16("a\xC4\x8D\xF0\x9F\x98\x80"), u"a\u010D\U0001F600");
  const std::u16string lone = {u'x', char16_t{0xDC00}, char16_t{0xD800}};
  EXPECT_EQ(Utf8ToUtf16("x\xED\xB0\x80\xED\xA0\x80"), lone);
  EXPECT_EQ(Utf16LEToUtf8("a\0\x0D\x01"s), "a\xC4\x8D");
  EXPECT_EQ(Utf16LEToUtf8("a\0b"s), "a\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToUtf16LE("a\xC4\x8D"), "a\0\x0D\x01"s);
  // Little-endian bytes against the plain encoding of the same units (a pair as its character,
  // a lone surrogate as its own three bytes), with every kind of unit at every place of a block
  // of four.
  const auto plainUtf8 = [](std::u16string_view units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
      char32_t cp = units[i];
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
          units[i + 1] <= 0xDFFF)
        cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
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
    return out;
  };
  const std::u16string pieces[] = {u"a",      u"\u010D", u"\u4E2D", u"\xD83D\xDE00",
                                   u"\x007F", u"\x0080", u"\xDC00", u"\xD800",
                                   u"\0"};
  for (int offset = 0; offset < 8; ++offset) {
    for (const std::u16string& piece : pieces) {
      for (const std::u16string& after : pieces) {
        const std::u16string units = std::u16string(static_cast<std::size_t>(offset), u'x') +
                                     piece + u"abcdefg" + after + u"hij";
        std::string bytes;
        for (const char16_t unit : units) {
          bytes += static_cast<char>(unit & 0xFF);
          bytes += static_cast<char>(unit >> 8);
        }
        EXPECT_EQ(Utf16LEToUtf8(bytes), plainUtf8(units)) << offset;
      }
    }
  }
  std::string cjk;
  for (int i = 0; i < 100; ++i) cjk += "\xE4\xB8\xAD";
  EXPECT_EQ(TextToUTF8(cjk).size(), 300u);
  EXPECT_EQ(Utf8ToUtf16(cjk).size(), 100u);
}

// The bytes 128..255 of every ANSI page as iconv decodes them, by TCharset value.
const std::vector<std::vector<std::string>>& CharsetChars() {
  static const std::vector<std::vector<std::string>> chars = [] {
    std::vector<std::vector<std::string>> all;
    for (const std::string_view name : kCharsetNames) all.push_back(IconvDecode(name));
    return all;
  }();
  return chars;
}

std::string Utf8Of(char32_t cp) {
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

// Every byte decodes as iconv decodes it and encodes back to itself. iconv knows no character
// for the bytes a page leaves undefined (windows-1253's AA, D2, FF; windows-1257's A1, A5; the
// gaps in 80..9F); there the rule checked is that byte B stands for U+00B, which survives the
// round trip.
TEST(uCharset, CharsetTablesAgreeWithIconvForEveryByte) {
  for (std::size_t c = 0; c < kCharsetCount; ++c) {
    const auto charset = static_cast<TCharset>(c);
    const std::vector<std::string>& chars = CharsetChars()[c];
    ASSERT_EQ(chars.size(), 128u) << kCharsetNames[c];
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (int b = 128; b < 256; ++b) {
      const std::string& ch = chars[b - 128];
      const std::string utf8 = AnsiToUtf8(Byte(b), charset);
      EXPECT_EQ(utf8, ch.empty() ? Utf8Of(static_cast<char32_t>(b)) : ch)
          << kCharsetNames[c] << " byte " << b;
      std::size_t unwritable = 99;
      EXPECT_EQ(Utf8ToAnsi(utf8, charset, unwritable), Byte(b)) << kCharsetNames[c] << " " << b;
      EXPECT_EQ(unwritable, 0u);
    }
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all, charset), charset), all) << kCharsetNames[c];
    EXPECT_TRUE(IsValidUTF8(AnsiToUtf8(all, charset)));
  }
  EXPECT_EQ(AnsiToUtf8("\xE8", TCharset::Windows1251), "\xD0\xB8");          // и
  EXPECT_EQ(AnsiToUtf8("\xEA", TCharset::KOI8R), "\xD0\x99");                // Й
  EXPECT_EQ(AnsiToUtf8("\xA4", TCharset::KOI8U), "\xD1\x94");                // є
  EXPECT_EQ(AnsiToUtf8("\xE8"), AnsiToUtf8("\xE8", TCharset::Windows1250));  // č by default
}

// The other way against iconv: every character of any of the pages, and a few none has, into
// each page. What iconv cannot write must come out as '?' and be counted, except the characters
// that stand for a page's own undefined bytes.
TEST(uCharset, CharsetTablesAgreeWithIconvForEveryCharacter) {
  std::vector<std::string> candidates = {Utf8Of(0x4E2D), Utf8Of(0x1F600), Utf8Of(0xFFFD),
                                         Utf8Of(0x0100), Utf8Of(0x2603),  Utf8Of(0x05D0)};
  for (std::size_t c = 0; c < kCharsetCount; ++c) {
    for (const std::string& ch : CharsetChars()[c]) {
      if (!ch.empty()) candidates.push_back(ch);
    }
  }
  std::string input;
  for (const std::string& ch : candidates) input += ch + "\n";
  for (std::size_t c = 0; c < kCharsetCount; ++c) {
    const auto charset = static_cast<TCharset>(c);
    const std::vector<std::string> written = Lines(Iconv("UTF-8", kCharsetNames[c], input));
    ASSERT_EQ(written.size(), candidates.size()) << kCharsetNames[c];
    std::size_t expectedLost = 0;
    std::string expected;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      std::size_t pos = 0;
      const char32_t cp = DecodeUtf8(candidates[k], pos);
      const bool standIn = cp < 256 && CharsetChars()[c][cp - 128].empty();
      if (!written[k].empty()) {
        ASSERT_EQ(written[k].size(), 1u);
        expected += written[k];
      } else if (standIn) {
        expected += static_cast<char>(cp);
      } else {
        expected += '?';
        ++expectedLost;
      }
      expected += '\n';
    }
    std::size_t unwritable = 0;
    EXPECT_EQ(Utf8ToAnsi(input, charset, unwritable), expected) << kCharsetNames[c];
    EXPECT_EQ(unwritable, expectedLost) << kCharsetNames[c];
  }
}

TEST(uCharset, CharsetNames) {
  for (std::size_t c = 0; c < kCharsetCount; ++c)
    EXPECT_EQ(CharsetByName(kCharsetNames[c]), static_cast<TCharset>(c)) << kCharsetNames[c];
  const std::pair<std::string_view, TCharset> aliases[] = {{"WINDOWS-1250", TCharset::Windows1250},
                                                           {"cp1251", TCharset::Windows1251},
                                                           {"Win1252", TCharset::Windows1252},
                                                           {"CP1257", TCharset::Windows1257},
                                                           {"cp852", TCharset::IBM852},
                                                           {"ibm866", TCharset::IBM866},
                                                           {"CP866", TCharset::IBM866},
                                                           {"iso_8859-2", TCharset::ISO88592},
                                                           {"ISO8859-2", TCharset::ISO88592},
                                                           {"latin2", TCharset::ISO88592},
                                                           {"koi8r", TCharset::KOI8R},
                                                           {"KOI8-u", TCharset::KOI8U}};
  for (const auto& [name, charset] : aliases) EXPECT_EQ(CharsetByName(name), charset) << name;
  for (const std::string_view unknown :
       {"", "utf-8", "UTF8", "KOI8", "windows-1250x", "1251", "cp 1251", "windows-1255"}) {
    EXPECT_EQ(CharsetByName(unknown), std::nullopt) << unknown;
  }
  EXPECT_EQ(kCharsetNames[static_cast<std::size_t>(kDefaultCharset)], "windows-1250");
  EXPECT_EQ(CharsetNameList(),
            "windows-1250, windows-1251, windows-1252, windows-1253, windows-1254, windows-1257, "
            "IBM852, IBM866, ISO-8859-2, KOI8-R, KOI8-U");
}

// Counting what a page cannot hold.
TEST(uCharset, LossyWritesAreCounted) {
  const std::string russian =
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
      "\xD0\xBA\xD0\xB0\xD0\xBA?";                     // Привет, как?
  const std::string czech = "\xC5\x99\x65\x6B\x61";    // řeka
  const std::string cjk = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
  const std::string emoji = "\xF0\x9F\x98\x80";
  struct TCase {
    std::string text;
    TCharset charset;
    std::string ansi;
    std::size_t lost;
  };
  const TCase cases[] = {
      {russian, TCharset::Windows1250, "??????, ????", 9},  // the text's own '?' is not counted
      {russian, TCharset::Windows1251, "\xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA?", 0},
      {russian, TCharset::KOI8R, "\xF0\xD2\xC9\xD7\xC5\xD4, \xCB\xC1\xCB?", 0},
      {czech, TCharset::Windows1250,
       "\xF8"
       "eka",
       0},
      {czech, TCharset::Windows1251, "?eka", 1},
      {cjk + " ok", TCharset::Windows1252, "?? ok", 2},
      {emoji, TCharset::IBM866, "?", 1},
      {"\xE2\x82\xAC", TCharset::KOI8U, "?", 1},  // €
      {"\xE2\x82\xAC", TCharset::Windows1252, "\x80", 0},
      {"a\xC3z", TCharset::Windows1250, "a?z", 1},      // an ill-formed byte
      {"\xED\xA0\xBD", TCharset::Windows1250, "?", 1},  // a kept lone surrogate
      {"plain ASCII?", TCharset::ISO88592, "plain ASCII?", 0},
      {"", TCharset::Windows1250, "", 0},
  };
  for (const TCase& c : cases) {
    std::size_t unwritable = 99;
    EXPECT_EQ(Utf8ToAnsi(c.text, c.charset, unwritable), c.ansi) << c.text;
    EXPECT_EQ(unwritable, c.lost) << c.text;
    EXPECT_EQ(Utf8ToAnsi(c.text, c.charset), c.ansi) << c.text;
  }
}

// What a file holds is what the next run reads back, so it must hold still on a second pass;
// any bytes, in every page.
TEST(uCharset, AnsiRoundTripSettlesAfterOnePass) {
  std::string bytes;
  std::uint32_t state = 4242;
  for (int i = 0; i < 50000; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 24);
  }
  const std::string text = UTF8ToText(bytes) + "\xD0\x96\xC5\xBE\xCE\xA9";  // Ж ž Ω
  for (std::size_t c = 0; c < kCharsetCount; ++c) {
    const auto charset = static_cast<TCharset>(c);
    for (const std::string& input : {bytes, text}) {
      const std::string held = AnsiToUtf8(Utf8ToAnsi(input, charset), charset);
      EXPECT_EQ(AnsiToUtf8(Utf8ToAnsi(held, charset), charset), held) << kCharsetNames[c];
      std::size_t unwritable = 99;
      Utf8ToAnsi(held, charset, unwritable);
      EXPECT_EQ(unwritable, 0u) << kCharsetNames[c];
    }
  }
}

TEST(uCharset, DetectsUtf8WithoutAMark) {
  const std::string longAscii(37, 'x');  // past the eight-byte steps
  const std::pair<std::string, TTextEncoding> cases[] = {
      {"", TTextEncoding::Ascii},
      {"Hello, how are you?\r\n" + longAscii, TTextEncoding::Ascii},
      {"d\xC3\xADky \xC5\x99"
       "eka",
       TTextEncoding::Utf8},  // díky řeka
      {longAscii + "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", TTextEncoding::Utf8},
      {"\xE4\xB8\xAD\xF0\x9F\x98\x80 ok", TTextEncoding::Utf8},  // three and four bytes
      {"\xEF\xBB\xBFmark", TTextEncoding::Utf8},
      // windows-1250 text: díky řeka, Žluťoučký kůň.
      {"d\xEDky \xF8"
       "eka",
       TTextEncoding::Ansi},
      {"\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2.", TTextEncoding::Ansi},
      // windows-1251 and KOI8-R Привет.
      {"\xCF\xF0\xE8\xE2\xE5\xF2", TTextEncoding::Ansi},
      {"\xF0\xD2\xC9\xD7\xC5\xD4", TTextEncoding::Ansi},
      // Valid first, broken later: the whole text is ANSI.
      {"\xC5\xBE" + longAscii + "\xE8x", TTextEncoding::Ansi},
      // Cut short at the end after a whole character: a cut-off UTF-8 file.
      {"\xC5\xBE"
       "ab\xC5",
       TTextEncoding::Utf8},
      {"\xC5\xBE"
       "ab\xF0\x9F\x98",
       TTextEncoding::Utf8},
      {"\xC5\xBE"
       "ab\xE4\xB8",
       TTextEncoding::Utf8},
      // ... but not without one, nor when the cut piece is already wrong.
      {"abc\xC5", TTextEncoding::Ansi},
      {"\xE4\xB8", TTextEncoding::Ansi},
      {"\xC5\xBE"
       "ab\xF0\x20",
       TTextEncoding::Ansi},
      {"\xC5\xBE"
       "ab\xE0\x80",
       TTextEncoding::Ansi},
      // Overlong forms, surrogates, beyond U+10FFFF, bytes that never occur.
      {"\xC0\xAF", TTextEncoding::Ansi},
      {"ab\xC1\xBF", TTextEncoding::Ansi},
      {"\xE0\x80\xAF", TTextEncoding::Ansi},
      {"\xE0\x9F\xBF", TTextEncoding::Ansi},
      {"\xF0\x80\x80\xAF", TTextEncoding::Ansi},
      {"\xF0\x8F\xBF\xBF", TTextEncoding::Ansi},
      {"\xED\xA0\x80", TTextEncoding::Ansi},
      {"\xED\x9F\xBF", TTextEncoding::Utf8},  // U+D7FF, just below the surrogates
      {"\xF4\x90\x80\x80", TTextEncoding::Ansi},
      {"\xF4\x8F\xBF\xBF", TTextEncoding::Utf8},  // U+10FFFF
      {"\xF5\x80\x80\x80", TTextEncoding::Ansi},
      {"\xFF\xFE", TTextEncoding::Ansi},
      {"a\x80z", TTextEncoding::Ansi},
      // The rule's blind spot: windows-1250 "Ă©" is the valid UTF-8 "é".
      {"\xC3\xA9", TTextEncoding::Utf8},
  };
  for (const auto& [bytes, expected] : cases) {
    EXPECT_EQ(DetectTextEncoding(bytes), expected) << bytes;
  }
}

// Whole texts that decode cleanly as UTF-8 by iconv are UTF-8 to the
// detection and the other way round; random runs of the bytes that matter.
TEST(uCharset, DetectionAgreesWithIconv) {
  const unsigned char alphabet[] = {'a',  0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                    0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::uint32_t state = 99;
  std::vector<std::string> texts;
  std::string input;
  for (int i = 0; i < 3000; ++i) {
    std::string text = "x";  // never empty, so iconv's output line is only empty for nothing
    for (int k = 0; k < 4; ++k) {
      state = state * 1103515245u + 12345u;
      text += static_cast<char>(alphabet[(state >> 16) % sizeof(alphabet)]);
    }
    texts.push_back(text);
  }
  // One line per text through iconv -c: a line comes out unchanged exactly when it is valid.
  for (const std::string& text : texts) input += text + "\n";
  // Through UTF-16, since glibc's UTF-8 decoder itself still takes sequences beyond U+10FFFF.
  const std::vector<std::string> decoded =
      Lines(Iconv("UTF-16LE", "UTF-8", Iconv("UTF-8", "UTF-16LE", input)));
  ASSERT_EQ(decoded.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const TTextEncoding got = DetectTextEncoding(texts[i] + "z");
    const bool valid = decoded[i] == texts[i];
    if (IsAscii(texts[i])) {
      EXPECT_EQ(got, TTextEncoding::Ascii);
    } else {
      EXPECT_EQ(got, valid ? TTextEncoding::Utf8 : TTextEncoding::Ansi) << texts[i];
    }
  }
}

}  // namespace
}  // namespace parlovex
