#include "history/readers/uSectionReader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "history/models/uRunMessage.h"
#include "history/models/uRunState.h"
#include "history/writers/uSectionWriter.h"
#include "support/RunMessages.h"
#include "support/SectionEvents.h"
#include "support/TempDir.h"
#include "support/Utf8Check.h"

namespace parlovex {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

using test::TRunMessages;

using test::Event;
using test::Section;

TSection Read(std::string Body, std::string_view Name = "f.xml") {
  TSection Result;
  ReadSectionXMLText(std::move(Body), Name, Result, CurrentRunReport());
  return Result;
}

TEST(ReadSectionXMLTest, BlankTextReadsEmpty) {
  const TSection Back = Read(SectionXMLText(Section({Event(1, " \t ", 0, 0, "  ")})));
  ASSERT_EQ(Back.Events.size(), 1U);
  EXPECT_EQ(Back.Events[0], Event(1, ""));
}

TEST(ReadSectionXMLTest, IncomingIsYesInAnyCaseOnly) {
  const std::vector<std::pair<std::string, std::uint32_t>> Cases = {
      {"Yes", 1},  {"yes", 1},  {"YES", 1}, {"yEs", 1}, {"Y", 0},
      {" Yes", 0}, {"Yes ", 0}, {"No", 0},  {"1", 0},   {"Ye\xC5\xA1", 0}};
  for (const auto& [Value, Expected] : Cases) {
    const TSection S = Read("<event><incoming>" + Value + "</incoming></event>");
    ASSERT_EQ(S.Events.size(), 1U) << Value;
    EXPECT_EQ(S.Events[0].Incoming, Expected) << Value;
  }
}

TEST(ReadSectionXMLTest, ReadsLooseLayouts) {
  TRunMessages Messages;
  // An attribute on the root, everything on one line, an empty element, a self-closing one.
  const TSection S = Read(
      "<root lang=\"x\"><version>0x10</version><event><type>2</type></event>"
      "<event><type></type><time>5</time><text/></event></root>");
  EXPECT_EQ(S.Version, 16U);
  ASSERT_EQ(S.Events.size(), 2U);
  EXPECT_EQ(S.Events[0], Event(0, "", 2));
  EXPECT_EQ(S.Events[1], Event(5, ""));
  EXPECT_TRUE(Messages.Lines().empty());
}

TEST(ReadSectionXMLTest, FieldsOutsideAnEventBelongToTheNext) {
  const TSection S = Read("<type>3</type><event><time>9</time></event><time>8</time>");
  ASSERT_EQ(S.Events.size(), 1U);
  EXPECT_EQ(S.Events[0], Event(9, "", 3));
}

TEST(ReadSectionXMLTest, ReportsUnknownTagsAndGoesOn) {
  TRunMessages Messages;
  const TSection S =
      Read("<?xml version=\"1.0\"?>\r\n<root><event><Time>1</Time><time>2</time></event></root>",
           "/h/x.xml");
  ASSERT_EQ(S.Events.size(), 1U);
  EXPECT_EQ(S.Events[0].Time, 2U);
  // The declaration is no tag.
  EXPECT_EQ(Messages.Lines(), (std::vector<std::string>{"Unknown tag 'Time' if file '/h/x.xml'."}));
  EXPECT_EQ(Messages.Levels(), (std::vector<TMessageLevel>{mlError}));
}

// A file as other programs write it: an XML declaration naming its code page, comments and
// processing instructions between the events. Written back, it takes this format's own form.
TEST(ReadSectionXMLTest, FollowsTheDeclarationAndSkipsCommentsAndInstructions) {
  test::TempDir Dir;
  const std::string Path = Dir.write(
      "d.xml",
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
      "<!-- exported -->\r\n<root>\r\n<version>0x00140020</version>\r\n"
      "<event><type>1</type><incoming>Yes</incoming><time>10</time>"
      "<text>\xCF\xF0\xE8\xE2\xE5\xF2 &amp; \xF1\xEB\xEE\xE2\xEE\r\n</text></event>\r\n"
      "<?app note=\"<event>\"?>\r\n<!-- <event><time>15</time></event> -->\r\n"
      "<event><type>0</type><incoming>No</incoming><time>20</time><text>b<!-- c -->d</text>"
      "</event>\r\n</root>\r\n");
  TRunMessages Messages;
  TSection S;
  EXPECT_TRUE(ReadSectionXML(Path, S, kDefaultCharset, CurrentRunReport()));
  EXPECT_TRUE(Messages.Lines().empty()) << Messages.Lines().front();
  EXPECT_EQ(S.Version, 1310752U);
  EXPECT_EQ(S.Events.Items(),
            (std::vector<TEvent>{Event(10,
                                       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 &amp; "
                                       "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE",
                                       1, 1),
                                 Event(20, "bd")}));

  const std::string Written = Dir.dir() + "w.xml";
  ASSERT_TRUE(WriteSectionXML(Written, S));
  EXPECT_EQ(Dir.read("w.xml"), std::string(kBom) + SectionXMLText(S));
  EXPECT_TRUE(Dir.read("w.xml").starts_with(std::string(kBom) + "<root>\r\n"));
  TSection Back;
  EXPECT_TRUE(ReadSectionXML(Written, Back, kDefaultCharset, CurrentRunReport()));
  EXPECT_EQ(Back.Events.Items(), S.Events.Items());
}

// An encoding the file declares but this program does not know is reported; the text is read
// as a file without a declaration, and the file counts as not read, so that it is kept before a
// rewrite replaces it.
TEST(ReadSectionXMLTest, ReportsAnEncodingItCannotFollow) {
  test::TempDir Dir;
  const std::string Path = Dir.dir() + "e.xml";
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"x-mac-cyrillic", "Unknown encoding 'x-mac-cyrillic' declared in file '" + Path +
                             "'; its text is read as 'windows-1250'."},
      {"UTF-8", "Encoding 'UTF-8' declared in file '" + Path +
                    "' does not fit its bytes; its text is read as 'windows-1250'."},
  };
  for (const auto& [Name, Message] : Cases) {
    Dir.write("e.xml", "<?xml version=\"1.0\" encoding=\"" + Name +
                           "\"?><root><event><time>1</time><text>\x9A</text></event></root>");
    TRunMessages Messages;
    TSection S;
    EXPECT_FALSE(ReadSectionXML(Path, S, kDefaultCharset, CurrentRunReport())) << Name;
    ASSERT_EQ(S.Events.size(), 1U) << Name;
    EXPECT_EQ(S.Events[0].Text, "\xC5\xA1") << Name;  // windows-1250, the run's code page
    EXPECT_EQ(Messages.Lines(), std::vector<std::string>{Message});
    EXPECT_EQ(Messages.Levels(), std::vector<TMessageLevel>{mlWarning});
  }
}

// ICQ appends offline messages after newer ones: such a file is history all the same, read
// whole and put in time order, equal times keeping their order.
TEST(ReadSectionXMLTest, WarnsOfEventsOutOfOrderAndSortsThem) {
  TRunMessages Messages;
  TSection S = Section({Event(50, "earlier")});
  EXPECT_TRUE(ReadSectionXMLText(
      SectionXMLText(Section({Event(20, "a"), Event(10, "b"), Event(20, "c"), Event(10, "d")})),
      "o.xml", S, CurrentRunReport()));
  EXPECT_EQ(S.Events.Items(), (std::vector<TEvent>{Event(10, "b"), Event(10, "d"), Event(20, "a"),
                                                   Event(20, "c"), Event(50, "earlier")}));
  EXPECT_TRUE(S.ReadOutOfOrder);
  EXPECT_EQ(Messages.Lines(),
            (std::vector<std::string>{"XML time not organised in file 'o.xml'."}));
  EXPECT_EQ(Messages.Levels(), (std::vector<TMessageLevel>{mlWarning}));
  // Every event is found again, wherever it stood in the file.
  TRunState State;
  for (const TEvent& E : {Event(20, "c"), Event(50, "earlier"), Event(10, "b")})
    EXPECT_FALSE(InsertEvent(S, E, State));
  EXPECT_EQ(State.DuplicateCount, 3U);

  TSection Ordered;
  EXPECT_TRUE(ReadSectionXMLText(SectionXMLText(Section({Event(1, "x"), Event(1, "y")})), "p.xml",
                                 Ordered, CurrentRunReport()));
  EXPECT_FALSE(Ordered.ReadOutOfOrder);
  EXPECT_EQ(Messages.Lines().size(), 1U);
}

TEST(ReadSectionXMLTest, TimeKeepsTheLow32Bits) {
  EXPECT_EQ(Read("<event><time>4294967301</time></event>").Events[0].Time, 5U);
  EXPECT_EQ(Read("<event><type>4294967295</type></event>").Events[0].Typ, -1);
}

// A number that is not a whole number within its tag's bounds is an error naming the file, the
// line and what was expected; its event is no message and the file does not read cleanly.
TEST(ReadSectionXMLTest, RejectedNumbersAreErrorsOfTheFile) {
  struct Case {
    std::string Body;
    std::size_t Events;
    std::string Message;
  };
  const std::string Kept = "<event>\r\n<time>7</time>\r\n</event>\r\n";
  const std::vector<Case> Cases{
      {"<version>abc</version>\r\n" + Kept, 1,
       "line '1': expected a number from '0' to '4294967295' in tag 'version', found 'abc'."},
      {"<version>4294967296</version>" + Kept, 1,
       "line '1': expected a number from '0' to '4294967295' in tag 'version', found "
       "'4294967296'."},
      {Kept + "<event>\r\n<type>x1</type>\r\n</event>\r\n" + Kept, 2,
       "line '5': expected a number from '-2147483648' to '4294967295' in tag 'type', found 'x1'."},
      {Kept + "<event><time>\r\n -1\r\n</time></event>", 1,
       "line '5': expected a number from '0' to '9223372036854775807' in tag 'time', found '-1'."},
      {"<event><time>99999999999999999999</time></event>" + Kept, 1,
       "line '1': expected a number from '0' to '9223372036854775807' in tag 'time', found "
       "'99999999999999999999'."},
      {"<event><time>1+1</time><type>2*3</type></event>", 0,
       "line '1': expected a number from '0' to '9223372036854775807' in tag 'time', found "
       "'1+1'."},
  };
  for (const Case& C : Cases) {
    TRunMessages Messages;
    TSection S;
    EXPECT_FALSE(ReadSectionXMLText("<root>" + C.Body + "</root>", "n.xml", S, CurrentRunReport()))
        << C.Body;
    EXPECT_EQ(S.Events.size(), C.Events) << C.Body;
    for (const TEvent& E : S.Events.Items()) EXPECT_EQ(E.Time, 7U);
    ASSERT_FALSE(Messages.Lines().empty()) << C.Body;
    EXPECT_EQ(Messages.Lines()[0], "'n.xml', " + C.Message);
    EXPECT_EQ(Messages.Levels()[0], mlError);
  }
}

TEST(ReadSectionXMLTest, MissingFileGivesNoEvents) {
  test::TempDir Dir;
  TSection S;
  ReadSectionXML(Dir.dir() + "missing.xml", S, kDefaultCharset, CurrentRunReport());
  EXPECT_TRUE(S.Events.empty());
}

TEST(ReadSectionXMLTest, HostileFilesDoNotBreakTheReader) {
  test::TempDir Dir;
  std::mt19937 Random(11);
  std::string Junk(1 << 20, '\0');
  for (char& C : Junk) C = static_cast<char>(Random());
  const std::vector<std::string> Bodies = {
      "<root><event><text>" + std::string(2 << 20, 'x'),             // never closed
      "<root><event><text>a</event></text></root>",                  // misnested
      "<event><time>1</event></time><event><type></event>",          // half fields
      "<root>" + std::string(1 << 20, '<') + "</root>",              // empty tag names
      "\xEF\xBB\xBF<root><event><text>\xFF\xFE\xC0</text></event>",  // broken UTF-8
      Junk};
  for (std::size_t I = 0; I < Bodies.size(); ++I) {
    TRunMessages Messages;
    TSection S;
    const std::string Path = Dir.write("h" + std::to_string(I) + ".xml", Bodies[I]);
    ReadSectionXML(Path, S, kDefaultCharset, CurrentRunReport());
    // Whatever was read of broken bytes is handed on as well-formed text.
    for (const TEvent& E : S.Events.Items()) EXPECT_TRUE(test::IsWellFormedUtf8(E.Text)) << I;
  }
  // The misnested text keeps what stands before its first "<".
  const TSection S = Read("<root><event><text>a</event></text></root>");
  ASSERT_EQ(S.Events.size(), 1U);
  EXPECT_EQ(S.Events[0].Text, "a");
}

}  // namespace
}  // namespace parlovex
