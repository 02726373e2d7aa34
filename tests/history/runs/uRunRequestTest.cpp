// The run request both front ends build: the context of each kind, the run each kind starts, and
// the default user name.
#include "history/runs/uRunRequest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "history/writers/uWritePlan.h"
#include "support/DbfWriter.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

// Holds a kind's source and target as pointers to TRunPaths members, so one loop can test every
// path field of a built context against them.
struct TKindCase {
  TRunKind Kind;
  std::string TRunPaths::*SourceField;
  std::string TRunPaths::*TargetField;
};

// Six kinds, each paired with the field that must receive the request's Source and the one that
// must receive its Target. The list is built once on first use and shared by two tests.
const std::vector<TKindCase>& KindCases() {
  static const std::vector<TKindCase> cases{
      {rkConvertTableToXml, &TRunPaths::DBFSource, &TRunPaths::TargetDir},
      {rkConvertTableToQip, &TRunPaths::DBFSource, &TRunPaths::TargetDirTXT},
      {rkMergeXml, &TRunPaths::XMLSource, &TRunPaths::TargetDir},
      {rkMergeQip, &TRunPaths::SourceDirTXT, &TRunPaths::TargetDirTXT},
      {rkConvertXmlToQip, &TRunPaths::XMLSource, &TRunPaths::TargetDirTXT},
      {rkConvertQipToXml, &TRunPaths::SourceDirTXT, &TRunPaths::TargetDir},
  };
  return cases;
}

// Source must land only in the kind's source field and Target only in its target field, while the
// other three path fields stay empty. ContactList and UserName pass through for every kind.
TEST(RunRequestTest, EachKindReadsItsSourceAndTargetFromTheirOwnPathsOnly) {
  for (const TKindCase& c : KindCases()) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    TRunRequest request;
    request.Kind = c.Kind;
    request.Source = "/in/";
    request.Target = "/out/";
    request.ContactList = "/c/1.clb";
    request.ContactListAuto = true;
    request.UserName = "Me";
    const TRunContext context = request.Context();
    const TRunPaths& paths = context.Paths;
    for (std::string TRunPaths::*field :
         {&TRunPaths::DBFSource, &TRunPaths::XMLSource, &TRunPaths::TargetDir,
          &TRunPaths::SourceDirTXT, &TRunPaths::TargetDirTXT}) {
      // For rkMergeQip: SourceDirTXT expects "/in/", TargetDirTXT expects "/out/", and DBFSource,
      // XMLSource and TargetDir expect "".
      const char* expected = field == c.SourceField   ? "/in/"
                             : field == c.TargetField ? "/out/"
                                                      : "";
      EXPECT_EQ(paths.*field, expected);
    }
    EXPECT_EQ(paths.ContactList, "/c/1.clb");
    EXPECT_EQ(paths.UserName, "Me");
    // Only the table-to-QIP run can look for its owner's contact list.
    EXPECT_EQ(context.ContactListAuto, c.Kind == rkConvertTableToQip);
    // The table row decides both predicates: a kind reads a table exactly when its source is
    // DBFSource, and writes QIP exactly when its target is TargetDirTXT.
    EXPECT_EQ(ReadsTable(c.Kind), c.SourceField == &TRunPaths::DBFSource);
    EXPECT_EQ(WritesQip(c.Kind), c.TargetField == &TRunPaths::TargetDirTXT);
  }
}

// Each option set on the request reaches the context unchanged. StopRequested and the three
// callbacks stay unset for the caller to fill in.
TEST(RunRequestTest, TheOptionsReachTheContextAndTheHandlersAreLeftToTheCaller) {
  TRunRequest request;
  request.Charset = TCharset::Windows1251;
  request.CharsetChosen = true;
  request.QIPEncoding = TQIPEncoding::Utf8;
  request.DryRun = true;
  request.WaitForTarget = false;
  request.Journal = true;
  request.JournalCommand = "convert";
  request.KeepRuns = 3;
  request.DateRange.After = 100;
  request.DateRange.Before = 200;
  const TRunContext context = request.Context();
  EXPECT_EQ(context.Charset, TCharset::Windows1251);
  EXPECT_TRUE(context.CharsetChosen);
  EXPECT_EQ(context.QIPEncoding, TQIPEncoding::Utf8);
  EXPECT_TRUE(context.DryRun);
  EXPECT_FALSE(context.WaitForTarget);
  EXPECT_TRUE(context.Journal);
  EXPECT_EQ(context.JournalCommand, "convert");
  EXPECT_EQ(context.KeepRuns, 3u);
  EXPECT_EQ(context.DateRange.After, 100);
  EXPECT_EQ(context.DateRange.Before, 200);
  EXPECT_EQ(context.StopRequested, nullptr);
  // Messages, Questions and Planned are callables, and EXPECT_FALSE passes only while they are
  // empty.
  EXPECT_FALSE(context.Messages);
  EXPECT_FALSE(context.Questions);
  EXPECT_FALSE(context.Planned);

  // A value-initialised request shows the defaults: it waits for the target, keeps no journal,
  // uses the named keep-runs and charset defaults, and has no date limit.
  const TRunContext defaults = TRunRequest{}.Context();
  EXPECT_TRUE(defaults.WaitForTarget);
  EXPECT_FALSE(defaults.Journal);
  EXPECT_EQ(defaults.KeepRuns, kDefaultKeepRuns);
  EXPECT_EQ(defaults.Charset, kDefaultCharset);
  EXPECT_FALSE(defaults.DateRange.Limits());
}

TEST(RunRequestTest, OnlyTheQipToXmlRunTakesTheOwnerNumber) {
  for (const TKindCase& c : KindCases()) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    TRunRequest request;
    request.Kind = c.Kind;
    request.OwnerNumber = "123";
    // The request sets "123" for every kind, yet only rkConvertQipToXml carries it into
    // Paths.OwnerNumber; every other kind gets "".
    EXPECT_EQ(request.Context().Paths.OwnerNumber, c.Kind == rkConvertQipToXml ? "123" : "");
  }
}

// Each kind starts its own run: a preview of the same inputs plans what only that run writes.
TEST(RunRequestTest, RunOfKindStartsTheRunOfTheKind) {
  test::TempDir dir;
  std::vector<test::IcqMessage> rows(1);
  rows[0].UserId = "555";
  rows[0].Time = "2003010110:00:00.000";
  rows[0].Text = "Hi";
  const std::string table = test::WriteIcqMessageTable(dir.dir() + "Messages1.dbf", rows);
  // A single XML event under src/5/, which the merge plans to copy and the XML-to-QIP run plans as
  // 5.txt.
  dir.write("src/5/5-0304.xml", "<root>\r\n<event>\r\n<time>1</time>\r\n</event>\r\n</root>\r\n");
  // The file names each kind plans in a dry run, in the order Planned reports them; an empty list
  // means nothing is planned.
  const std::map<TRunKind, std::vector<std::string>> expected{
      {rkConvertTableToXml, {"1/555/555-0103.xml"}},
      {rkConvertTableToQip, {"555.txt"}},
      {rkMergeXml, {"5/5-0304.xml"}},
      // The source holds no text file.
      {rkMergeQip, {}},
      {rkConvertXmlToQip, {"5.txt"}},
      {rkConvertQipToXml, {}},
  };
  for (const auto& [kind, files] : expected) {
    SCOPED_TRACE(static_cast<int>(kind));
    TRunRequest request;
    request.Kind = kind;
    // Table kinds get the one-row table file; every other kind gets the src/ folder.
    request.Source = ReadsTable(kind) ? table : dir.dir() + "src/";
    request.Target = dir.dir() + "dst/";
    request.UserName = "Me";
    request.OwnerNumber = "9";
    // With DryRun set, writes are only reported through Planned, which collects each file name.
    // Messages are swallowed.
    request.DryRun = true;
    TRunContext context = request.Context();
    std::vector<std::string> planned;
    context.Planned = [&planned](const TPlannedWrite& write) { planned.push_back(write.FileName); };
    context.Messages = [](TDateTime, TMessageLevel, const std::string&) {};
    const TRunResult result = RunOfKind(kind, context);
    EXPECT_EQ(planned, files);
    // Only the two kinds that read a QIP folder end at mlError, because src/ holds no text file;
    // the other four stay below mlError.
    EXPECT_EQ(result.WorstLevel == mlError, kind == rkMergeQip || kind == rkConvertQipToXml);
  }
}

TEST(RunRequestTest, TheDefaultUserNameIsUsernameElseUser) {
  struct TCase {
    std::string UserNameVar, UserVar, Expected;
  };
  // USERNAME wins when it is set. An empty USERNAME falls back to USER, and both empty give "".
  for (const TCase& c : std::vector<TCase>{
           {"Jan", "jan", "Jan"}, {"", "jan", "jan"}, {"Jan", "", "Jan"}, {"", "", ""}}) {
    // DefaultUserName reads the environment through this lookup, which answers USERNAME's case
    // value for that name and USER's for any other name.
    const auto env = [&c](const char* name) {
      return std::string(name) == "USERNAME" ? c.UserNameVar : c.UserVar;
    };
    EXPECT_EQ(DefaultUserName(env), c.Expected);
  }
}

}  // namespace
}  // namespace parlovex
