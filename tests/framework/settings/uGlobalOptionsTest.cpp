/*
 * Tests the program-wide option table: the default values and key names from Rows, the RWCommon
 * pass through an ini file, clamping on load, and when an update check falls due. Each test builds
 * a fresh TGlobalOptions. The loading tests first write an ini file in a temporary folder.
 * RWCommon(ini, false) reads the values from it and RWCommon(ini, true) writes them back.
 */
#include "framework/settings/uGlobalOptions.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/settings/uDIniFile.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::TempDir;

TEST(GlobalOptions, DefaultsAndKeys) {
  TGlobalOptions options;
  const std::vector<TSettingRow> rows = options.Rows();
  ASSERT_EQ(rows.size(), kGlobalOptionCount);
  EXPECT_EQ(rows[goStartMenuIcon].Option.Name, "StartMenuIcon");
  EXPECT_EQ(rows[goCheckForUpdateDaysPeriod].Option.Name, "CheckForUpdateDaysPeriod");
  EXPECT_TRUE(options.IsOn(goDesktopIcon));
  EXPECT_FALSE(options.IsOn(goRunAfterStartUp));
  EXPECT_EQ(options.Number(goWindowBackgroundColor), clBtnFace);
  EXPECT_EQ(options.Number(goCheckForUpdateDaysPeriod), 14);
}

// The older key ViewSplashScreen in section Options overrides the splash option's default when
// read. The save pass deletes it and stores the value under "Global Options".
TEST(GlobalOptions, OlderSplashKeyReplacesTheDefaultAndIsRemovedAtSave) {
  TempDir dir;
  const std::string file = dir.write("p.ini", "[Options]\nViewSplashScreen=0\n");
  {
    TDIniFile ini(file);
    TGlobalOptions options;
    options.RWCommon(ini, false);
    EXPECT_FALSE(options.IsOn(goShowSplashScreenWhenApplicationStarts));
    EXPECT_TRUE(options.IsOn(goAutomaticallyCheckForUpdate));
    options.RWCommon(ini, true);
  }
  TDIniFile ini(file);
  EXPECT_FALSE(ini.ValueExists("Options", "ViewSplashScreen"));
  EXPECT_EQ(ini.ReadString("Global Options", "ShowSplashScreenWhenApplicationStarts", "?"), "0");
}

TEST(GlobalOptions, NumbersAreClampedAndChecksKeepTheirLowestBit) {
  struct Case {
    const char* Stored;
    int Expected;
  };
  // 500 is clamped to the maximum 365, -3 to the minimum 0, and 30 is kept. DesktopIcon=2 has a
  // lowest bit of 0, so it reads as off even though it is on by default.
  for (const Case& c : {Case{"500", 365}, Case{"-3", 0}, Case{"30", 30}}) {
    TempDir dir;
    TDIniFile ini(dir.write("p.ini", std::string("[Global Options]\nCheckForUpdateDaysPeriod=") +
                                         c.Stored + "\nDesktopIcon=2\n"));
    TGlobalOptions options;
    options.RWCommon(ini, false);
    EXPECT_EQ(options.Number(goCheckForUpdateDaysPeriod), c.Expected) << c.Stored;
    EXPECT_FALSE(options.IsOn(goDesktopIcon));
  }
}

TEST(GlobalOptions, UpdateCheckIsDueAfterThePeriod) {
  TGlobalOptions options;
  // LastUpdate starts unset, which counts as never checked, so any date is due.
  EXPECT_TRUE(options.UpdateCheckDue(46000.0));  // never checked
  options.LastUpdate = 46000.0;
  // 46014.0 is exactly 14 days after 46000.0 and is not yet due; only a later moment, such as
  // 46014.01, is due.
  EXPECT_FALSE(options.UpdateCheckDue(46014.0));
  EXPECT_TRUE(options.UpdateCheckDue(46014.01));
  options.SetNumber(goCheckForUpdateDaysPeriod, 0);
  // A period of 0 makes any moment after the last check due.
  EXPECT_TRUE(options.UpdateCheckDue(46000.001));
  options.SetOn(goAutomaticallyCheckForUpdate, false);
  // With automatic checks off, no date is due, however late.
  EXPECT_FALSE(options.UpdateCheckDue(47000.0));
}

}  // namespace
}  // namespace parlovex
