#include "framework/core/uCharset.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace parlovex {
namespace {

using namespace std::string_literals;

// The characters of the bytes 128..255 of a code page as iconv decodes them to UTF-8, one
// entry per byte; empty where iconv knows no character.
std::vector<std::string> IconvDecode(const char* codePage) {
  const test::TempDir temp;
  std::string input;
  for (int b = 128; b < 256; ++b) {
    input += static_cast<char>(b);
    input += '\n';
  }
  const std::string file = temp.write("bytes.txt", input);
  const std::string command = "iconv -c -f "s + codePage + " -t UTF-8 '" + file + "' 2>/dev/null";
  std::string output;
  {
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
      output.append(buffer.data(), n);
  }
  std::vector<std::string> chars;
  std::size_t start = 0;
  for (std::size_t end = output.find('\n'); end != std::string::npos;
       start = end + 1, end = output.find('\n', start)) {
    chars.push_back(output.substr(start, end - start));
  }
  return chars;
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
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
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

TEST(uCharset, Utf16BothWays) {
  EXPECT_EQ(Utf8ToUtf16("a\xC4\x8D\xF0\x9F\x98\x80"), u"a\u010D\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(u"a\u010D\U0001F600"), "a\xC4\x8D\xF0\x9F\x98\x80");
  const std::u16string lone = {u'x', char16_t{0xDC00}, char16_t{0xD800}};
  EXPECT_EQ(Utf16ToUtf8(lone), "x\xED\xB0\x80\xED\xA0\x80");
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(lone)), lone);
  EXPECT_EQ(Utf16LEToUtf8("a\0\x0D\x01"s), "a\xC4\x8D");
  EXPECT_EQ(Utf16LEToUtf8("a\0b"s), "a\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToUtf16LE("a\xC4\x8D"), "a\0\x0D\x01"s);
  std::string cjk;
  for (int i = 0; i < 100; ++i) cjk += "\xE4\xB8\xAD";
  EXPECT_EQ(TextToUTF8(cjk).size(), 300u);
  EXPECT_EQ(Utf8ToUtf16(cjk).size(), 100u);
}

}  // namespace
}  // namespace parlovex
