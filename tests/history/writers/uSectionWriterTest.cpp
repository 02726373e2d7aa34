/*
 * Tests the section XML writer at three levels. SectionXMLText turns a TSection into
 * CRLF-separated markup. WriteSectionXML puts that text after the kBom prefix into a file and
 * leaves alone a file that already holds the same bytes. WriteChangedSections writes each changed
 * section of a TRunState below a base folder and returns how many files it wrote. Round-trip tests
 * read files back with ReadSectionXML and compare events, and several check well-formedness
 * through XmlLintAccepts; TRunMessages objects are declared before the calls so that their Lines
 * and Levels can be checked afterwards.
 */
#include "history/writers/uSectionWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/uStrings.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunProgress.h"
#include "history/models/uRunState.h"
#include "history/readers/uSectionReader.h"
#include "support/ExternalTool.h"
#include "support/RunMessages.h"
#include "support/SectionEvents.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

// Every written file starts with these bytes, so expected file contents are kBom followed by
// SectionXMLText's output.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

using test::TRunMessages;
using test::XmlLintAccepts;

using test::Event;
using test::Section;

// The output shows time 0, type 0 and "No" for this event, and an empty text writes no text
// element, so eight lines remain; 1310752 is 0x140020, which prints as eight zero-padded hex
// digits.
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
  // The arguments give time, text, type, incoming and data: the largest uint32 time and a negative
  // type print as plain decimals, incoming 1 prints Yes, and the text gets a CRLF before its end
  // tag; in the data only "<" is escaped while ">" is kept.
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
  // An empty section writes only root and version, and its default version is zero.
  EXPECT_EQ(SectionXMLText(TSection{}), "<root>\r\n<version>0x00000000</version>\r\n</root>\r\n");
}

TEST(WriteSectionXMLTest, WritesMarkAndLeavesAnIdenticalFileAlone) {
  test::TempDir Dir;
  const std::string Path = Dir.dir() + "s.xml";
  const TSection S = Section({Event(10, "hi"), Event(20, "there", 1, 1)}, 7);
  ASSERT_TRUE(WriteSectionXML(Path, S));
  EXPECT_EQ(Dir.read("s.xml"), std::string(kBom) + SectionXMLText(S));
  // Setting the time back an hour makes any rewrite visible, because a rewrite would give the file
  // a new time.
  const auto Old = std::filesystem::last_write_time(Path) - std::chrono::hours(1);
  std::filesystem::last_write_time(Path, Old);
  // The second write finds the same bytes on disk and must not touch the file, so the old time has
  // to survive.
  ASSERT_TRUE(WriteSectionXML(Path, S));
  EXPECT_EQ(std::filesystem::last_write_time(Path), Old);
}

// Texts as the table conversion stores them: escaped for XML, UTF-8.
TEST(WriteSectionXMLTest, RoundTripsAndIsWellFormed) {
  test::TempDir Dir;
  // The events cover already-escaped entities, CRLF runs with an empty last line, non-ASCII bytes,
  // an empty text with data, the largest int32 type and a time above 2^31, and each must read back
  // equal.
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
  // The read's return value is not checked here; equal events and an empty message list are what
  // the test asserts.
  ReadSectionXML(Path, Back, kDefaultCharset, CurrentRunReport());
  EXPECT_EQ(Back.Version, 1310752U);
  EXPECT_EQ(Back.Events.Items(), S.Events.Items());
  // Any warning the reader reported during the read would show up in these lines.
  EXPECT_TRUE(Messages.Lines().empty());
}

// Random texts escaped as the table conversion escapes them give well-formed files that read back
// unchanged.
TEST(WriteSectionXMLTest, RandomEscapedTextsRoundTrip) {
  test::TempDir Dir;
  // The fixed seed makes the 200 events the same on every run.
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
    // Each text starts with "x", so none is empty, and roughly half end in a CRLF.
    std::string Text = "x";
    for (std::uint32_t I = Random() % 30; I > 0; --I) Text += kPieces[Random() % kPieces.size()];
    if (Random() % 2) Text += "\r\n";
    // Times never decrease and may repeat, since each step adds 0, 1 or 2.
    Time += Random() % 3;
    // EscapeMarkup applies the escaping the table conversion uses, so the writer gets texts in the
    // form it stores them.
    S.Events.Add(
        Event(Time, EscapeMarkup(Text), static_cast<std::int32_t>(Random() % 5), Random() % 2));
  }
  const std::string Path = Dir.dir() + "random.xml";
  ASSERT_TRUE(WriteSectionXML(Path, S));
  EXPECT_TRUE(XmlLintAccepts(Path));
  TSection Back;
  ReadSectionXML(Path, Back, kDefaultCharset, CurrentRunReport());
  EXPECT_EQ(Back.Events.Items(), S.Events.Items());
}

// XML 1.0 cannot hold most control characters, lone surrogates, U+FFFE or U+FFFF: written files
// hold their stand-ins, and a file of an older version that holds them raw reads as the same text.
TEST(WriteSectionXMLTest, ControlCharactersGiveWellFormedFilesThatReadBackTheSame) {
  // The test is skipped when xmllint cannot be run.
  PARLOVEX_SKIP_WITHOUT_TOOL("xmllint --version", "xmllint");
  test::TempDir Dir;
  // The explicit length of 13 keeps the embedded zero byte and everything after it, which a plain
  // literal would drop.
  const std::string Raw = std::string(
      "a\x01"
      "b\x07"
      "c\0d\x1B[0m\x0B\x0C",
      13);
  // The expected read-back of Raw: the letters and "[0m" remain, and each control byte becomes its
  // own three-byte sequence.
  const std::string Pictured =
      "a\xE2\x90\x81"
      "b\xE2\x90\x87"
      "c\xE2\x90\x80"
      "d\xE2\x90\x9B[0m\xE2\x90\x8B\xE2\x90\x8C";
  // The second event holds byte sequences that XML 1.0 cannot carry. The third mixes a character
  // reference, a bare ampersand, an undefined entity, "]]>" and "<".
  const TSection S = Section({Event(1, Raw, 0, 1, "\x02"), Event(2, "x\xED\xA0\x80y\xEF\xBF\xBEz"),
                              Event(3, "tab\tand &#1; & &nbsp; ]]> <")},
                             1310752);
  const std::string Path = Dir.dir() + "c.xml";
  ASSERT_TRUE(WriteSectionXML(Path, S));
  EXPECT_TRUE(XmlLintAccepts(Path)) << Dir.read("c.xml");
  TRunMessages Messages;
  TSection Back;
  // Unlike the earlier round trips, this one asserts that the read succeeds.
  EXPECT_TRUE(ReadSectionXML(Path, Back, kDefaultCharset, CurrentRunReport()));
  EXPECT_TRUE(Messages.Lines().empty());
  // The two invalid sequences come back as one identical three-byte sequence each. "&#1;" reads as
  // the same sequence that Raw's first control byte gives, while the bare "&", "&nbsp;", the ">"
  // after "]]" and "<" come back escaped.
  EXPECT_EQ(Back.Events.Items(),
            (std::vector<TEvent>{Event(1, Pictured, 0, 1, "\xE2\x90\x82"),
                                 Event(2, "x\xEF\xBF\xBDy\xEF\xBF\xBDz"),
                                 Event(3, "tab\tand \xE2\x90\x81 &amp; &amp;nbsp; ]]&gt; &lt;")}));
  // Written again, the file stays as it is.
  const auto Old = std::filesystem::last_write_time(Path) - std::chrono::hours(1);
  std::filesystem::last_write_time(Path, Old);
  // Writing Back must give the same bytes that writing S did, so the read-back form is already the
  // form the writer produces.
  ASSERT_TRUE(WriteSectionXML(Path, Back));
  EXPECT_EQ(std::filesystem::last_write_time(Path), Old);

  // A file an older version wrote with the characters raw.
  const std::string OldFile = Dir.write(
      "old.xml", std::string(kBom) +
                     "<root>\r\n<version>0x00140020</version>\r\n<event>\r\n"
                     "\t<type>0</type>\r\n\t<incoming>Yes</incoming>\r\n"
                     "\t<time>1</time>\r\n\t<text>" +
                     Raw + "\r\n</text>\r\n\t<data>\x02</data>\r\n</event>\r\n</root>\r\n");
  // The raw control bytes make the old file ill-formed for xmllint, yet the reader below must
  // still accept it.
  EXPECT_FALSE(XmlLintAccepts(OldFile));
  TSection Older;
  EXPECT_TRUE(ReadSectionXML(OldFile, Older, kDefaultCharset, CurrentRunReport()));
  ASSERT_EQ(Older.Events.size(), 1U);
  // The old raw file and the newly written file must yield the same first event.
  EXPECT_EQ(Older.Events[0], Back.Events[0]);
}

// Texts with every kind of character a foreign or damaged file may hold give well-formed files,
// and what reads back from one writes the same file again.
TEST(WriteSectionXMLTest, HostileTextsGiveWellFormedFiles) {
  PARLOVEX_SKIP_WITHOUT_TOOL("xmllint --version", "xmllint");
  test::TempDir Dir;
  // A fixed seed, different from the one above, so that the 300 events repeat on every run.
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
  // Each text starts with "x" and each data with "d", so neither is empty; every event has type 0
  // and incoming 0.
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
  ReadSectionXML(Path, Back, kDefaultCharset, CurrentRunReport());
  ASSERT_EQ(Back.Events.size(), S.Events.size());
  // Comparing writer output rather than events lets reading alter hostile bytes, as long as
  // writing the read-back section gives the same text as writing the original.
  EXPECT_EQ(SectionXMLText(Back), SectionXMLText(S));
}

TEST(WriteChangedSectionsTest, WritesChangedSectionsOnly) {
  test::TempDir Dir;
  TRunMessages Messages;
  TRunState State;
  TSection A;
  A.UID = 555;
  A.Month = 3;
  A.Year = 4;
  // AddSection returns a reference into State, and InsertEvent goes through State. B receives no
  // event and, as the checks below show, is not written.
  TSection& SA = State.AddSection(std::move(A));
  InsertEvent(SA, Event(1, "one"), State);
  TSection B;
  B.UID = 556;
  State.AddSection(std::move(B));
  // Files go below the base as UID/UID-MMYY.xml, so month 3 and year 4 of UID 555 give
  // 555/555-0304.xml.
  const std::string Base = Dir.dir() + "12345678/";
  // The return value counts files written: one of the two sections.
  EXPECT_EQ(WriteChangedSections(State, Base, false, CurrentRunReport()), 1U);
  EXPECT_EQ(Dir.read("12345678/555/555-0304.xml"), std::string(kBom) + SectionXMLText(SA));
  EXPECT_FALSE(std::filesystem::exists(Dir.path() / "12345678/556"));
  EXPECT_TRUE(XmlLintAccepts(Base + "555/555-0304.xml"));
  ASSERT_FALSE(Messages.Lines().empty());
  // The last message gives the written count over the number of sections.
  EXPECT_EQ(Messages.Lines().back(), "Writing 1/2 xml files to " + Base);
  EXPECT_EQ(Messages.Levels().back(), mlInformation);

  // Stored names for the merge; a file that already holds the section is left alone and not
  // counted as written.
  TRunState Merge;
  // M has no UID or date, only the stored name, which points at the file written above.
  TSection M;
  M.FileName = "555/555-0304.xml";
  TSection& SM = Merge.AddSection(std::move(M));
  InsertEvent(SM, Event(1, "one"), Merge);
  const auto before = std::filesystem::last_write_time(Base + "555/555-0304.xml");
  // The content equals what is on disk, so nothing is written, the time stays and the report says
  // 0 of 1.
  EXPECT_EQ(WriteChangedSections(Merge, Base, true, CurrentRunReport()), 0U);
  EXPECT_EQ(std::filesystem::last_write_time(Base + "555/555-0304.xml"), before);
  EXPECT_EQ(Messages.Lines().back(), "Writing 0/1 xml files to " + Base);
}

TEST(WriteChangedSectionsTest, MissingParentWritesNothing) {
  test::TempDir Dir;
  TRunMessages Messages;
  TRunState State;
  TSection& S = State.AddSection(TSection{});
  InsertEvent(S, Event(1, "x"), State);
  // Neither "no" nor "no/such" exists, and the writer must not create them.
  const std::string Base = Dir.dir() + "no/such/";
  EXPECT_EQ(WriteChangedSections(State, Base, false, CurrentRunReport()), 0U);
  EXPECT_FALSE(std::filesystem::exists(Dir.path() / "no"));
  ASSERT_FALSE(Messages.Lines().empty());
  EXPECT_EQ(Messages.Lines().back(), "Writing 0/1 xml files to " + Base);
}

// Many month files, every third section unchanged, one file already holding its section: each
// written file holds its own section, in full or up to a stop, and the write ends every thread
// it started.
TEST(WriteChangedSectionsTest, ManyFilesEachGetTheirOwnSectionUpToAStop) {
  constexpr std::uint64_t kNoStop = UINT64_MAX;
  // The loop runs once without a stop and once with a stop when the done count reaches 31.
  for (const std::uint64_t stopAt : {kNoStop, std::uint64_t{31}}) {
    SCOPED_TRACE(stopAt);
    test::TempDir Dir;
    TRunMessages Messages;
    TRunState State;
    constexpr std::uint8_t kSections = 60;
    for (std::uint8_t Index = 0; Index < kSections; ++Index) {
      TSection New;
      // Five UIDs with twelve months each, all in year 10, so the 60 sections map to 60 distinct
      // files.
      New.UID = 1000 + Index / 12;
      New.Year = 10;
      New.Month = static_cast<std::uint8_t>(Index % 12 + 1);
      TSection& Added = State.AddSection(std::move(New));
      // Every third section (index 2, 5, 8, ...) gets no events and stays unchanged, which leaves
      // 40 changed sections.
      if (Index % 3 == 2) continue;
      // Section Index gets Index+1 events, so each file's content is distinct.
      for (std::uint32_t Time = 0; Time <= Index; ++Time)
        InsertEvent(Added, Event(Time, "message " + std::to_string(Index)), State);
    }
    const std::string Base = Dir.dir() + "12345678/";
    // Section 4 is there already with the same content: left alone, not counted.
    Dir.write("12345678/" + SectionFileName(State.Section(4)),
              std::string(kBom) + SectionXMLText(State.Section(4)));

    // The callback raises the stop flag when the done count equals stopAt; UINT64_MAX is never
    // reached.
    std::atomic<bool> StopFlag = false;
    const TRunProgress Progress = [&](TRunPhase, std::uint64_t Done, std::uint64_t) {
      if (Done == stopAt) StopFlag = true;
    };
    // TRunMeter takes the flag and the callback by pointer, so both must outlive the write.
    TRunMeter Meter(&StopFlag, &Progress);
    std::size_t Threads = 0;
    // /proc/self/task holds one entry per thread of this process, so equal counts before and after
    // show that the write left no worker thread running.
    for ([[maybe_unused]] const auto& Task : std::filesystem::directory_iterator("/proc/self/task"))
      ++Threads;
    TWriteTally Tally;
    WriteChangedSections(State, Base, false, CurrentRunReport(), &Tally, nullptr, &Meter);
    std::size_t ThreadsAfter = 0;
    for ([[maybe_unused]] const auto& Task : std::filesystem::directory_iterator("/proc/self/task"))
      ++ThreadsAfter;
    EXPECT_EQ(ThreadsAfter, Threads);

    std::uint32_t Expected = 0;
    for (std::uint8_t Index = 0; Index < kSections; ++Index) {
      const TSection& Section = State.Section(Index);
      const std::string Name = "12345678/" + SectionFileName(Section);
      // A file is expected only for a changed section whose index is below the stop, so the
      // expectation treats done counts as section indices.
      if (!Section.Changed || Index >= stopAt) {
        EXPECT_FALSE(std::filesystem::exists(Dir.path() / Name)) << Name;
        continue;
      }
      EXPECT_EQ(Dir.read(Name), std::string(kBom) + SectionXMLText(Section)) << Name;
      // Section 4's file was already there, so it counts as unchanged rather than written.
      if (Index != 4) ++Expected;
    }
    EXPECT_EQ(Tally.Written, Expected);
    EXPECT_EQ(Tally.Unchanged, 1U);
    // Without a stop, 40 changed sections less section 4 give 39. With the stop, indices 0..30
    // hold 21 changed sections (the other 10 are every third), and less section 4 that gives 20.
    if (stopAt == kNoStop) {
      EXPECT_EQ(Messages.Lines().back(), "Writing 39/60 xml files to " + Base);
    } else {
      EXPECT_EQ(Messages.Lines().back(), "Writing 20/60 xml files to " + Base);
    }
  }
}

}  // namespace
}  // namespace parlovex
