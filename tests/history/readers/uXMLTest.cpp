#include "history/readers/uXML.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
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
        TReadCase{"Declaration",
                  "<?xml version=\"1.0\"?>\r\n<root/>",
                  {{xeStartTag, "?xml"}, {xeStartTag, "root"}, {xeEndTag, "root"}, {xeEOI, ""}}},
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
