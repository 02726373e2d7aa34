#include "history/readers/uXML.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace parlovex {
namespace {

using TElements = std::vector<std::pair<TXMLElement, std::string>>;

// Every element of a text up to and including the first xeEOI.
TElements ReadAll(std::string Body) {
  TXML Xml = TXML::FromText(std::move(Body));
  TElements Elements;
  do {
    Xml.ReadElement();
    Elements.emplace_back(Xml.ElementType(), std::string(Xml.Element()));
  } while (Xml.ElementType() != xeEOI);
  return Elements;
}

struct TReadCase {
  const char* Name;
  std::string Body;
  TElements Expected;
};

void PrintTo(const TReadCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class TXMLReadTest : public testing::TestWithParam<TReadCase> {};

TEST_P(TXMLReadTest, ReadsTheElements) {
  EXPECT_EQ(ReadAll(GetParam().Body), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TXMLReadTest,
    testing::Values(
        TReadCase{"Empty", "", {{xeEOI, ""}}},
        TReadCase{"OnlyBlanks", std::string(" \t\r\n\v\0", 6), {{xeEOI, ""}}},
        TReadCase{"Plain",
                  "<root>\r\n<a>x y</a></root>",
                  {{xeStartTag, "root"},
                   {xeStartTag, "a"},
                   {xeDataValue, "x y"},
                   {xeEndTag, "a"},
                   {xeEndTag, "root"},
                   {xeEOI, ""}}},
        TReadCase{"DataKeepsBlanks",
                  "<t> \r\n x \r\n</t>",
                  {{xeStartTag, "t"}, {xeDataValue, " \r\n x \r\n"}, {xeEndTag, "t"}, {xeEOI, ""}}},
        TReadCase{"AttributesDropped",
                  "<root a=\"1\" b='>'>x</root>",
                  {{xeStartTag, "root"}, {xeDataValue, "'>x"}, {xeEndTag, "root"}, {xeEOI, ""}}},
        TReadCase{"SelfClosing",
                  "<a/><b />c",
                  {{xeStartTag, "a"},
                   {xeEndTag, "a"},
                   {xeStartTag, "b"},
                   {xeDataValue, "c"},
                   {xeEOI, ""}}},
        // The declaration, processing instructions and comments are skipped.
        TReadCase{"Declaration",
                  "<?xml version=\"1.0\"?>\r\n<root/>",
                  {{xeStartTag, "root"}, {xeEndTag, "root"}, {xeEOI, ""}}},
        TReadCase{"CommentsAndInstructionsBetweenTags",
                  "<!-- a <b> -- c --><root>\r\n<!--x--><?pi <t>?>\r\n<e/><!---->x<?a?></root>",
                  {{xeStartTag, "root"},
                   {xeStartTag, "e"},
                   {xeEndTag, "e"},
                   {xeDataValue, "x"},
                   {xeEndTag, "root"},
                   {xeEOI, ""}}},
        // A text that a comment interrupts is one value; blanks on both sides stay blank.
        TReadCase{"CommentInsideText",
                  "<t>ab<!-- c -->cd<?p?>e</t> <!--x--> <u/>",
                  {{xeStartTag, "t"},
                   {xeDataValue, "abcde"},
                   {xeEndTag, "t"},
                   {xeStartTag, "u"},
                   {xeEndTag, "u"},
                   {xeEOI, ""}}},
        TReadCase{"UnclosedComment",
                  "<a>x<!-- <b>y</b>",
                  {{xeStartTag, "a"}, {xeDataValue, "x"}, {xeEOI, ""}}},
        // Only the space ends a name; other blanks belong to it. Case is kept.
        TReadCase{"TabInName", "<Ab\tc>", {{xeStartTag, "Ab\tc"}, {xeEOI, ""}}},
        TReadCase{"TextAtEnd", "<a>tail", {{xeStartTag, "a"}, {xeDataValue, "tail"}, {xeEOI, ""}}},
        TReadCase{"UnclosedTag", "<a>x<b", {{xeStartTag, "a"}, {xeDataValue, "x"}, {xeEOI, ""}}},
        TReadCase{"UnclosedEndTag", "<a></a", {{xeStartTag, "a"}, {xeEndTag, "a"}, {xeEOI, ""}}},
        TReadCase{"UnclosedSelfClosing", "<a/", {{xeStartTag, "a"}, {xeEOI, ""}}},
        TReadCase{"UnclosedAttributes", "<a x=1", {{xeStartTag, "a"}, {xeEOI, ""}}},
        TReadCase{
            "Misnested",
            "<a><b></a></b>",
            {{xeStartTag, "a"}, {xeStartTag, "b"}, {xeEndTag, "a"}, {xeEndTag, "b"}, {xeEOI, ""}}},
        TReadCase{"LoneBrackets",
                  "<>< /></>",
                  {{xeStartTag, ""}, {xeStartTag, ""}, {xeEndTag, ""}, {xeEOI, ""}}},
        // A "<" inside a text cuts it; the rest reads as a tag name.
        TReadCase{"TextWithLessThanIsCut",
                  "<t>a<b</t>",
                  {{xeStartTag, "t"},
                   {xeDataValue, "a"},
                   {xeStartTag, "b<"},
                   {xeEndTag, "b<"},
                   {xeEOI, ""}}}),
    [](const testing::TestParamInfo<TReadCase>& Info) { return std::string(Info.param.Name); });

TEST(TXMLTest, StaysAtTheEnd) {
  TXML Xml = TXML::FromText("<a>");
  Xml.ReadElement();
  for (int I = 0; I < 3; ++I) {
    Xml.ReadElement();
    EXPECT_EQ(Xml.ElementType(), xeEOI);
    EXPECT_TRUE(Xml.Element().empty());
  }
}

TEST(TXMLTest, ReadsFileByItsByteOrderMark) {
  test::TempDir Dir;
  // UTF-8 with its mark: the mark is not part of the text.
  const std::string Utf8 = Dir.write("u.xml", "\xEF\xBB\xBF<t>\xC5\xA1</t>");
  TXML A(Utf8);
  EXPECT_EQ(A.FileName(), Utf8);
  A.ReadElement();
  EXPECT_EQ(A.Element(), "t");
  A.ReadElement();
  EXPECT_EQ(A.Element(), "\xC5\xA1");
  // Without a mark the text is windows-1250: 0x9A is the letter s with caron.
  TXML B(Dir.write("a.xml", "<t>\x9A</t>"));
  B.ReadElement();
  B.ReadElement();
  EXPECT_EQ(B.ElementType(), xeDataValue);
  EXPECT_EQ(B.Element(), "\xC5\xA1");
}

// Files written byte by byte: the text of their element <t> and how it was decoded.
struct TDecodeCase {
  const char* Name;
  std::string Bytes;
  std::string Text;  // UTF-8
  std::string_view ReadAs;
  TXMLEncodingNote Note = xnNone;
  std::string Declared = {};
};

void PrintTo(const TDecodeCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

// UTF-16 bytes of an ASCII text with the one non-ASCII character U+0416 in place of "@".
std::string Utf16(std::string_view Ascii, bool Little) {
  std::string Out;
  for (const char C : Ascii) {
    const char16_t Unit = C == '@' ? u'\u0416' : static_cast<char16_t>(C);
    const char Low = static_cast<char>(Unit & 0xFF);
    const char High = static_cast<char>(Unit >> 8);
    Out += Little ? Low : High;
    Out += Little ? High : Low;
  }
  return Out;
}

const std::string kZhe = "\xD0\x96";                         // U+0416 in UTF-8
const std::string kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Privet" in windows-1251
const std::string kPrivet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";

class TXMLDecodeTest : public testing::TestWithParam<TDecodeCase> {};

TEST_P(TXMLDecodeTest, DecodesAsTheFileSays) {
  const TDecodeCase& Case = GetParam();
  test::TempDir Dir;
  TXML Xml(Dir.write("d.xml", Case.Bytes));
  for (Xml.ReadElement(); Xml.ElementType() != xeEOI; Xml.ReadElement())
    if (Xml.ElementType() == xeStartTag && Xml.Element() == "t") break;
  Xml.ReadElement();
  EXPECT_EQ(Xml.ElementType(), xeDataValue);
  EXPECT_EQ(Xml.Element(), Case.Text);
  EXPECT_EQ(Xml.ReadAs(), Case.ReadAs);
  EXPECT_EQ(Xml.EncodingNote(), Case.Note);
  EXPECT_EQ(Xml.DeclaredEncoding(), Case.Declared);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TXMLDecodeTest,
    testing::Values(
        TDecodeCase{"Windows1251Declared",
                    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root><t>" + kPrivet1251 +
                        "</t></root>",
                    kPrivet, "windows-1251", xnNone, "windows-1251"},
        TDecodeCase{
            "ShortNameInApostrophes",
            "<?xml version='1.0' encoding = 'CP1251' standalone='yes'?><t>" + kPrivet1251 + "</t>",
            kPrivet, "windows-1251", xnNone, "CP1251"},
        TDecodeCase{"Utf8Declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?><t>" + kZhe + "</t>",
                    kZhe, "UTF-8", xnNone, "utf-8"},
        // Plain ASCII reads the same whatever is declared.
        TDecodeCase{"AsciiUnderUnknownName",
                    "<?xml version=\"1.0\" encoding=\"x-unknown\"?><t>abc</t>", "abc", "UTF-8",
                    xnNone, "x-unknown"},
        TDecodeCase{"UnknownEncoding",
                    "<?xml version=\"1.0\" encoding=\"x-mac-cyrillic\"?><t>\x9A</t>", "\xC5\xA1",
                    "windows-1250", xnUnknownEncoding, "x-mac-cyrillic"},
        TDecodeCase{"UnknownEncodingOverUtf8Bytes",
                    "<?xml version=\"1.0\" encoding=\"latin9\"?><t>" + kZhe + "</t>", kZhe, "UTF-8",
                    xnUnknownEncoding, "latin9"},
        TDecodeCase{"Utf8DeclaredOverAnsiBytes",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>\x9A</t>", "\xC5\xA1",
                    "windows-1250", xnNotAsDeclared, "UTF-8"},
        TDecodeCase{"AsciiDeclaredOverAnsiBytes",
                    "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><t>\x9A</t>", "\xC5\xA1",
                    "windows-1250", xnNotAsDeclared, "US-ASCII"},
        // A 16-bit name over 8-bit bytes: the bytes win.
        TDecodeCase{"Utf16DeclaredOverUtf8Bytes",
                    "<?xml version=\"1.0\" encoding=\"UTF-16\"?><t>" + kZhe + "</t>", kZhe, "UTF-8",
                    xnNone, "UTF-16"},
        // The byte-order mark wins over the declaration.
        TDecodeCase{
            "Utf8MarkOverDeclaration",
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?><t>" + kZhe + "</t>",
            kZhe, "UTF-8"},
        TDecodeCase{"Utf16LEWithMark",
                    "\xFF\xFE" + Utf16("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
                                       "\r\n<root><t>@</t></root>",
                                       true),
                    kZhe, "UTF-16LE"},
        TDecodeCase{"Utf16BEWithMark", "\xFE\xFF" + Utf16("<root><t>@x</t></root>", false),
                    kZhe + "x", "UTF-16BE"},
        TDecodeCase{"Utf16LEWithoutMark",
                    Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><root><t>@</t></root>", true),
                    kZhe, "UTF-16LE"},
        TDecodeCase{"Utf16BEWithoutMarkAfterBlanks", Utf16(" \r\n<root><t>@</t></root>", false),
                    kZhe, "UTF-16BE"},
        // Without a declaration: UTF-8 when the bytes are, else the ANSI code page.
        TDecodeCase{"NoDeclarationUtf8", "<t>" + kZhe + "</t>", kZhe, "UTF-8"},
        TDecodeCase{"NoDeclarationAnsi", "<t>\x9A</t>", "\xC5\xA1", "windows-1250"},
        // A declaration without an encoding names none.
        TDecodeCase{"DeclarationWithoutEncoding", "<?xml version=\"1.0\"?><t>\x9A</t>", "\xC5\xA1",
                    "windows-1250"}),
    [](const testing::TestParamInfo<TDecodeCase>& Info) { return std::string(Info.param.Name); });

// Hostile input: every read makes progress, so the number of elements is bounded by the size,
// and nothing is read outside the text (the sanitizers watch).
TEST(TXMLTest, HostileInputEnds) {
  std::mt19937 Random(4);
  std::vector<std::string> Bodies;
  Bodies.push_back(std::string(3 << 20, 'x'));          // one megabyte-long text
  Bodies.push_back("<" + std::string(2 << 20, 'n'));    // a name without end
  Bodies.push_back("<a " + std::string(2 << 20, '"'));  // attributes without ">"
  Bodies.push_back("</" + std::string(2 << 20, 'e'));   // an end tag without ">"
  Bodies.push_back(std::string(1 << 20, '<'));          // empty names
  Bodies.push_back(std::string(1 << 20, '/'));
  for (int N = 0; N < 200; ++N) {
    std::string Junk(Random() % 4096, '\0');
    static constexpr char kAlphabet[] = "<>/ \r\n\tab\0";
    for (char& C : Junk)
      C = Random() % 2 ? kAlphabet[Random() % (sizeof kAlphabet)] : static_cast<char>(Random());
    Bodies.push_back(std::move(Junk));
  }
  for (std::string& Body : Bodies) {
    const std::size_t Size = Body.size();
    TXML Xml = TXML::FromText(std::move(Body));
    std::size_t Count = 0;
    std::size_t Covered = 0;
    do {
      Xml.ReadElement();
      ASSERT_LE(++Count, Size + 2);
      Covered += Xml.Element().size();
      ASSERT_LE(Covered, 2 * Size);  // a self-closing tag names itself twice
    } while (Xml.ElementType() != xeEOI);
  }
}

}  // namespace
}  // namespace parlovex
