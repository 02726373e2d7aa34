// End-to-end runs of parlovex-cli on targets that hold symbolic links, QIP files not named by a
// contact number, and a QIP target inside its source: a run writes only inside its target, and
// each contact's messages go only into that contact's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/CliFolderTest.h"
#include "support/CliRun.h"
#include "support/DbfWriter.h"
#include "support/QipText.h"

namespace parlovex::test {
namespace {

namespace fs = std::filesystem;

// The messages of a level, without the level.
std::vector<std::string> Messages(const TCliResult& r, const std::string& level) {
  std::vector<std::string> out;
  for (const std::string& m : r.Messages)
    if (m.starts_with(level + "\t")) out.push_back(m.substr(level.size() + 1));
  return out;
}

std::string XmlMonth(int time, const std::string& text) {
  return "<root>\r\n<version>0x00140020</version>\r\n<event>\r\n\t<type>0</type>\r\n\t<incoming>"
         "Yes</incoming>\r\n\t<time>" +
         std::to_string(time) + "</time>\r\n\t<text>" + text + "\r\n</text>\r\n</event>\r\n" +
         "</root>\r\n";
}

std::string Leads(const std::string& path, const std::string& target) {
  return "'" + path + "' leads out of the target folder '" + target +
         "' through a symbolic link; it is left as it is.";
}

class TargetBoundsTest : public CliFolderTest {};

// A history file or a folder of the target that is a symbolic link leading out of the target is
// neither read nor written, once reported and counted as not written; a link that stays inside
// the target is followed as before. A second run adds and rewrites nothing.
TEST_F(TargetBoundsTest, ALinkLeadingOutOfTheTargetIsLeftAlone) {
  struct Case {
    std::string Title;
    std::function<void()> Setup;  // writes src/, dst/ and out/
    std::vector<std::string> Args;
    std::vector<std::string> LeadingOut;  // below dst/
    std::string InsideFile;  // below dst/: a file the run writes, through a link inside or not
    std::vector<std::string> InsideHolds;  // texts it holds after the run
  };
  const std::string in = "10:00:00 1/02/2005";
  const std::string later = "11:00:00 1/02/2005";
  const auto link = [&](const std::string& to, const std::string& at) {
    fs::create_directories(fs::path(Path(at)).parent_path());
    fs::create_symlink(to, Path(at));
  };
  const std::vector<Case> cases{
      {"merge-qip: a file linking out, a file linking inside",
       [&] {
         dir.write("src/5.txt", QipBlock(true, "Anna", later, "new for 5"));
         dir.write("src/6.txt", QipBlock(true, "Bob", later, "new for 6"));
         dir.write("out/5.txt", QipBlock(true, "Anna", in, "old 5"));
         dir.write("dst/in/6.txt", QipBlock(true, "Bob", in, "old 6"));
         link(Path("out/5.txt"), "dst/5.txt");
         link("in/6.txt", "dst/6.txt");
       },
       {"merge-qip", "--source", "src", "--target", "dst", "--user-name", "Me"},
       {"5.txt"},
       "in/6.txt",
       {"old 6", "new for 6"}},
      {"merge-xml: contact folders linking out (a file to merge, a file to copy), one inside",
       [&] {
         dir.write("src/5/5-0305.xml", XmlMonth(200, "new for 5"));
         dir.write("src/7/7-0305.xml", XmlMonth(300, "new for 7"));
         dir.write("src/6/6-0305.xml", XmlMonth(200, "new for 6"));
         dir.write("out/5/5-0305.xml", XmlMonth(100, "old 5"));
         fs::create_directories(Path("out/7"));
         dir.write("dst/in6/6-0305.xml", XmlMonth(100, "old 6"));
         link(Path("out/5"), "dst/5");
         link(Path("out/7"), "dst/7");
         link(Path("dst/in6"), "dst/6");
       },
       {"merge-xml", "--source", "src", "--target", "dst"},
       {"5/5-0305.xml", "7/7-0305.xml"},
       "in6/6-0305.xml",
       {"old 6", "new for 6"}},
      {"convert-dbf-xml: the table's folder linking out",
       [&] {
         std::vector<IcqMessage> rows(1);
         rows[0].UserId = "555";
         rows[0].Time = "2005020110:00:00.000";
         rows[0].Text = "from the table";
         fs::create_directories(Path("src"));
         WriteIcqMessageTable(Path("src/Messages1.dbf"), rows);
         fs::create_directories(Path("out/555"));
         link(Path("out"), "dst/1");
       },
       {"convert-dbf-xml", "--dbf", "src/Messages1.dbf", "--target", "dst"},
       {"1/555/555-0205.xml"},
       "",
       {}},
      {"convert-dbf-qip: a contact's file linking out",
       [&] {
         std::vector<IcqMessage> rows(2);
         rows[0].UserId = "555";
         rows[1].UserId = "556";
         for (IcqMessage& row : rows) {
           row.Time = "2005020110:00:00.000";
           row.Text = "from the table";
         }
         fs::create_directories(Path("src"));
         WriteIcqMessageTable(Path("src/Messages1.dbf"), rows);
         dir.write("out/555.txt", QipBlock(true, "Anna", in, "old 555"));
         link(Path("out/555.txt"), "dst/555.txt");
       },
       {"convert-dbf-qip", "--dbf", "src/Messages1.dbf", "--target", "dst", "--user-name", "Me"},
       {"555.txt"},
       "556.txt",
       {"from the table"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    fs::remove_all(dir.path() / "src");
    fs::remove_all(dir.path() / "dst");
    fs::remove_all(dir.path() / "out");
    c.Setup();
    std::vector<std::string> args = c.Args;
    for (std::string& a : args)
      if (a == "src" || a == "dst" || a.starts_with("src/")) a = Path(a);
    const std::string target = Path("dst") + "/";
    std::vector<std::string> expected;
    for (const std::string& name : c.LeadingOut) expected.push_back(Leads(target + name, target));
    const auto outside = Snapshot("out", ssFilesAndFolders);

    const TCliResult first = Run(args);
    EXPECT_EQ(first.Code, 1) << first.Out << first.Err;
    std::vector<std::string> warnings = Messages(first, "Warning");
    std::erase_if(warnings, [](const std::string& w) {
      return w.find("leads out of the target") == std::string::npos;
    });
    EXPECT_EQ(warnings, expected);
    const std::string failed =
        "'" + std::to_string(c.LeadingOut.size()) + "' files could not be written.";
    EXPECT_EQ(std::count(first.Messages.begin(), first.Messages.end(), "Error\t" + failed), 1)
        << first.Out;
    EXPECT_NE(first.Err.find(std::to_string(c.LeadingOut.size()) + " file" +
                             (c.LeadingOut.size() > 1 ? "s" : "") + " not written"),
              std::string::npos)
        << first.Err;
    EXPECT_EQ(Snapshot("out", ssFilesAndFolders), outside);
    for (const std::string& name : c.LeadingOut) {
      const fs::path linkPath = dir.path() / "dst" / fs::path(name).begin()->string();
      EXPECT_TRUE(fs::is_symlink(linkPath)) << linkPath;
    }
    if (!c.InsideFile.empty()) {
      const std::string held = dir.read("dst/" + c.InsideFile);
      for (const std::string& text : c.InsideHolds)
        EXPECT_NE(held.find(text), std::string::npos) << text << " in " << held;
    }

    const auto written = Snapshot("dst");
    const TCliResult second = Run(args);
    EXPECT_EQ(second.Code, 1) << second.Out << second.Err;
    EXPECT_NE(second.Err.find(": 0 messages added"), std::string::npos) << second.Err;
    EXPECT_EQ(Snapshot("dst"), written);
    EXPECT_EQ(Snapshot("out", ssFilesAndFolders), outside);
  }
}

// Undo follows the journal's names below the target: a folder that became a link leading out
// since the run is left alone and reported, and the rest is undone.
TEST_F(TargetBoundsTest, UndoDoesNotFollowALinkOutOfTheTarget) {
  dir.write("src/5/5-0305.xml", XmlMonth(200, "new for 5"));
  dir.write("src/6/6-0305.xml", XmlMonth(300, "new for 6"));
  dir.write("dst/5/5-0305.xml", XmlMonth(100, "old 5"));
  const TCliResult run = Run({"merge-xml", "--source", Path("src"), "--target", Path("dst")});
  ASSERT_EQ(run.Code, 0) << run.Out << run.Err;
  // The merged contact folder is moved out of the target and linked back in.
  fs::create_directories(dir.path() / "out");
  fs::rename(dir.path() / "dst/5", dir.path() / "out/5");
  fs::create_symlink(dir.path() / "out/5", dir.path() / "dst/5");
  const auto outside = Snapshot("out", ssFilesAndFolders);

  const std::string target = Path("dst") + "/";
  const TCliResult undo = Run({"undo", "--target", Path("dst")});
  EXPECT_EQ(undo.Code, 1) << undo.Out << undo.Err;
  const std::vector<std::string> warnings = Messages(undo, "Warning");
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), Leads(target + "5/5-0305.xml", target)), 1)
      << undo.Out;
  EXPECT_EQ(Snapshot("out", ssFilesAndFolders), outside);
  EXPECT_FALSE(fs::exists(dir.path() / "dst/6/6-0305.xml"));
}

// Every source file is merged into the target file of the same name: a name that is no contact
// number keeps its own file, a name that cannot be written safely is skipped with a warning, and
// nothing goes into 0.txt or into another contact's file.
TEST_F(TargetBoundsTest, QipFilesNotNamedByANumberKeepTheirOwnFile) {
  struct Case {
    std::string Name;        // in src/ and dst/
    std::string TargetText;  // dst/ before the run; "" = none
    std::string Expected;    // dst/ after the run; "" = none
  };
  const std::string in = "10:00:00 1/02/2005";
  const std::string later = "11:00:00 1/02/2005";
  const auto block = [&](const std::string& when, const std::string& text) {
    return QipBlock(true, "Anna", when, text);
  };
  const std::vector<Case> cases{
      {"jana@jabber.org.txt", block(in, "old jana"),
       block(in, "old jana") + block(later, "jana@jabber.org.txt")},
      {"12345678901.txt", "", block(later, "12345678901.txt")},
      {"007.txt", "", block(later, "007.txt")},
      {"+7.txt", "", block(later, "+7.txt")},
      {"5.txt", "", block(later, "5.txt")},
      {"a\nb.txt", "", ""},
      {"\xFF\xFE.txt", "", ""},
  };
  const std::string seven = block(in, "seven");
  dir.write("dst/7.txt", seven);
  for (const Case& c : cases) {
    dir.write("src/" + c.Name, block(later, c.Name));
    if (!c.TargetText.empty()) dir.write("dst/" + c.Name, c.TargetText);
  }
  const std::vector<std::string> args{"merge-qip", "--source",    Path("src"), "--target",
                                      Path("dst"), "--user-name", "Me"};
  const TCliResult first = Run(args);
  EXPECT_EQ(first.Code, 0) << first.Out << first.Err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Expected.empty()) {
      EXPECT_FALSE(fs::exists(dir.path() / "dst" / c.Name));
    } else {
      EXPECT_EQ(dir.read("dst/" + c.Name), c.Expected);
    }
  }
  EXPECT_EQ(dir.read("dst/7.txt"), seven);
  EXPECT_FALSE(fs::exists(dir.path() / "dst/0.txt"));
  std::vector<std::string> warnings = Messages(first, "Warning");
  const std::string src = Path("src") + "/";
  for (const std::string& shown : {src + "a\\nb.txt", src + "\\xFF\\xFE.txt"})
    EXPECT_EQ(
        std::count(warnings.begin(), warnings.end(),
                   "'" + shown + "' is not merged: its name cannot be the name of a QIP file."),
        1)
        << first.Out;
  EXPECT_EQ(warnings.size(), 2u) << first.Out;

  const auto written = Snapshot("dst");
  const TCliResult second = Run(args);
  EXPECT_EQ(second.Code, 0) << second.Out << second.Err;
  EXPECT_NE(second.Err.find(": 0 messages added"), std::string::npos) << second.Err;
  EXPECT_EQ(Snapshot("dst"), written);
}

// A QIP target inside its source is not read as source: its files are no duplicates of the
// source, and a target folder whose name ends in ".txt" is no source file.
TEST_F(TargetBoundsTest, AQipTargetInsideItsSourceIsNotReadAsSource) {
  const std::string later = "11:00:00 1/02/2005";
  dir.write("src/5.txt", QipBlock(true, "Anna", later, "five"));
  dir.write("src/t.txt/6.txt", QipBlock(true, "Bob", later, "six"));
  const std::string target = Path("src/t.txt") + "/";
  const std::vector<std::string> args{"merge-qip", "--source",    Path("src"), "--target",
                                      target,      "--user-name", "Me"};
  const TCliResult first = Run(args);
  EXPECT_EQ(first.Code, 0) << first.Out << first.Err;
  EXPECT_EQ(Messages(first, "Error"), std::vector<std::string>{}) << first.Out;
  const std::vector<std::string> warnings = Messages(first, "Warning");
  EXPECT_EQ(warnings, std::vector<std::string>{"The target folder '" + target +
                                               "' lies inside the source folder; its files are "
                                               "skipped."});
  EXPECT_NE(first.Err.find(": 1 message added, 0 duplicates skipped"), std::string::npos)
      << first.Err;
  EXPECT_EQ(dir.read("src/t.txt/5.txt"), QipBlock(true, "Anna", later, "five"));
  EXPECT_EQ(dir.read("src/t.txt/6.txt"), QipBlock(true, "Bob", later, "six"));

  const auto written = Snapshot("src");
  const TCliResult second = Run(args);
  EXPECT_EQ(second.Code, 0) << second.Out << second.Err;
  EXPECT_NE(second.Err.find(": 0 messages added"), std::string::npos) << second.Err;
  EXPECT_EQ(Snapshot("src"), written);
}

}  // namespace
}  // namespace parlovex::test
