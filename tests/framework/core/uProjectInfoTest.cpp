/*
 * Tests the lookup of version-information fields. ProjectInfo reads the block compiled into this
 * program, while TProjectInfo is built from an executable path and a list of key-value entries.
 * Keys match case-sensitively and a later entry wins. Comma-separated versions become dotted.
 * ApplyDefaults fills some of the empty fields, the internal name among them.
 */
#include "framework/core/uProjectInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace parlovex {
namespace {

TEST(ProjectInfo, CompiledBlock) {
  EXPECT_EQ(ProjectInfo(piFileVersion), PARLOVEX_PROJECT_VERSION);
  EXPECT_EQ(ProjectInfo(piProductVersion), PARLOVEX_PROJECT_VERSION);
  EXPECT_EQ(ProjectInfo(piCompanyName), "Tarvok");
  EXPECT_EQ(ProjectInfo(piInternalName), "Parlovex");
  EXPECT_EQ(ProjectInfo(piProductName), "Parlovex");
  EXPECT_TRUE(ProjectInfo(piFileDescription).starts_with("Converts history of an ICQ 2003b"));
  const std::string& web = ProjectInfo(piWeb);
  EXPECT_TRUE(web.starts_with("https://")) << web;
  EXPECT_TRUE(web.ends_with("/")) << web;
  EXPECT_EQ(ProjectInfo(piRelease).size(), 19u);  // yyyy-mm-dd hh:mm:ss
  EXPECT_EQ(ProjectInfo(piRelease)[4], '-');
  EXPECT_TRUE(ProjectInfo(piAuthor).empty());
  EXPECT_TRUE(ProjectInfo(piEMail).empty());
  EXPECT_TRUE(ProjectInfo(piLegalTrademarks).empty());
}

TEST(ProjectInfo, VersionsWithCommasBecomeDotted) {
  const std::vector<TVersionEntry> block = {{"FileVersion", "2, 1, 0, 7"},
                                            {"ProductVersion", "2, 1, 0, 0"}};
  const TProjectInfo info("/opt/x/prog", block);
  // The spaces after the commas are dropped as well, so '2, 1, 0, 7' becomes 2.1.0.7.
  EXPECT_EQ(info.GetProjectInfo(piFileVersion), "2.1.0.7");
  EXPECT_EQ(info.GetProjectInfo(piProductVersion), "2.1.0.0");
}

TEST(ProjectInfo, SingleNumberFileVersionIsCompleted) {
  const std::vector<TVersionEntry> block = {{"FileVersion", "32"}, {"ProductVersion", "1, 0, 47"}};
  // A FileVersion of a single number becomes the last part, and the first three parts come from
  // ProductVersion: 32 with '1, 0, 47' gives 1.0.47.32. When ProductVersion is also a single
  // number there are no parts to take, and 32 stays as it is.
  EXPECT_EQ(TProjectInfo("/opt/x/prog", block).GetProjectInfo(piFileVersion), "1.0.47.32");
  const std::vector<TVersionEntry> undotted = {{"FileVersion", "32"}, {"ProductVersion", "5"}};
  EXPECT_EQ(TProjectInfo("/opt/x/prog", undotted).GetProjectInfo(piFileVersion), "32");
}

TEST(ProjectInfo, LaterEntryOfAKeyWins) {
  const std::vector<TVersionEntry> block = {
      {"CompanyName", "First"}, {"Unknown", "x"}, {"CompanyName", "Second"}, {"companyname", "no"}};
  // The unknown key is ignored, and 'companyname' differs in case, so it does not replace the
  // second CompanyName.
  EXPECT_EQ(TProjectInfo("/p", block).GetProjectInfo(piCompanyName), "Second");
}

TEST(ProjectInfo, NoVersionInformationGivesTheDefaults) {
  TProjectInfo info("/opt/tools/Converter.bin", {});
  for (int i = 0; i < kProjectInfoNameCount; ++i)
    EXPECT_TRUE(info.GetProjectInfo(static_cast<TProjectInfoName>(i)).empty());
  // Every field is empty before ApplyDefaults, and the file version is still empty after it, so
  // only some fields get defaults.
  info.ApplyDefaults();
  EXPECT_EQ(info.GetProjectInfo(piCompanyName), "Tarvok");
  // The internal name is the executable's file name without the folder and the .bin extension.
  EXPECT_EQ(info.GetProjectInfo(piInternalName), "Converter");
  EXPECT_TRUE(info.GetProjectInfo(piFileVersion).empty());
  EXPECT_EQ(info.ApplicationFileName(), "/opt/tools/Converter.bin");
}

}  // namespace
}  // namespace parlovex
