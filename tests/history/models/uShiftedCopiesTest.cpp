/*
 * Tests TShiftedCopies. It looks for new messages that repeat existing ones moved by one time
 * offset. AddExisting and AddNew record messages by a key of contact, direction and text plus a
 * time. Find then reports the offset and how many messages share it. ShiftText shows the offset in
 * hours. Offsets that fit a time-zone difference of up to 14 hours, including half and
 * three-quarter hours, are found; zero and other offsets are not.
 */
#include "history/models/uShiftedCopies.h"

#include <gtest/gtest.h>

namespace parlovex {
namespace {

TEST(ShiftedCopiesTest, ZoneOffsetsAreFoundAndOthersAreNot) {
  struct TCase {
    std::int64_t Offset;
    bool Found;
    const char* Text;
  };
  // 19800 seconds is 5.5 hours and -20700 is -5.75 hours; 15 hours is past the limit, and 600 and
  // 3601 seconds are not zone steps.
  for (const TCase c : {TCase{3600, true, "+1 hour"}, TCase{-5 * 3600, true, "-5 hours"},
                        TCase{14 * 3600, true, "+14 hours"}, TCase{19800, true, "+5:30 hours"},
                        TCase{-20700, true, "-5:45 hours"}, TCase{15 * 3600, false, ""},
                        TCase{600, false, ""}, TCase{3601, false, ""}, TCase{0, false, ""}}) {
    SCOPED_TRACE(c.Offset);
    TShiftedCopies copies;
    // Ten existing messages for contact "5", one minute apart from 1,000,000, alternating in
    // direction.
    for (int i = 0; i < 10; ++i)
      copies.AddExisting(TShiftedCopies::Key("5", i % 2 == 0, "text " + std::to_string(i)),
                         1000000 + i * 60);
    // The same ten keys again, each shifted by the case's offset, so all ten should agree on it.
    for (int i = 0; i < 10; ++i)
      copies.AddNew(TShiftedCopies::Key("5", i % 2 == 0, "text " + std::to_string(i)),
                    1000000 + i * 60 + c.Offset);
    const auto found = copies.Find();
    ASSERT_EQ(found.has_value(), c.Found);
    if (!found) continue;
    EXPECT_EQ(found->Count, 10u);
    EXPECT_EQ(found->Offset, c.Offset);
    EXPECT_EQ(ShiftText(found->Offset), c.Text);
  }
}

// Another contact, direction or text is another message; a few chance matches among many new
// messages are not a shifted conversion.
TEST(ShiftedCopiesTest, OnlyEqualMessagesOfMostOfTheAddedCount) {
  TShiftedCopies copies;
  copies.AddExisting(TShiftedCopies::Key("5", true, "ok"), 0);
  copies.AddNew(TShiftedCopies::Key("6", true, "ok"), 3600);
  copies.AddNew(TShiftedCopies::Key("5", false, "ok"), 3600);
  copies.AddNew(TShiftedCopies::Key("5", true, "ok!"), 3600);
  copies.AddNew(TShiftedCopies::Key("5", true, "ok"), 3600);
  // Only one of four new messages matches the existing one exactly, so no shift is reported.
  EXPECT_FALSE(copies.Find());
  TShiftedCopies two;
  two.AddExisting(TShiftedCopies::Key("5", true, "ok"), 0);
  two.AddNew(TShiftedCopies::Key("5", true, "ok"), 3600);
  two.AddNew(TShiftedCopies::Key("5", true, "other"), 7200);
  ASSERT_TRUE(two.Find());
  // Here one of two new messages matches, which is enough; Count is that one message.
  EXPECT_EQ(two.Find()->Count, 1u);
}

}  // namespace
}  // namespace parlovex
