#include "history/models/uRowMessageCap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/models/uRunMessage.h"
#include "support/RunMessages.h"

namespace parlovex {
namespace {

// Kinds interleaved: each is counted on its own, the sums come in the order the kinds first
// came, at the worst level among the messages not shown, and only for kinds beyond the cap;
// a second Finish and the destructor add nothing.
TEST(RowMessageCapTest, EachKindIsCountedOnItsOwnAndSummedUpOnce) {
  test::TRunMessages messages;
  std::vector<bool> admitted;
  {
    TRowMessageCap cap(CurrentRunReport(), 2);
    const struct {
      const char* Kind;
      TMessageLevel Level;
    } calls[] = {{"A", mlWarning}, {"C", mlWarning}, {"A", mlWarning}, {"B", mlError},
                 {"A", mlWarning}, {"C", mlWarning}, {"A", mlError},   {"C", mlWarning},
                 {"C", mlWarning}, {"C", mlWarning}};
    for (const auto& call : calls) admitted.push_back(cap.Admit(call.Kind, call.Level));
    EXPECT_TRUE(messages.Empty());
    cap.Finish();
    cap.Finish();
  }
  EXPECT_EQ(admitted,
            (std::vector<bool>{true, true, true, true, false, true, false, false, false, false}));
  EXPECT_EQ(messages.Lines(), (std::vector<std::string>{"'A': ... and '2' more rows like it.",
                                                        "'C': ... and '3' more rows like it."}));
  EXPECT_EQ(messages.Levels(), (std::vector<TMessageLevel>{mlError, mlWarning}));
}

// A run that leaves early (a stop, an error) still gets its sums.
TEST(RowMessageCapTest, TheDestructorSumsUpWhatFinishDidNot) {
  test::TRunMessages messages;
  {
    TRowMessageCap cap(CurrentRunReport(), 1);
    cap.Admit("Bad Id", mlWarning);
    cap.Admit("Bad Id", mlWarning);
  }
  EXPECT_EQ(messages.Lines(), std::vector<std::string>{"'Bad Id': ... and '1' more rows like it."});
}

}  // namespace
}  // namespace parlovex
