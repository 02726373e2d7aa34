// Golden test: the demo's four runs on the bundled samples, each run twice, compared byte for
// byte with the checked-in results below tests/data/golden/ (every file written and every run's
// exit code, standard error and run messages without their time column). With PARLOVEX_ACCEPT=1
// in the environment the test rewrites those results instead, for review with git diff.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/CliRun.h"
#include "support/TempDir.h"

namespace parlovex::test {
namespace {

namespace fs = std::filesystem;

const std::string& kCli = CliProgram();
const fs::path kSamples = fs::path(PARLOVEX_SOURCE_DIR) / "samples";
const fs::path kGolden = fs::path(PARLOVEX_TEST_DATA_DIR) / "golden";

void WriteAll(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

struct DemoRun {
  std::string Title;
  std::vector<std::string> Args;
};

class GoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kCli)) GTEST_SKIP() << "parlovex-cli not built: " << kCli;
    fs::create_directories(dir.path() / "appdata");
    out = dir.path() / "out";
    fs::create_directories(out / "xml");
    fs::create_directories(out / "qip");
    fs::copy(kSamples / "xml" / "target", out / "xml-merge", fs::copy_options::recursive);
    fs::copy(kSamples / "qip" / "target", out / "qip-merge", fs::copy_options::recursive);
  }

  // The demo's runs (samples/demo.sh), with the same arguments.
  std::vector<DemoRun> Runs() const {
    const std::string table = (kSamples / "ICQ/12345678/Messages12345678.dbf").string();
    const std::string o = out.string();
    const std::string s = kSamples.string();
    return {
        {"Convert Source DBF to Target XML",
         {"convert-dbf-xml", "--dbf", table, "--target", o + "/xml"}},
        {"Convert Source DBF to QIP TXT",
         {"convert-dbf-qip", "--dbf", table, "--target", o + "/qip", "--user-name", "Me",
          "--contact-list", "auto"}},
        {"Merge Source XML to Target XML",
         {"merge-xml", "--source", s + "/xml/source", "--target", o + "/xml-merge"}},
        {"Merge Source QIP TXT to Target QIP TXT",
         {"merge-qip", "--source", s + "/qip/source", "--target", o + "/qip-merge", "--user-name",
          "Me", "--contact-list", s + "/Contact List/12345678.clb"}},
    };
  }

  // Runs the program once and returns its transcript: exit code, run messages without the time
  // column and standard error, with the folders replaced by $OUT and $SAMPLES.
  std::string Transcript(const DemoRun& run) {
    const TCliResult result = RunCli({dir.path(), dir.path() / "appdata", dir.path()}, run.Args);

    std::string text = "== " + run.Title + "\nexit code " + std::to_string(result.Code) + "\n";
    static const std::regex timed(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t(.*)$)");
    std::istringstream lines(result.Out);
    for (std::string l; std::getline(lines, l);) {
      std::smatch m;
      text += (std::regex_match(l, m, timed) ? std::string(m[1]) : "UNTIMED: " + l) + "\n";
    }
    // The closing summary holds the run's duration; its counts are checked by the end-to-end
    // tests, so it is left out here.
    static const std::regex summary(R"(^[a-z-]+( \([a-z ,]+\))?: .*, \d+\.\d s$)");
    std::string err;
    std::istringstream errLines(result.Err);
    for (std::string l; std::getline(errLines, l);)
      if (!std::regex_match(l, summary)) err += l + "\n";
    if (!err.empty()) text += "stderr:\n" + err;
    text = ReplaceAll(text, out.string(), "$OUT");
    return ReplaceAll(text, kSamples.string(), "$SAMPLES");
  }

  TempDir dir;
  fs::path out;
};

TEST_F(GoldenTest, DemoRunsTwiceMatchTheCheckedInResults) {
  std::map<std::string, std::string> actual;
  for (const char* round : {"first", "second"}) {
    std::string transcript;
    for (const DemoRun& run : Runs()) transcript += Transcript(run);
    actual[std::string(round) + "/messages.txt"] = transcript;
    for (const auto& [name, bytes] : test::FilesBelow(out))
      actual[std::string(round) + "/files/" + name] = bytes;
  }

  const char* accept = std::getenv("PARLOVEX_ACCEPT");
  if (accept && std::string(accept) == "1") {
    fs::remove_all(kGolden);
    for (const auto& [name, bytes] : actual) WriteAll(kGolden / name, bytes);
    GTEST_SKIP() << "golden results rewritten below " << kGolden;
  }

  const std::map<std::string, std::string> expected = test::FilesBelow(kGolden);
  ASSERT_FALSE(expected.empty()) << "no golden results below " << kGolden
                                 << "; run PARLOVEX_ACCEPT=1 ./test.sh";
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      ADD_FAILURE() << "missing: " << name;
      continue;
    }
    EXPECT_EQ(found->second, bytes) << "differs: " << name;
  }
  for (const auto& [name, bytes] : actual)
    EXPECT_TRUE(expected.contains(name)) << "not in the golden results: " << name;
}

}  // namespace
}  // namespace parlovex::test
