#include "framework/settings/uStatistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/core/uFile.h"
#include "framework/core/uProjectInfo.h"
#include "framework/settings/uDIniFile.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

// Each TRunStatistics plays one run of the program, its clock driven by the test.
class StatisticsTest : public ::testing::Test {
 protected:
  TRunStatistics NewRun() {
    return TRunStatistics([this] { return FTick; });
  }
  void SetUp() override { SetFileIOCounters({}); }
  void TearDown() override { SetFileIOCounters({}); }

  test::TempDir FDir;
  std::uint64_t FTick = 1000;
};

TEST_F(StatisticsTest, LoadsTheStoredValuesAndCountsTheRun) {
  const std::string file =
      FDir.write("p.ini",
                 "[Statistics]\r\nVersion=0.9\r\nRunCount=41\r\n"
                 "RunTime=5000000000\r\nReadCount=7\r\nReadBytes=8000000000\r\n"
                 "WriteCount=9\r\nWriteBytes=10\r\n");
  TDIniFile ini(file);
  TRunStatistics run = NewRun();
  run.RW(ini, false);
  EXPECT_EQ(run.Version(), "0.9");
  EXPECT_EQ(run.RunCount(), 42u);
  EXPECT_EQ(run.RunTime(), 5000000000u);
  // Reading the file itself is a transfer of this run: it is added to the stored totals.
  const TFileIOCounters io = FileIOCounters();
  EXPECT_GE(io.ReadCount, 7u);
  EXPECT_GE(io.ReadBytes, 8000000000u);
  EXPECT_LT(io.ReadCount, 7u + 100u);
  EXPECT_EQ(io.WriteCount, 9u);
  EXPECT_EQ(io.WriteBytes, 10u);
}

TEST_F(StatisticsTest, AnEmptyFileStartsTheFirstRun) {
  TDIniFile ini(FDir.dir() + "absent.ini");
  TRunStatistics run = NewRun();
  run.RW(ini, false);
  EXPECT_EQ(run.Version(), "");
  EXPECT_EQ(run.RunCount(), 1u);
  EXPECT_EQ(run.RunTime(), 0u);
}

TEST_F(StatisticsTest, RunsAddUpAcrossStarts) {
  const std::string file = FDir.dir() + "p.ini";
  {
    TDIniFile ini(file);
    TRunStatistics first = NewRun();
    first.RW(ini, false);
    FTick += 1500;
    first.RW(ini, true);
    ini.WriteNum("Statistics", "ReadCount", std::uint32_t{100});  // as if much was read
  }
  {
    TDIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Statistics", "Version", "x"), ProjectInfo(piProductVersion));
    EXPECT_EQ(ini.ReadNum("Statistics", "RunCount", 0u), 1u);
    EXPECT_EQ(ini.ReadNum("Statistics", "RunTime", std::uint64_t{0}), 1500u);
  }
  SetFileIOCounters({});
  {
    TDIniFile ini(file);
    TRunStatistics second = NewRun();
    second.RW(ini, false);
    EXPECT_EQ(second.RunCount(), 2u);
    EXPECT_GE(FileIOCounters().ReadCount, 100u);
    FTick += 250;
    second.RW(ini, true);
    EXPECT_EQ(second.RunTime(), 1750u);
    // A later save of the same run counts from the run's start again, not from the last save.
    FTick += 250;
    second.RW(ini, true);
    EXPECT_EQ(second.RunTime(), 2000u);
    // Reading the file again in the same run (an outside change) does not count the run twice.
    second.RW(ini, false);
    EXPECT_EQ(second.RunCount(), 2u);
  }
  TDIniFile ini(file);
  EXPECT_EQ(ini.ReadNum("Statistics", "RunCount", 0u), 2u);
  EXPECT_EQ(ini.ReadNum("Statistics", "RunTime", std::uint64_t{0}), 2000u);
  EXPECT_GE(ini.ReadNum("Statistics", "ReadCount", 0u), 100u);
}

TEST_F(StatisticsTest, ProcessStatisticsCountFromTheProcessStart) {
  const std::string file = FDir.dir() + "p.ini";
  {
    TDIniFile ini(file);
    RWStatistics(ini, false);
    RWStatistics(ini, true);
  }
  TDIniFile ini(file);
  EXPECT_EQ(ini.ReadNum("Statistics", "RunCount", 0u), 1u);
  EXPECT_TRUE(ini.ValueExists("Statistics", "RunTime"));
  EXPECT_TRUE(ini.ValueExists("Statistics", "WriteBytes"));
}

}  // namespace
}  // namespace parlovex
