// The program's own options (the code page of ANSI text and the encoding of QIP files written,
// edited in the options dialog) and the window's paths: the settings of the section "Options".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/uCharset.h"
#include "framework/settings/uDIniFile.h"
#include "framework/settings/uSetting.h"
#include "framework/settings/uSettingRow.h"
#include "history/models/uUser.h"
#include "history/runs/uRunJournal.h"

class QWidget;

namespace parlovex {

struct TProgramSettings {
  TCharset Charset = kDefaultCharset;
  TQIPEncoding QIPEncoding = TQIPEncoding::Auto;
  // Runs the journal of a target keeps for undo ("Options"/"KeepRuns", read only: set by hand).
  std::uint32_t KeepRuns = kDefaultKeepRuns;
  bool operator==(const TProgramSettings&) const = default;
};

// "Options"/"AnsiCharset" and "Options"/"QIPEncoding", stored with the names the command line
// takes. Reading accepts those names in any letter case and their short forms (CP1251, utf8); a
// missing or unknown name gives the default.
extern const TSetting<TCharset> kAnsiCharsetSetting;
extern const TSetting<TQIPEncoding> kQIPEncodingSetting;
// "Options"/"KeepRuns": a whole number 1..kMaxKeepRuns, else the default; never written.
extern const TSetting<std::uint32_t> kKeepRunsSetting;

// The rows of the "Program Options" dialog bound to settings: "AnsiCharset" (the code page names,
// windows-1250 first) and "QIPEncoding" ("ansi", "utf-8", "auto"; auto is the default), both
// drop-down lists. An option of the dialog is declared here and nowhere else.
std::vector<TSettingRow> ProgramOptionRows(TProgramSettings& settings);

// Reads or writes the program settings (KeepRuns is only read).
void RWProgramSettings(TDIniFile& ini, TProgramSettings& settings, bool save);

// The window's paths in "Options", in the order a save writes them.
enum class TPathSetting : std::uint8_t {
  psDBFSource,
  psXMLSource,
  psTargetDir,
  psSourceDirTXT,
  psTargetDirTXT,
  psContactList,
  psUserName
};
inline constexpr std::size_t kPathSettingCount = 7;
// The defaults of the paths, built from this system's folders and user when the window starts;
// XMLSource and ContactList default to empty.
struct TPathDefaults {
  std::string DBFSource, TargetDir, SourceDirTXT, TargetDirTXT, UserName;
};
// The path settings with these defaults, indexed by TPathSetting: the keys are the names of
// TPathSetting without "ps".
std::array<TSetting<std::string>, kPathSettingCount> PathSettings(const TPathDefaults& defaults);

// Shows "Program Options" for the settings; values applied (OK, or Apply before Cancel) are
// stored into settings and, when ini is given, into it at once. True when OK closed it.
bool ShowProgramOptions(TProgramSettings& settings, TDIniFile* ini, QWidget* parent);

}  // namespace parlovex
