#include "history/models/uSection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/uStrings.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunState.h"
#include "history/readers/uSectionReader.h"
#include "history/writers/uSectionWriter.h"
#include "support/ExternalTool.h"
#include "support/RunMessages.h"
#include "support/TempDir.h"
#include "support/Utf8Check.h"

namespace parlovex {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

using test::TRunMessages;
using test::XmlLintAccepts;

TEvent Event(std::uint32_t Time, std::string Text, std::int32_t Typ = 0, std::uint32_t In = 0,
             std::string Data = {}) {
  return TEvent{Typ, In, Time, std::move(Text), std::move(Data)};
}

TSection Section(std::vector<TEvent> Events, std::uint32_t Version = 0) {
  TSection Result;
  Result.Version = Version;
  for (TEvent& E : Events) Result.Events.Add(std::move(E));
  return Result;
}

TSection Read(std::string Body, std::string_view Name = "f.xml") {
  TSection Result;
  ReadSectionXMLText(std::move(Body), Name, Result);
  return Result;
}

TEST(SectionFileNameTest, NamesByContactMonthAndYear) {
  TSection S;
  S.UID = 12345678;
  S.Month = 3;
  S.Year = 4;
  EXPECT_EQ(SectionFileName(S), "12345678/12345678-0304.xml");
  S.UID = 5;
  S.Month = 12;
  S.Year = 9;
  EXPECT_EQ(SectionFileName(S), "5/5-1209.xml");
  S.Month = 0;
  S.Year = 0;
  EXPECT_EQ(SectionFileName(S), "5/5-0000.xml");
}

// Month files are named number "-" MMYY ".xml"; copies, backups and other names are not.
TEST(IsSectionFileNameTest, OnlyMonthFileNames) {
  struct TCase {
    std::string_view Name;
    bool Month;
  };
  const TCase Cases[] = {
      {"12345678/12345678-0304.xml", true},
      {"5-1209.xml", true},
      {"1/2/5-0000.xml", true},  // the month of events without a usable time
      {"777/777-0404.XML", true},
      {"777/777-0404.Xml", true},
      {"4242/4242-0811 (copy).xml", false},
      {"4242/backup.xml", false},
      {"4242/4242-1311.xml", false},
      {"4242/4242-081.xml", false},
      {"4242/4242-08111.xml", false},
      {"4242/-0811.xml", false},
      {"4242/a4242-0811.xml", false},
      {"4242/4242_0811.xml", false},
      {"4242/4242-0811.xml.xml", false},
      {"4242/4242-0811.xmlx", false},
      {"4242/4242-0811.txt", false},
      {"4242-0811.xml/notes.xml", false},
      {"", false},
  };
  for (const TCase& C : Cases) EXPECT_EQ(IsSectionFileName(C.Name), C.Month) << C.Name;
  TSection S;
  S.UID = 5;
  S.Month = 12;
  S.Year = 9;
  EXPECT_TRUE(IsSectionFileName(SectionFileName(S)));
}

TEST(SectionXMLTextTest, OneEmptyEventGivesEightLines) {
  EXPECT_EQ(SectionXMLText(Section({Event(0, "")}, 1310752)),
            "<root>\r\n"
            "<version>0x00140020</version>\r\n"
            "<event>\r\n"
            "\t<type>0</type>\r\n"
            "\t<incoming>No</incoming>\r\n"
            "\t<time>0</time>\r\n"
            "</event>\r\n"
            "</root>\r\n");
}

// Texts and data go in as held, made well-formed: a "<" held raw is escaped.
TEST(SectionXMLTextTest, WritesTextAndDataWellFormed) {
  EXPECT_EQ(SectionXMLText(Section({Event(4294967295U, "a &lt; b", -3, 1, "d<x>")}, 0xABCDEF)),
            "<root>\r\n"
            "<version>0x00ABCDEF</version>\r\n"
            "<event>\r\n"
            "\t<type>-3</type>\r\n"
            "\t<incoming>Yes</incoming>\r\n"
            "\t<time>4294967295</time>\r\n"
            "\t<text>a &lt; b\r\n"
            "</text>\r\n"
            "\t<data>d&lt;x></data>\r\n"
            "</event>\r\n"
            "</root>\r\n");
  EXPECT_EQ(SectionXMLText(TSection{}), "<root>\r\n<version>0x00000000</version>\r\n</root>\r\n");
}

TEST(WriteSectionXMLTest, WritesMarkAndLeavesAnIdenticalFileAlone) {
  test::TempDir Dir;
  const std::string Path = Dir.dir() + "s.xml";
  const TSection S = Section({Event(10, "hi"), Event(20, "there", 1, 1)}, 7);
  ASSERT_TRUE(WriteSectionXML(Path, S));
  EXPECT_EQ(Dir.read("s.xml"), std::string(kBom) + SectionXMLText(S));
  const auto Old = std::filesystem::last_write_time(Path) - std::chrono::hours(1);
  std::filesystem::last_write_time(Path, Old);
  ASSERT_TRUE(WriteSectionXML(Path, S));
  EXPECT_EQ(std::filesystem::last_write_time(Path), Old);
}

// Texts as the table conversion stores them: escaped for XML, UTF-8.
TEST(WriteSectionXMLTest, RoundTripsAndIsWellFormed) {
  test::TempDir Dir;
  const TSection S =
      Section({Event(100, "Hello", 0, 1), Event(100, "&lt;b&gt; &amp; &quot;q&quot; &apos;", 1),
               Event(200, "multi\r\nline\r\n\r\n", 2, 0),
               Event(300, "\xC5\xA1\xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80", 4, 1),
               Event(300, "", -1, 0, "0A0B"), Event(4000000000U, " x ", 2147483647, 1, "  d  ")},
              1310752);
  const std::string Path = Dir.dir() + "r.xml";
  ASSERT_TRUE(WriteSectionXML(Path, S));
  EXPECT_TRUE(XmlLintAccepts(Path));
  TRunMessages Messages;
  TSection Back;
  ReadSectionXML(Path, Back);
  EXPECT_EQ(Back.Version, 1310752U);
  EXPECT_EQ(Back.Events.Items(), S.Events.Items());
  EXPECT_TRUE(Messages.Lines().empty());
}

// Random texts escaped as the table conversion escapes them give well-formed files that read back
// unchanged.
TEST(WriteSectionXMLTest, RandomEscapedTextsRoundTrip) {
  test::TempDir Dir;
  std::mt19937 Random(3);
  static const std::vector<std::string> kPieces = {"a",
                                                   "Z",
                                                   "0",
                                                   " ",
                                                   "\t",
                                                   "\r\n",
                                                   "<",
                                                   ">",
                                                   "&",
                                                   "\"",
                                                   "'",
                                                   "&amp;",
                                                   "]]>",
                                                   "\xC5\xA1",
                                                   "\xE2\x82\xAC",
                                                   "\xF0\x9F\x98\x80",
                                                   "<text>",
                                                   "</event>",
                                                   "\\",
                                                   "%1"};
  TSection S;
  S.Version = 1310752;
  std::uint32_t Time = 1000;
  for (int N = 0; N < 200; ++N) {
    std::string Text = "x";
    for (std::uint32_t I = Random() % 30; I > 0; --I) Text += kPieces[Random() % kPieces.size()];
    if (Random() % 2) Text += "\r\n";
    Time += Random() % 3;
    S.Events.Add(
        Event(Time, EscapeMarkup(Text), static_cast<std::int32_t>(Random() % 5), Random() % 2));
  }
  const std::string Path = Dir.dir() + "random.xml";
  ASSERT_TRUE(WriteSectionXML(Path, S));
  EXPECT_TRUE(XmlLintAccepts(Path));
  TSection Back;
  ReadSectionXML(Path, Back);
  EXPECT_EQ(Back.Events.Items(), S.Events.Items());
}

// XML 1.0 cannot hold most control characters, lone surrogates, U+FFFE or U+FFFF: written files
// hold their stand-ins, and a file of an older version that holds them raw reads as the same text.
TEST(WriteSectionXMLTest, ControlCharactersGiveWellFormedFilesThatReadBackTheSame) {
  PARLOVEX_SKIP_WITHOUT_TOOL("xmllint --version", "xmllint");
  test::TempDir Dir;
  const std::string Raw = std::string(
      "a\x01"
      "b\x07"
      "c\0d\x1B[0m\x0B\x0C",
      13);
  const std::string Pictured =
      "a\xE2\x90\x81"
      "b\xE2\x90\x87"
      "c\xE2\x90\x80"
      "d\xE2\x90\x9B[0m\xE2\x90\x8B\xE2\x90\x8C";
  const TSection S = Section({Event(1, Raw, 0, 1, "\x02"), Event(2, "x\xED\xA0\x80y\xEF\xBF\xBEz"),
                              Event(3, "tab\tand &#1; & &nbsp; ]]> <")},
                             1310752);
  const std::string Path = Dir.dir() + "c.xml";
  ASSERT_TRUE(WriteSectionXML(Path, S));
  EXPECT_TRUE(XmlLintAccepts(Path)) << Dir.read("c.xml");
  TRunMessages Messages;
  TSection Back;
  EXPECT_TRUE(ReadSectionXML(Path, Back));
  EXPECT_TRUE(Messages.Lines().empty());
  EXPECT_EQ(Back.Events.Items(),
            (std::vector<TEvent>{Event(1, Pictured, 0, 1, "\xE2\x90\x82"),
                                 Event(2, "x\xEF\xBF\xBDy\xEF\xBF\xBDz"),
                                 Event(3, "tab\tand \xE2\x90\x81 &amp; &amp;nbsp; ]]&gt; &lt;")}));
  // Written again, the file stays as it is.
  const auto Old = std::filesystem::last_write_time(Path) - std::chrono::hours(1);
  std::filesystem::last_write_time(Path, Old);
  ASSERT_TRUE(WriteSectionXML(Path, Back));
  EXPECT_EQ(std::filesystem::last_write_time(Path), Old);

  // A file an older version wrote with the characters raw.
  const std::string OldFile = Dir.write(
      "old.xml", std::string(kBom) +
                     "<root>\r\n<version>0x00140020</version>\r\n<event>\r\n"
                     "\t<type>0</type>\r\n\t<incoming>Yes</incoming>\r\n"
                     "\t<time>1</time>\r\n\t<text>" +
                     Raw + "\r\n</text>\r\n\t<data>\x02</data>\r\n</event>\r\n</root>\r\n");
  EXPECT_FALSE(XmlLintAccepts(OldFile));
  TSection Older;
  EXPECT_TRUE(ReadSectionXML(OldFile, Older));
  ASSERT_EQ(Older.Events.size(), 1U);
  EXPECT_EQ(Older.Events[0], Back.Events[0]);
}

// Texts with every kind of character a foreign or damaged file may hold give well-formed files,
// and what reads back from one writes the same file again.
TEST(WriteSectionXMLTest, HostileTextsGiveWellFormedFiles) {
  PARLOVEX_SKIP_WITHOUT_TOOL("xmllint --version", "xmllint");
  test::TempDir Dir;
  std::mt19937 Random(5);
  static const std::vector<std::string> kPieces = {"a",
                                                   " ",
                                                   "\t",
                                                   "\r\n",
                                                   "&",
                                                   "&amp;",
                                                   "&#1;",
                                                   "&#x41;",
                                                   "&#xFFFF;",
                                                   "&lt",
                                                   "]]>",
                                                   "]",
                                                   ">",
                                                   "<",
                                                   std::string(1, '\0'),
                                                   "\x01",
                                                   "\x08",
                                                   "\x0B",
                                                   "\x1F",
                                                   "\x7F",
                                                   "\xC2\x85",
                                                   "\xED\xA0\x80",
                                                   "\xED\xB0\x80",
                                                   "\xEF\xBF\xBE",
                                                   "\xEF\xBF\xBF",
                                                   "\xE2\x90\x81",
                                                   "\xF0\x9F\x98\x80"};
  TSection S;
  for (std::uint32_t N = 0; N < 300; ++N) {
    std::string Text = "x";
    for (std::uint32_t I = Random() % 20; I > 0; --I) Text += kPieces[Random() % kPieces.size()];
    std::string Data = "d";
    for (std::uint32_t I = Random() % 4; I > 0; --I) Data += kPieces[Random() % kPieces.size()];
    S.Events.Add(Event(N, Text, 0, 0, Data));
  }
  const std::string Path = Dir.dir() + "h.xml";
  ASSERT_TRUE(WriteSectionXML(Path, S));
  EXPECT_TRUE(XmlLintAccepts(Path));
  TSection Back;
  ReadSectionXML(Path, Back);
  ASSERT_EQ(Back.Events.size(), S.Events.size());
  EXPECT_EQ(SectionXMLText(Back), SectionXMLText(S));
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
  EXPECT_TRUE(ReadSectionXML(Path, S));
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
  EXPECT_TRUE(ReadSectionXML(Written, Back));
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
    EXPECT_FALSE(ReadSectionXML(Path, S)) << Name;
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
      "o.xml", S));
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
                                 Ordered));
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
    EXPECT_FALSE(ReadSectionXMLText("<root>" + C.Body + "</root>", "n.xml", S)) << C.Body;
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
  ReadSectionXML(Dir.dir() + "missing.xml", S);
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
    ReadSectionXML(Path, S);
    // Whatever was read of broken bytes is handed on as well-formed text.
    for (const TEvent& E : S.Events.Items()) EXPECT_TRUE(test::IsWellFormedUtf8(E.Text)) << I;
  }
  // The misnested text keeps what stands before its first "<".
  const TSection S = Read("<root><event><text>a</event></text></root>");
  ASSERT_EQ(S.Events.size(), 1U);
  EXPECT_EQ(S.Events[0].Text, "a");
}

// InsertEvent must give exactly the result of walking the events from the first.
struct TReference {
  std::vector<TEvent> Events;
  std::uint32_t Added = 0;
  std::uint32_t Duplicates = 0;
  bool Changed = false;

  bool Insert(const TEvent& New) {
    std::size_t I = 0;
    for (; I < Events.size(); ++I) {
      if (Events[I].Time == New.Time && Events[I].Incoming == New.Incoming &&
          Events[I].Text == New.Text) {
        ++Duplicates;
        return false;
      }
      if (Events[I].Time > New.Time) break;
    }
    Changed = true;
    Events.insert(Events.begin() + static_cast<std::ptrdiff_t>(I), New);
    ++Added;
    return true;
  }
};

TEST(InsertEventTest, SameTimeGoesAfterUnlessSameMessage) {
  TRunState State;
  TSection S = Section({Event(1, "a"), Event(5, "x"), Event(5, "y"), Event(9, "z")});
  EXPECT_TRUE(InsertEvent(S, Event(5, "new", 3), State));
  EXPECT_EQ(S.Events[3], Event(5, "new", 3));
  EXPECT_TRUE(S.Changed);
  S.Changed = false;
  // Typ and Data play no part in the duplicate test.
  EXPECT_FALSE(InsertEvent(S, Event(5, "x", 1, 0, "d"), State));
  EXPECT_FALSE(InsertEvent(S, Event(5, "y"), State));
  EXPECT_FALSE(S.Changed);
  // The same words in the other direction are another message.
  EXPECT_TRUE(InsertEvent(S, Event(5, "x", 0, 1), State));
  EXPECT_EQ(S.Events[4], Event(5, "x", 0, 1));
  EXPECT_FALSE(InsertEvent(S, Event(5, "x", 0, 1), State));
  EXPECT_TRUE(InsertEvent(S, Event(0, "first"), State));
  EXPECT_TRUE(InsertEvent(S, Event(100, "last"), State));
  EXPECT_EQ(S.Events[0].Text, "first");
  EXPECT_EQ(S.Events[S.Events.size() - 1].Text, "last");
  EXPECT_EQ(State.AddedCount, 4U);
  EXPECT_EQ(State.DuplicateCount, 3U);
}

TEST(InsertEventTest, MatchesTheWalkOnSectionsInAnyOrder) {
  std::mt19937 Random(7);
  for (int Round = 0; Round < 300; ++Round) {
    // Sorted, nearly sorted and shuffled starts; few times and texts, so that duplicates and
    // equal times are common.
    const int Kind = Round % 3;
    const std::uint32_t Range = 1 + Random() % 40;
    std::vector<TEvent> Start;
    const std::size_t Count = Random() % 60;
    for (std::size_t I = 0; I < Count; ++I)
      Start.push_back(Event(Random() % Range, std::string(1, static_cast<char>('a' + Random() % 3)),
                            0, Random() % 2));
    if (Kind == 0 || Kind == 1)
      std::stable_sort(Start.begin(), Start.end(),
                       [](const TEvent& A, const TEvent& B) { return A.Time < B.Time; });
    if (Kind == 1 && Count > 1)
      for (int Swap = 0; Swap < 3; ++Swap)
        std::swap(Start[Random() % Count], Start[Random() % Count]);

    TReference Reference;
    Reference.Events = Start;
    TSection S = Section(Start);
    TRunState State;
    for (int N = 0; N < 80; ++N) {
      const TEvent New =
          Event(Random() % (Range + 2), std::string(1, static_cast<char>('a' + Random() % 3)),
                static_cast<std::int32_t>(N), Random() % 2);
      const bool Expected = Reference.Insert(New);
      ASSERT_EQ(InsertEvent(S, New, State), Expected) << Round << "/" << N;
      ASSERT_EQ(S.Events.Items(), Reference.Events) << Round << "/" << N;
      ASSERT_EQ(State.AddedCount, Reference.Added);
      ASSERT_EQ(State.DuplicateCount, Reference.Duplicates);
      ASSERT_EQ(S.Changed, Reference.Changed);
    }
  }
}

TEST(InsertEventTest, MovedEventIsInserted) {
  TRunState State;
  TSection S;
  TEvent E = Event(3, "moved");
  EXPECT_TRUE(InsertEvent(S, std::move(E), State));
  EXPECT_EQ(S.Events[0].Text, "moved");
  EXPECT_TRUE(IsTimeOrdered(S));
  EXPECT_TRUE(IsTimeOrdered(TSection{}));
  EXPECT_TRUE(IsTimeOrdered(Section({Event(1, "a"), Event(1, "b"), Event(2, "c")})));
  EXPECT_FALSE(IsTimeOrdered(Section({Event(2, "a"), Event(1, "b")})));
}

TEST(WriteChangedSectionsTest, WritesChangedSectionsOnly) {
  test::TempDir Dir;
  TRunMessages Messages;
  TRunState State;
  TSection A;
  A.UID = 555;
  A.Month = 3;
  A.Year = 4;
  TSection& SA = State.AddSection(std::move(A));
  InsertEvent(SA, Event(1, "one"), State);
  TSection B;
  B.UID = 556;
  State.AddSection(std::move(B));
  const std::string Base = Dir.dir() + "12345678/";
  EXPECT_EQ(WriteChangedSections(State, Base, false), 1U);
  EXPECT_EQ(Dir.read("12345678/555/555-0304.xml"), std::string(kBom) + SectionXMLText(SA));
  EXPECT_FALSE(std::filesystem::exists(Dir.path() / "12345678/556"));
  EXPECT_TRUE(XmlLintAccepts(Base + "555/555-0304.xml"));
  ASSERT_FALSE(Messages.Lines().empty());
  EXPECT_EQ(Messages.Lines().back(), "Writing 1/2 xml files to " + Base);
  EXPECT_EQ(Messages.Levels().back(), mlInformation);

  // Stored names for the merge; a file that already holds the section is left alone and not
  // counted as written.
  TRunState Merge;
  TSection M;
  M.FileName = "555/555-0304.xml";
  TSection& SM = Merge.AddSection(std::move(M));
  InsertEvent(SM, Event(1, "one"), Merge);
  const auto before = std::filesystem::last_write_time(Base + "555/555-0304.xml");
  EXPECT_EQ(WriteChangedSections(Merge, Base, true), 0U);
  EXPECT_EQ(std::filesystem::last_write_time(Base + "555/555-0304.xml"), before);
  EXPECT_EQ(Messages.Lines().back(), "Writing 0/1 xml files to " + Base);
}

TEST(WriteChangedSectionsTest, MissingParentWritesNothing) {
  test::TempDir Dir;
  TRunMessages Messages;
  TRunState State;
  TSection& S = State.AddSection(TSection{});
  InsertEvent(S, Event(1, "x"), State);
  const std::string Base = Dir.dir() + "no/such/";
  EXPECT_EQ(WriteChangedSections(State, Base, false), 0U);
  EXPECT_FALSE(std::filesystem::exists(Dir.path() / "no"));
  ASSERT_FALSE(Messages.Lines().empty());
  EXPECT_EQ(Messages.Lines().back(), "Writing 0/1 xml files to " + Base);
}

TEST(FreeSectionsTest, EmptiesTheTable) {
  TRunState State;
  State.AddSection(Section({Event(1, "a")}));
  State.AddedCount = 4;
  FreeSections(State);
  EXPECT_EQ(State.SectionCount(), 0U);
  EXPECT_EQ(State.AddedCount, 4U);
}

// Texts that differ only in the form of their line breaks are the same message.
TEST(SameTextTest, LineBreakFormsAreEqual) {
  struct TCase {
    std::string_view A, B;
    bool Same;
  };
  const TCase Cases[] = {
      {"a\r\nb", "a\nb", true},
      {"a\r\nb", "a\rb", true},
      {"a\nb\n", "a\r\nb\r\n", true},
      {"a\r\n\r\nb", "a\n\nb", true},
      {"a\n\nb", "a\nb", false},
      {"a\r\nb", "a\n\rb", false},
      {"a\nb", "ab", false},
      {"a\n", "a", false},
      {"", "", true},
      {"x", "y", false},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(SameText(C.A, C.B), C.Same) << C.A << " | " << C.B;
    EXPECT_EQ(SameText(C.B, C.A), C.Same) << C.B << " | " << C.A;
  }
}

}  // namespace
}  // namespace parlovex
