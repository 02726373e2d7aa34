#include "history/models/uSection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/uParserMsg.h"
#include "framework/core/uStrings.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunState.h"
#include "history/readers/uSectionReader.h"
#include "history/writers/uSectionWriter.h"
#include "support/RunMessages.h"
#include "support/TempDir.h"
#include "support/Utf8Check.h"

namespace parlovex {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

using test::TRunMessages;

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

bool XmlLintAccepts(const std::string& FileName) {
  const std::string Command = "xmllint --noout '" + FileName + "' 2>&1";
  return std::system(Command.c_str()) == 0;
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

TEST(SectionXMLTextTest, WritesTextAndDataUnchanged) {
  EXPECT_EQ(SectionXMLText(Section({Event(4294967295U, "a &lt; b", -3, 1, "d<x>")}, 0xABCDEF)),
            "<root>\r\n"
            "<version>0x00ABCDEF</version>\r\n"
            "<event>\r\n"
            "\t<type>-3</type>\r\n"
            "\t<incoming>Yes</incoming>\r\n"
            "\t<time>4294967295</time>\r\n"
            "\t<text>a &lt; b\r\n"
            "</text>\r\n"
            "\t<data>d<x></data>\r\n"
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
  EXPECT_EQ(Messages.Lines(), (std::vector<std::string>{"Unknown tag '?xml' if file '/h/x.xml'.",
                                                        "Unknown tag 'Time' if file '/h/x.xml'."}));
  EXPECT_EQ(Messages.Levels(), (std::vector<TMessageLevel>{mlError, mlError}));
}

TEST(ReadSectionXMLTest, ReportsEventsOutOfOrderAndKeepsThem) {
  TRunMessages Messages;
  TSection S = Section({Event(50, "earlier")});
  ReadSectionXMLText(SectionXMLText(Section({Event(20, "a"), Event(10, "b")})), "o.xml", S);
  ASSERT_EQ(S.Events.size(), 3U);
  EXPECT_EQ(S.Events[1].Time, 20U);
  EXPECT_EQ(S.Events[2].Time, 10U);
  EXPECT_EQ(Messages.Lines(),
            (std::vector<std::string>{"XML time not organised in file 'o.xml'."}));
  EXPECT_EQ(Messages.Levels(), (std::vector<TMessageLevel>{mlError}));
}

TEST(ReadSectionXMLTest, TimeKeepsTheLow32Bits) {
  EXPECT_EQ(Read("<event><time>4294967301</time></event>").Events[0].Time, 5U);
  EXPECT_EQ(Read("<event><type>4294967295</type></event>").Events[0].Typ, -1);
}

TEST(ReadSectionXMLTest, RejectedNumbersRaiseTheConversionError) {
  for (const char* Body :
       {"<version>abc</version>", "<version>4294967296</version>", "<event><type>x1</type></event>",
        "<event><time>-1</time></event>", "<event><time>99999999999999999999</time></event>"}) {
    TSection S;
    EXPECT_THROW(ReadSectionXMLText(Body, "n.xml", S), EConvertError) << Body;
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
    try {
      ReadSectionXML(Path, S);
    } catch (const EConvertError&) {
      // A number the integer input rejects ends the run; anything else would be a fault.
    }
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
      if (Events[I].Time == New.Time && Events[I].Text == New.Text) {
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

TEST(InsertEventTest, SameTimeGoesAfterUnlessSameText) {
  TRunState State;
  TSection S = Section({Event(1, "a"), Event(5, "x"), Event(5, "y"), Event(9, "z")});
  EXPECT_TRUE(InsertEvent(S, Event(5, "new", 3), State));
  EXPECT_EQ(S.Events[3], Event(5, "new", 3));
  EXPECT_TRUE(S.Changed);
  S.Changed = false;
  // Typ, Incoming and Data play no part in the duplicate test.
  EXPECT_FALSE(InsertEvent(S, Event(5, "x", 1, 1, "d"), State));
  EXPECT_FALSE(InsertEvent(S, Event(5, "y"), State));
  EXPECT_FALSE(S.Changed);
  EXPECT_TRUE(InsertEvent(S, Event(0, "first"), State));
  EXPECT_TRUE(InsertEvent(S, Event(100, "last"), State));
  EXPECT_EQ(S.Events[0].Text, "first");
  EXPECT_EQ(S.Events[S.Events.size() - 1].Text, "last");
  EXPECT_EQ(State.AddedCount, 3U);
  EXPECT_EQ(State.DuplicateCount, 2U);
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
      Start.push_back(
          Event(Random() % Range, std::string(1, static_cast<char>('a' + Random() % 3))));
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
                static_cast<std::int32_t>(N));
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
