// The run-text catalogue: one entry per id at its index, placeholders numbered without gaps, the
// level each message is reported at, and texts that read the same at two levels.
#include "history/models/uRunTexts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace parlovex {
namespace {

// The numbers of the placeholders in Text ("%" and a run of digits), each once.
std::set<int> PlaceholderNumbers(std::string_view Text) {
  std::set<int> numbers;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '%') continue;
    std::size_t end = i + 1;
    int number = 0;
    while (end < Text.size() && Text[end] >= '0' && Text[end] <= '9')
      number = number * 10 + (Text[end++] - '0');
    if (end > i + 1) numbers.insert(number);
  }
  return numbers;
}

TEST(RunTextsTest, EveryIdHasOneEntryWithPlaceholdersFromOneWithoutGaps) {
  std::set<std::string_view> texts;
  for (std::size_t i = 0; i < kRunTexts.size(); ++i) {
    const TRunTextEntry& entry = kRunTexts[i];
    SCOPED_TRACE(std::string(entry.Text));
    EXPECT_EQ(static_cast<std::size_t>(entry.Id), i);
    EXPECT_EQ(&RunText(entry.Id), &entry);
    EXPECT_FALSE(entry.Text.empty());
    EXPECT_TRUE(entry.Level == mlInformation || entry.Level == mlWarning || entry.Level == mlError);
    const std::set<int> numbers = PlaceholderNumbers(entry.Text);
    int expected = 1;
    for (const int number : numbers) EXPECT_EQ(number, expected++);
    texts.insert(entry.Text);
  }
  // Only the texts reported at two levels appear twice.
  EXPECT_EQ(texts.size(), kRunTexts.size() - 4);
}

// What the user sees is kept: the level each message was reported at, and one text for the two
// levels a message can have.
TEST(RunTextsTest, EachMessageHasTheLevelItIsReportedAt) {
  const struct {
    TRunText Id;
    TMessageLevel Level;
    std::string_view Text;
  } cases[] = {
      {TRunText::rtReadedMessages, mlInformation, "Readed %1 messages."},
      {TRunText::rtBadTime, mlWarning, "Bad Time (%2) in row %1."},
      {TRunText::rtBadTimeNotEncoded, mlError, "Bad Time (%2) in row %1."},
      {TRunText::rtUndoChanged, mlError, "%1 changed since run %2 wrote it; it is left as it is."},
      {TRunText::rtUndoChangedForced, mlWarning,
       "%1 changed since run %2 wrote it; it is left as it is."},
      {TRunText::rtUndone, mlInformation,
       "Run %1 undone: %2 files restored, %3 files and %4 folders removed."},
      {TRunText::rtUndoneWithFailures, mlError,
       "Run %1 undone: %2 files restored, %3 files and %4 folders removed."},
      {TRunText::rtMoreRowsLikeIt, mlWarning, "%1: ... and %2 more rows like it."},
      {TRunText::rtMoreRowsLikeItError, mlError, "%1: ... and %2 more rows like it."},
      {TRunText::rtDuplicatesSkipped, mlWarning, "%1 duplicate messages skipped"},
      {TRunText::rtFilesNotWritten, mlError, "%1 files could not be written."},
      {TRunText::rtRunStopped, mlWarning, "Run stopped by the user."},
      {TRunText::rtDone, mlInformation, "Done\r\n"},
      {TRunText::rtUnknownTag, mlError, "Unknown tag %1 if file %2."},
      {TRunText::rtWritingXmlFiles, mlInformation, "Writing %1/%2 xml files to %3"},
      {TRunText::rtWritingTxtFiles, mlInformation, "Writing %1 txt files to %2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Text));
    EXPECT_EQ(RunText(c.Id).Level, c.Level);
    EXPECT_EQ(RunText(c.Id).Text, c.Text);
  }
}

// The "Writing ..." lines show their counts and folder bare, as they always did; every other
// message shows its arguments in apostrophes.
TEST(RunTextsTest, OnlyTheWritingLinesShowTheirArgumentsBare) {
  std::vector<TRunText> bare;
  for (const TRunTextEntry& entry : kRunTexts)
    if (!entry.Quoted) bare.push_back(entry.Id);
  EXPECT_EQ(bare,
            (std::vector<TRunText>{TRunText::rtWritingXmlFiles, TRunText::rtWritingTxtFiles}));
}

}  // namespace
}  // namespace parlovex
