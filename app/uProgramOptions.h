// The program's own options: the code page of ANSI text and the encoding of QIP files written,
// kept in the section "Options" and edited in the options dialog.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "framework/core/uCharset.h"
#include "framework/settings/uDIniFile.h"
#include "framework/settings/uOptions.h"
#include "history/models/uUser.h"
#include "history/runs/uRunJournal.h"

class QWidget;

namespace parlovex {

// The rows of the "Program Options" dialog, in this order.
enum class TProgramOption : std::uint8_t { poAnsiCharset, poQIPEncoding };
inline constexpr std::size_t kProgramOptionCount = 2;

// The option table: "AnsiCharset" (the code page names, windows-1250 first) and "QIPEncoding"
// ("ansi", "utf-8", "auto"; auto is the default), both drop-down lists stored by their texts.
std::span<const TOption> ProgramOptionTable();

struct TProgramSettings {
  TCharset Charset = kDefaultCharset;
  TQIPEncoding QIPEncoding = TQIPEncoding::Auto;
  // Runs the journal of a target keeps for undo ("Options"/"KeepRuns", read only: set by hand).
  std::uint32_t KeepRuns = kDefaultKeepRuns;
  bool operator==(const TProgramSettings&) const = default;
};

// Reads or writes "Options"/"AnsiCharset" and "Options"/"QIPEncoding" with the names the command
// line takes. Reading accepts those names in any letter case and their short forms (CP1251,
// utf8); a missing or unknown name gives the default.
void RWProgramSettings(TDIniFile& ini, TProgramSettings& settings, bool save);

// The settings as dialog values and back.
std::array<TParam, kProgramOptionCount> ProgramOptionValues(const TProgramSettings& settings);
TProgramSettings ProgramSettingsFromValues(std::span<const TParam> values);

// Shows "Program Options" for the settings; values applied (OK, or Apply before Cancel) are
// stored into settings. True when OK closed it.
bool ShowProgramOptions(TProgramSettings& settings, QWidget* parent);

}  // namespace parlovex
