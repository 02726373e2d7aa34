// The settings file, written by hand or by another program: read as the program reads it, each
// key read through every typed reader and the option tables, saved and read again.
// - The saved file reads as the same sections and keys, and so does its text form.
// - A value read, written back and read again is the same value (numbers, truth values, dates,
//   times, points, enumerations, escaped multi-line texts, lists, option values).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "framework/core/uEscape.h"
#include "framework/core/uParserMsg.h"
#include "framework/settings/uDIniFile.h"
#include "framework/settings/uGlobalOptions.h"
#include "framework/settings/uOptions.h"

namespace {

using namespace parlovex;

// Keys of one section read per input: enough for every reader, bounded for speed.
constexpr std::size_t kMaxKeys = 24;

std::string Where(const std::string& section, const std::string& key, std::string_view what) {
  return "[" + section + "] " + key + ": " + std::string(what);
}

// Reads with read, writes that value with write and reads again: both readings agree. The key
// gets its text back afterwards, so that the next reader sees the file's own text.
template <class T, class Read, class Write, class Same>
void RoundTrip(TDIniFile& ini, const std::string& section, const std::string& key,
               std::string_view what, Read read, Write write, Same same) {
  const std::string text = ini.ReadString(section, key, "");
  const T first = read();
  write(first);
  const T second = read();
  if (!same(first, second)) {
    fuzz::Fail(Where(section, key, what) + " changed on the way back",
               text + " -> " + ini.ReadString(section, key, ""));
  }
  ini.WriteString(section, key, text);
}

template <class T>
bool Equal(const T& a, const T& b) {
  return a == b;
}

// The same day and millisecond: a reading of a time beyond a day ("37:00") is a sum that the
// written form holds only to the millisecond.
bool SameMoment(TDateTime a, TDateTime b) {
  const auto split = [](TDateTime value) {
    const double whole = std::trunc(value);
    std::array<std::int64_t, 2> dayAndMs{static_cast<std::int64_t>(whole),
                                         std::llround(std::fabs(value - whole) * 86'400'000.0)};
    if (dayAndMs[1] >= 86'400'000) {
      dayAndMs[1] -= 86'400'000;
      ++dayAndMs[0];
    }
    return dayAndMs;
  };
  return split(a) == split(b);
}

bool SameFloat(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

void TypedReaders(TDIniFile& ini, const std::string& s, const std::string& k) {
  RoundTrip<bool>(
      ini, s, k, "truth value", [&] { return ini.ReadBool(s, k, false); },
      [&](bool v) { ini.WriteBool(s, k, v); }, Equal<bool>);
  RoundTrip<std::int32_t>(
      ini, s, k, "32-bit number", [&] { return ini.ReadNum(s, k, std::int32_t{7}); },
      [&](std::int32_t v) { ini.WriteNum(s, k, v); }, Equal<std::int32_t>);
  RoundTrip<std::int64_t>(
      ini, s, k, "64-bit number", [&] { return ini.ReadNum(s, k, std::int64_t{-7}); },
      [&](std::int64_t v) { ini.WriteNum(s, k, v); }, Equal<std::int64_t>);
  RoundTrip<std::uint64_t>(
      ini, s, k, "unsigned number", [&] { return ini.ReadNum(s, k, std::uint64_t{7}); },
      [&](std::uint64_t v) { ini.WriteNum(s, k, v); }, Equal<std::uint64_t>);
  RoundTrip<std::uint8_t>(
      ini, s, k, "byte", [&] { return ini.ReadNum(s, k, std::uint8_t{7}); },
      [&](std::uint8_t v) { ini.WriteNum(s, k, v); }, Equal<std::uint8_t>);
  // A malformed real raises EConvertError; a real that reads writes back as one that reads.
  const std::string text = ini.ReadString(s, k, "");
  try {
    RoundTrip<double>(
        ini, s, k, "real", [&] { return ini.ReadNum(s, k, 0.5); },
        [&](double v) { ini.WriteNum(s, k, v); }, SameFloat);
  } catch (const EConvertError& e) {
    fuzz::CheckUtf8("conversion error", e.what());
    if (ini.ReadString(s, k, "") != text) fuzz::Fail("a real that read does not read back", text);
  }
  RoundTrip<TDateTime>(
      ini, s, k, "date", [&] { return ini.ReadDate(s, k, 1); },
      [&](TDateTime v) { ini.WriteDate(s, k, v); }, Equal<TDateTime>);
  // 0 is written as an empty value, which reads as the default.
  RoundTrip<TDateTime>(
      ini, s, k, "date and time", [&] { return ini.ReadDateTime(s, k, 1); },
      [&](TDateTime v) { ini.WriteDateTime(s, k, v); },
      [](TDateTime a, TDateTime b) { return SameMoment(a, b) || (a == 0 && b == 1); });
  // A time of more than a day is a duration, which the time of day cannot hold.
  RoundTrip<TDateTime>(
      ini, s, k, "time of day", [&] { return ini.ReadTime(s, k, 0.25); },
      [&](TDateTime v) { ini.WriteTime(s, k, v); },
      [](TDateTime a, TDateTime b) { return a >= 1 || a == b; });
  RoundTrip<TPoint>(
      ini, s, k, "point",
      [&] {
        TPoint p{3, 4};
        ini.RWPoint(s, k, p, false);
        return p;
      },
      [&](TPoint p) { ini.RWPoint(s, k, p, true); }, Equal<TPoint>);
  static constexpr std::array<std::string_view, 3> kStates = {"wsNormal", "wsMinimized",
                                                              "wsMaximized"};
  RoundTrip<int>(
      ini, s, k, "enumeration",
      [&] {
        int ordinal = 1;
        ini.RWEnumOrdinal(s, k, kStates, ordinal, false);
        return ordinal;
      },
      [&](int ordinal) { ini.RWEnumOrdinal(s, k, kStates, ordinal, true); }, Equal<int>);
  RoundTrip<std::string>(
      ini, s, k, "multi-line text",
      [&] {
        std::string value;
        ini.RWMultilineString(s, k, value, false);
        return value;
      },
      [&](std::string value) { ini.RWMultilineString(s, k, value, true); }, Equal<std::string>);
}

template <class Items>
auto FindFirst(const Items& items, const std::string& name) {
  return std::find_if(items.begin(), items.end(),
                      [&name](const auto& item) { return item.Name == name; });
}

// One option of every style, named after its style.
std::vector<TOption> OptionTable() {
  std::vector<TOption> table = {
      {"Check", vsCheck, 0, 1, 0, 1, ""},
      {"Spin", vsSpin, 0, 14, -5, 365, ""},
      {"Float", vsFloat, 0, 2, 0, 0, ""},
      {"Combo", vsCombo, 0, 3, 2, 4, "one\ttwo\tthree"},
      {"Button", vsButton, 0, 0, 0, 0, ""},
      {"String", vsString, 0, 0, 0, 0, "text"},
      {"Filename", vsFilename, 0, 0, 0, 0, "/a/b.txt"},
      {"Directory", vsDirectory, 0, 0, 0, 0, "/a/"},
      {"Strings", vsStrings, 0, 0, 0, 0, "a\nb"},
      {"Time", vsTime, 0, 60000, 0, 86399999, ""},
      {"Color", vsColor, 0, clBtnFace, INT32_MIN, INT32_MAX, ""},
  };
  return table;
}

// Reads the values; a real that does not read keeps its default.
std::vector<TParam> ReadOptions(const std::vector<TOption>& table, TDIniFile& ini) {
  std::vector<TParam> values(table.size());
  try {
    RWOptionValues(table, values, false, "Options", ini);
  } catch (const EConvertError&) {
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietRun();
  const std::string path = fuzz::WriteScratchFile(
      "settings.ini", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string savedPath = fuzz::ScratchPath("saved.ini");
  fuzz::RemoveScratchFile("saved.ini");

  TDIniFile ini(path);
  const TIniSections sections = ini.Sections();
  for (const TIniSection& section : sections) {
    fuzz::CheckUtf8("section name", section.Name);
    for (const TStringPair& key : section.Keys) {
      fuzz::CheckUtf8("key name", key.Name);
      fuzz::CheckUtf8("value", key.Value);
    }
  }
  const std::string text = BuildIniText(sections);
  if (ParseIniText(text) != sections) fuzz::Fail("the settings text reads differently", text);

  // Saved under another name and read from there: the same sections.
  if (!ini.SaveIniFile(savedPath)) fuzz::Fail("the settings could not be saved");
  {
    TDIniFile saved(savedPath);
    if (saved.Sections() != sections) fuzz::Fail("the saved file reads differently", text);
  }

  // Every typed reader on the keys of the file; the keys keep their text. A section or key
  // whose name came earlier already is hidden behind the first one: the readers see that one.
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const TIniSection& section = sections[i];
    if (&*FindFirst(sections, section.Name) != &section) continue;
    std::size_t count = 0;
    for (const TStringPair& key : section.Keys) {
      if (&*FindFirst(section.Keys, key.Name) != &key) continue;
      if (++count > kMaxKeys) break;
      TypedReaders(ini, section.Name, key.Name);
    }
  }
  if (ini.Sections() != sections) fuzz::Fail("reading the keys changed them", text);

  // Lists, option tables and the global options: read, write, read.
  for (const std::string_view section : {"Files", "Lines"}) {
    std::vector<std::string> first;
    ini.RWFileNames(section, "File", first, false);
    ini.RWFileNames(section, "File", first, true);
    std::vector<std::string> second;
    ini.RWFileNames(section, "File", second, false);
    if (first != second) fuzz::Fail("a list of file names changed on the way back");
    first.clear();
    ini.RWStrings(section, first, false);
    ini.RWStrings(section, first, true);
    second.clear();
    ini.RWStrings(section, second, false);
    if (first != second) fuzz::Fail("a list of lines changed on the way back");
  }
  const std::vector<TOption> table = OptionTable();
  const std::vector<TParam> values = ReadOptions(table, ini);
  std::vector<TParam> toWrite = values;
  RWOptionValues(table, toWrite, true, "Options", ini);
  if (ReadOptions(table, ini) != values) fuzz::Fail("an option value changed on the way back");

  TGlobalOptions global;
  global.RWCommon(ini, false);
  global.RWCommon(ini, true);
  TGlobalOptions globalAgain;
  globalAgain.RWCommon(ini, false);
  for (std::size_t i = 0; i < kGlobalOptionCount; ++i) {
    const auto option = static_cast<TGlobalOption>(i);
    if (global.Number(option) != globalAgain.Number(option))
      fuzz::Fail("a global option changed on the way back", global.Rows()[i].Option.Name);
  }
  if (!(global.LastUpdate == globalAgain.LastUpdate))
    fuzz::Fail("LastUpdate changed on the way back");

  // What was written in memory reaches the file and reads back.
  const TIniSections written = ini.Sections();
  if (!ini.SaveIniFile(savedPath)) fuzz::Fail("the settings could not be saved again");
  TDIniFile saved(savedPath);
  if (saved.Sections() != written) fuzz::Fail("the saved changes read differently");
  return 0;
}
