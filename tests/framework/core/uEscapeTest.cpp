#include "framework/core/uEscape.h"
#include "framework/core/uStrings.h"

#include "framework/core/uCharset.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace parlovex {
namespace {

using namespace std::string_literals;

TEST(uEscape, Unescape) {
  EXPECT_EQ(UnescapeText("a\\tb\\\\c\\x41\\101\\q"), "a\tb\\cAAq");
  EXPECT_EQ(UnescapeText("\\\"\\'\\?\\e\\E\\a"), "\"'?\x1B\x1B\a");
  EXPECT_EQ(UnescapeText("\\0"), "\0"s);
  EXPECT_EQ(UnescapeText("\\x"), "\0"s);
  EXPECT_EQ(UnescapeText("\\u"), "\0"s);
  EXPECT_EQ(UnescapeText("\\x4G"), "\x04G");
  EXPECT_EQ(UnescapeText("\\400"), " 0");        // octal stays below 256
  EXPECT_EQ(UnescapeText("\\351"), "\xC3\xA9");  // a character code, held as UTF-8
  EXPECT_EQ(UnescapeText("\\u010d\\U20ac"), "\xC4\x8D\xE2\x82\xAC");
  EXPECT_EQ(UnescapeText("\\uD83D\\uDE00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(UnescapeText("\\uD83Dx"), "\xED\xA0\xBDx");  // a lone surrogate is kept
  EXPECT_EQ(UnescapeText("ab\\"), "ab");
}

TEST(uEscape, AnyBytesUnescape) {
  std::string bytes;
  std::uint32_t state = 777;
  for (int i = 0; i < 100000; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 24);
  }
  EXPECT_LE(UnescapeText(bytes + "\\").size(), bytes.size());
}

// What a terminal would act on is shown as text; everything else stays.
TEST(uEscape, ControlCharactersForATerminal) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain \\ text", "plain \\ text"},
      {"\x1B[2J", "\\x1B[2J"},
      {"a\tb\r\nc", "a\\tb\\r\\nc"},
      {"\a\x7F\x01", "\\x07\\x7F\\x01"},
      {"\xC2\x9B"
       "31m",
       "\\x9B"
       "31m"},                                                 // C1 control sequence introducer
      {"Jani\xC4\x8Dka \xC2\xA0", "Jani\xC4\x8Dka \xC2\xA0"},  // letters and NBSP stay
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(EscapeControlCharacters(text), shown) << text;
}

TEST(UnescapeXMLText, ReversesEscapeMarkupInOnePass) {
  for (const std::string_view text :
       {"a<b&c", "\"'>", "&gt;", "&amp;lt;", "plain", "", "&&#039;", "x & y;"})
    EXPECT_EQ(UnescapeXMLText(EscapeMarkup(text)), text) << text;
  EXPECT_EQ(UnescapeXMLText("&amp;gt; &unknown; & &#39;"), "&gt; &unknown; & &#39;");
}

// What XML 1.0 cannot hold becomes a character it can; everything else stays as it is.
TEST(WellFormedXMLText, MapsWhatXMLCannotHold) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain \xC5\xA1 \xF0\x9F\x98\x80", "plain \xC5\xA1 \xF0\x9F\x98\x80"},
      // C0 controls become their Control Pictures; TAB, LF, CR, DEL and C1 controls stay.
      {"a\x01"
       "b\x07"
       "c",
       "a\xE2\x90\x81"
       "b\xE2\x90\x87"
       "c"},
      {std::string("\0\x0B\x0C\x1F", 4), "\xE2\x90\x80\xE2\x90\x8B\xE2\x90\x8C\xE2\x90\x9F"},
      {"\t\r\n\x7F\xC2\x85", "\t\r\n\x7F\xC2\x85"},
      // Lone surrogates, U+FFFE and U+FFFF become U+FFFD; a kept pair becomes its character.
      {"x\xED\xA0\x80y\xED\xBF\xBF", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},
      {"\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD\xEF\xBB\xBF",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBB\xBF"},
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},  // U+D7FF is no surrogate
      // References XML knows stay; a "&" that starts none is escaped.
      {"&amp;&lt;&gt;&quot;&apos;&#039;&#x41;&#1114111;",
       "&amp;&lt;&gt;&quot;&apos;&#039;&#x41;&#1114111;"},
      {"a & b &nbsp; &#; &#x; &#12 &X41;",
       "a &amp; b &amp;nbsp; &amp;#; &amp;#x; &amp;#12 &amp;X41;"},
      // Character references to what XML cannot hold become what that character becomes.
      {"&#1;&#x7;&#0;&#xD800;&#xFFFE;&#1114112;&#99999999999999;",
       "\xE2\x90\x81\xE2\x90\x87\xE2\x90\x80\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Markup.
      {"a<b ]]> ]]]> ]>", "a&lt;b ]]&gt; ]]]&gt; ]>"},
  };
  for (const auto& [text, expected] : cases) {
    std::string out = "pre";
    AppendWellFormedXMLText(out, text);
    EXPECT_EQ(out, "pre" + expected) << EscapeControlCharacters(text);
    std::string inPlace = text;
    MakeWellFormedXMLText(inPlace);
    EXPECT_EQ(inPlace, expected) << EscapeControlCharacters(text);
    // The form is its own: mapping it again changes nothing.
    MakeWellFormedXMLText(inPlace);
    EXPECT_EQ(inPlace, expected) << EscapeControlCharacters(text);
  }
}

TEST(PlainFromXMLText, UndoesMarkupAndControlPictures) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"a &lt;b&gt; &amp;amp; &#039;", "a <b> &amp; '"},
      {"\xE2\x90\x81\xE2\x90\x87\xE2\x90\x80\xE2\x90\x9F", std::string("\x01\x07\0\x1F", 4)},
      // The pictures of TAB, LF and CR, and the signs beyond U+241F, are never made: kept.
      {"\xE2\x90\x89\xE2\x90\x8A\xE2\x90\x8D\xE2\x90\xA0\xE2\x90\xA1",
       "\xE2\x90\x89\xE2\x90\x8A\xE2\x90\x8D\xE2\x90\xA0\xE2\x90\xA1"},
      {"\xE2\x90", "\xE2\x90"},
  };
  for (const auto& [xml, plain] : cases) EXPECT_EQ(PlainFromXMLText(xml), plain) << xml;
  // Every control character but TAB, LF and CR comes back from its XML form.
  for (int c = 0; c < 0x20; ++c) {
    const std::string text = "<" + std::string(1, static_cast<char>(c)) + "&";
    std::string xml = EscapeMarkup(text);
    MakeWellFormedXMLText(xml);
    EXPECT_EQ(PlainFromXMLText(xml), text) << c;
  }
}

// What needs mending is found wherever it stands among long plain stretches (looked through
// several bytes at a time), also behind line breaks and TABs, which need none.
TEST(WellFormedXMLText, FindsWhatNeedsMendingAnywhere) {
  const std::vector<std::pair<std::string, std::string>> pieces = {
      {"\x01", "\xE2\x90\x81"},
      {"&", "&amp;"},
      {"&lt;", "&lt;"},
      {"<", "&lt;"},
      {"]]>", "]]&gt;"},
      {"]", "]"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD"},
      {"\xEF\xBF\xBF", "\xEF\xBF\xBD"},
      {"\xEF\xBB\xBF", "\xEF\xBB\xBF"},
      {"", ""},
  };
  const std::string filler = "ab\t\xC4\x8D\r\nxyz 0123456789.";
  for (const auto& [piece, mended] : pieces) {
    for (std::size_t before = 0; before <= filler.size(); ++before) {
      for (const std::size_t after : {std::size_t{0}, std::size_t{3}, filler.size()}) {
        const std::string head = filler.substr(0, before);
        const std::string tail = filler.substr(filler.size() - after);
        std::string out;
        AppendWellFormedXMLText(out, head + piece + tail);
        EXPECT_EQ(out, head + mended + tail) << before << " " << after;
        std::string text = head + piece + tail;
        MakeWellFormedXMLText(text);
        EXPECT_EQ(text, head + mended + tail) << before << " " << after;
      }
    }
  }
}

// The one-pass conversion of a row's Unicode text gives what the conversion and the escaping give
// one after the other, and tells what the later steps would look for in their result.
TEST(AppendUtf16LEText, MatchesConversionThenEscaping) {
  const auto bytesOf = [](const std::u16string& units) {
    std::string bytes;
    for (const char16_t unit : units) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
  };
  std::vector<std::string> inputs = {
      "",
      "a",                                                 // an odd byte alone
      bytesOf(u"plain words") + "x",                       // and behind a text
      bytesOf(u"<b> & \"q\" 'a' &amp; ]]>"),               // markup, also in four-unit runs
      bytesOf(u"tab\tlf\ncr\r end"),                       // not controls for XML
      bytesOf(std::u16string(u"nul\0in\x0001\x001F", 9)),  // controls and a NUL
      bytesOf(u"\x007F\x0080\x07FF\x0800\xCFFF\xD000\xD7FF\xE000\xEFFF\xF000\xFFFD\xFFFE\xFFFF"),
      bytesOf(u"\x2400\x2401\x243F\x2440\x23FF"),  // Control Pictures and beside
      bytesOf(u"pair \xD83D\xDE00 lone \xD800 x \xDC00 end \xDBFF"),
      bytesOf(u"\xD800\xD800\xDC00\xDC00"),
  };
  // Random texts of the characters that matter, in runs long and short.
  const std::u16string alphabet =
      u"abc xyz<>&\"'\t\r\n\x0001\x001B\x00E1\x010D\x0440\x2401\x2409\x20AC"
      u"\xD800\xDBFF\xDC00\xDFFF\xD7FF\xE000\xFFFE\xFFFF\xFFFD";
  std::mt19937 random(23);
  for (int n = 0; n < 2000; ++n) {
    std::u16string units;
    const std::size_t length = random() % 24;
    for (std::size_t i = 0; i < length; ++i) {
      // Mostly letters, so that four-unit runs occur.
      units += random() % 3 != 0 ? static_cast<char16_t>(u'a' + random() % 26)
                                 : alphabet[random() % alphabet.size()];
    }
    inputs.push_back(bytesOf(units));
    if (n % 10 == 0) inputs.push_back(bytesOf(units) + "z");
  }
  for (const std::string& bytes : inputs) {
    const std::string converted = Utf16LEToUtf8(bytes);
    unsigned expected = 0;
    for (const char c : converted) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') expected |= tsControl;
      if (b == 0) expected |= tsNul;
      if (b == 0xED || b == 0xEF) expected |= tsLeadEDorEF;
    }
    if (converted.find("\xE2\x90") != std::string::npos) expected |= tsControlPicture;
    // A surrogate the conversion kept on its own: a three-byte sequence ED A0..BF.
    for (std::size_t i = 0; i + 1 < converted.size(); ++i)
      if (static_cast<unsigned char>(converted[i]) == 0xED &&
          static_cast<unsigned char>(converted[i + 1]) >= 0xA0)
        expected |= tsLoneSurrogate;
    for (const bool escape : {false, true}) {
      std::string out = "kept ";
      const unsigned signs = AppendUtf16LEText(out, bytes, escape);
      EXPECT_EQ(out, "kept " + (escape ? EscapeMarkup(converted) : converted)) << converted;
      EXPECT_EQ(signs, expected) << converted;
    }
  }
}

}  // namespace
}  // namespace parlovex
