// The settings file: sections of key=value lines held in memory, loaded on first access, saved
// as UTF-8 through the protected whole-file write, and read and written by registered
// procedures of the units that own the settings.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/core/uTypes.h"
#include "framework/settings/uRWFile.h"
#include "framework/settings/uWatch.h"

namespace parlovex {

struct TStringPair {
  std::string Name;
  std::string Value;
  bool operator==(const TStringPair&) const = default;
};
using TKeys = std::vector<TStringPair>;

struct TIniSection {
  std::string Name;
  TKeys Keys;
  bool operator==(const TIniSection&) const = default;
};
using PIniSection = TIniSection*;
using TIniSections = std::vector<TIniSection>;

// A read (save false) or write (save true) procedure of a unit's settings.
using TRWOptions = std::function<void(bool save)>;
// Identifies a registered procedure; 0 is no registration.
using TRWHandle = std::uint32_t;

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

// What the settings file needs to know of an enumeration: its type name ("TWindowState"; the
// key is the name without the leading "T") and its identifiers in ordinal order.
struct TEnumType {
  std::string_view Name;
  std::span<const std::string_view> Identifiers;
};

// The text of a file written by hand or by another program: a byte-order mark decides (UTF-8,
// UTF-16 of either byte order); without one, valid UTF-8 is taken as it is and anything else as
// ANSI. False when the file could not be read (reported by the file layer).
bool ReadUserTextFile(std::string_view fileName, std::string& text);

// ---- Text forms ----------------------------------------------------------------------------

// The sections of a settings text: lines end at CR, LF or CR LF, empty lines are skipped, a line
// beginning with "[" starts a section (its name is the rest without a final "]"), any other line
// of a section is split at its first "="; lines before the first section are ignored.
TIniSections ParseIniText(std::string_view text);
// CR LF, then each section as "[name]" CR LF and its "name=value" CR LF lines, the sections
// separated by one empty line.
std::string BuildIniText(std::span<const TIniSection> sections);
// The settings held in memory (current) combined with a newer file (disk): memory wins for every
// key it holds; sections and keys that only the file has are kept unless memory deleted them
// since it was loaded (base).
TIniSections MergeIniSections(const TIniSections& base, const TIniSections& current,
                              const TIniSections& disk);

// Lenient whole numbers: every "," removed, blanks and tabs skipped, any run of "+" and "-" (each
// "-" flips the sign), then decimal digits up to the first other character; no digits give 0.
// Values beyond the 64-bit range saturate.
std::int64_t IniTextToInt64(std::string_view text);
// A floating-point value in plain decimal form with "." and no exponent, with the fewest digits
// that read back as the same value of that type (0.1 -> "0.1", 2.5 -> "2.5", 3 -> "3").
std::string IniFloatToText(long double value);
std::string IniFloatToText(double value);
std::string IniFloatToText(float value);

// Key of a window-free enumeration: the type name without a leading "T".
std::string EnumKeyName(std::string_view typeName);

// ---- The settings object -------------------------------------------------------------------

class TDIniFile : public TRWFile {
 public:
  // Nothing is read until the first access.
  explicit TDIniFile(std::string_view fileName);
  // Saves when anything changed since the last save.
  ~TDIniFile() override;

  // With save false: forgets everything in memory (the next access reads the file anew) and
  // calls every registered procedure to read; with save true: calls every procedure to write,
  // then saves the file.
  void RW(bool save) override;

  bool FileSaved() const { return FFileSaved; }
  bool InMemory() const { return FInMemory; }
  int SectionCount();
  const TIniSections& Sections();

  // Reads the file (a non-empty name replaces the file name). A missing file is an empty model;
  // a file that cannot be read leaves the model not loaded (reads then give their defaults
  // until the next save or reload tries again). A first load keeps values written meanwhile;
  // a load into a model already in memory appends the file's sections.
  bool LoadFromFile(std::string_view fileName = {});
  // Releases all sections: an empty model that is written by the next save.
  void FreeData();
  // Writes the model (a non-empty name replaces the file name) unless the file holds it already.
  // When another program changed the file since it was loaded, the file's own sections and keys
  // are kept (MergeIniSections). A file that exists but cannot be read is never replaced.
  // False when nothing was written.
  bool SaveIniFile(std::string_view fileName = {});
  // The text that a save writes now.
  std::string IniText();

  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def);
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);

  bool ReadBool(std::string_view section, std::string_view ident, bool def);
  void WriteBool(std::string_view section, std::string_view ident, bool value);

  template <std::integral T>
  requires(!std::same_as<T, bool>) T
      ReadNum(std::string_view section, std::string_view ident, T def) {
    const std::string* text = FindValue(section, ident);
    if (text == nullptr || text->empty()) return def;
    const std::int64_t value = IniTextToInt64(*text);
    if constexpr (std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t)) {
      return static_cast<T>(
          std::clamp<std::int64_t>(value, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                                   static_cast<std::int64_t>(std::numeric_limits<T>::max())));
    } else {
      return value < 0 ? T{0} : static_cast<T>(value);
    }
  }
  // A malformed value, or one beyond the type's range, raises EConvertError (an infinity would
  // be written back as a text that no reader takes).
  template <std::floating_point T>
  T ReadNum(std::string_view section, std::string_view ident, T def) {
    return static_cast<T>(ReadExtended(section, ident, static_cast<Extended>(def),
                                       static_cast<Extended>(std::numeric_limits<T>::max())));
  }
  template <std::integral T>
  requires(!std::same_as<T, bool>) void WriteNum(std::string_view section, std::string_view ident,
                                                 T value) {
    WriteString(section, ident, std::to_string(value));
  }
  template <std::floating_point T>
  void WriteNum(std::string_view section, std::string_view ident, T value) {
    WriteString(section, ident, IniFloatToText(value));
  }

  // "YYYY-MM-DD" ("" for 0). Missing key: def; an invalid date gives 0 and "Invalid date %1.".
  TDateTime ReadDate(std::string_view section, std::string_view ident, TDateTime def);
  void WriteDate(std::string_view section, std::string_view ident, TDateTime value);
  // "hh:mm:ss" with ".fff" when not whole seconds. Missing or empty: def.
  TDateTime ReadTime(std::string_view section, std::string_view ident, TDateTime def);
  void WriteTime(std::string_view section, std::string_view ident, TDateTime value);
  // Date and time ("" for 0). Missing key: 0; empty value: def.
  TDateTime ReadDateTime(std::string_view section, std::string_view ident, TDateTime def);
  void WriteDateTime(std::string_view section, std::string_view ident, TDateTime value);

  // Appends a section (no check for an existing one) and returns its index.
  int AddSection(std::string_view section);
  void EmptySection(std::string_view section);
  void DeleteSection(std::string_view section);
  void DeleteValue(std::string_view section, std::string_view ident);
  // Appends a key with an empty value to the section at that index; returns its index or -1.
  int AddValue(int sectionIndex, std::string_view ident);

  int GetSectionIndex(std::string_view section);
  // Valid until the next change of the section list.
  PIniSection GetSection(std::string_view section);
  std::string GetSectionName(int sectionIndex);
  int GetValueIndex(int sectionIndex, std::string_view ident);
  static int GetValueIndex(const TIniSection* section, std::string_view ident);
  std::string GetKeyValue(int sectionIndex, int valueIndex);
  bool SectionExists(std::string_view section);
  bool ValueExists(std::string_view section, std::string_view ident);
  // Replaces strings by "name=value" of every key of the section.
  void ReadSection(std::string_view section, std::vector<std::string>& strings);

  // Appends the procedure and calls it at once with false. An empty procedure is ignored (0).
  // Reading errors of a procedure (a malformed number) are reported and the other procedures go
  // on; the procedure keeps the values it had not read yet.
  TRWHandle RegisterRW(std::string_view name, TRWOptions procedure);
  // Calls the procedure with true (it stores its values), then removes it.
  void UnregisterRW(TRWHandle handle);
  std::size_t RegisteredCount() const { return FRWList.size(); }

  // ---- Read/write family: save writes value; otherwise value is read, its current value
  // being the default.
  void RWString(std::string_view section, std::string_view ident, std::string& value, bool save);
  void RWFileName(std::string_view section, std::string_view ident, std::string& value, bool save);
  // Escaped as in the log (\n, \r, \t, \\ ...).
  void RWMultilineString(std::string_view section, std::string_view ident, std::string& value,
                         bool save);
  // ident + "Count", then ident + "0", ident + "1", ...
  void RWFileNames(std::string_view section, std::string_view ident,
                   std::vector<std::string>& values, bool save);
  void RWBool(std::string_view section, std::string_view ident, bool& value, bool save);
  template <class T>
  requires(std::is_arithmetic_v<T> && !std::same_as<T, bool>) void RWNum(std::string_view section,
                                                                         std::string_view ident,
                                                                         T& value, bool save) {
    if (save) {
      WriteNum(section, ident, value);
    } else {
      value = ReadNum(section, ident, value);
    }
  }
  // Key: the type's name without "T"; value: the identifier. Reading an unknown identifier that
  // begins with a digit takes it as the ordinal; anything else leaves value unchanged.
  template <class E>
  requires(std::is_enum_v<E> || std::is_integral_v<E>) void RWEnum(std::string_view section,
                                                                   const TEnumType& type, E& value,
                                                                   bool save) {
    int ordinal = static_cast<int>(value);
    RWEnumOrdinal(section, EnumKeyName(type.Name), type.Identifiers, ordinal, save);
    if (!save) value = static_cast<E>(ordinal);
  }
  void RWEnumOrdinal(std::string_view section, std::string_view ident,
                     std::span<const std::string_view> identifiers, int& ordinal, bool save);
  // "X;Y".
  void RWPoint(std::string_view section, std::string_view ident, TPoint& value, bool save);
  void RWDate(std::string_view section, std::string_view ident, TDateTime& value, bool save);
  void RWTime(std::string_view section, std::string_view ident, TDateTime& value, bool save);
  void RWDateTime(std::string_view section, std::string_view ident, TDateTime& value, bool save);
  // Function forms: write saveVal and return it, or return the value read with defVal as
  // default.
  std::string RWStringF(std::string_view section, std::string_view ident, std::string_view saveVal,
                        std::string_view defVal, bool save);
  std::int32_t RWSGF(std::string_view section, std::string_view ident, std::int32_t saveVal,
                     std::int32_t defVal, bool save);
  bool RWBGF(std::string_view section, std::string_view ident, bool saveVal, bool defVal,
             bool save);
  Extended RWFGF(std::string_view section, std::string_view ident, Extended saveVal,
                 Extended defVal, bool save);
  // "LineCount", then "Line0", "Line1", ...; saving removes the stale lines of a longer list.
  // Reading appends to lines (the caller clears it first); the count is limited to the keys the
  // section holds.
  void RWStrings(std::string_view section, std::vector<std::string>& lines, bool save);

  // The value of a key, or nullptr; loads the file first.
  const std::string* FindValue(std::string_view section, std::string_view ident);

 private:
  struct TRWEntry {
    TRWHandle Handle;
    std::string Name;
    TRWOptions Procedure;
  };

  Extended ReadExtended(std::string_view section, std::string_view ident, Extended def,
                        Extended limit);
  void EnsureLoaded();
  bool Load(bool appendToLoaded);
  void CallProcedures(bool save);
  // How many keys the section holds (0 when it is missing).
  std::size_t KeyCount(std::string_view section);
  // Deletes ident + n, ident + (n + 1), ... while they exist.
  void DeleteNumberedKeys(std::string_view section, std::string_view ident, std::size_t from);

  bool FInMemory = false;
  bool FFileSaved = true;
  bool FLoadFailed = false;  // the last load could not read an existing file
  TIniSections FSections;
  TIniSections FBase;  // the sections as last read from or written to the file
  TWatchStamp FStamp;  // the file's last write time at that moment
  std::vector<TRWEntry> FRWList;
  TRWHandle FNextHandle = 1;
};

// The global settings object, created at start-up on MainIniFileName and freed at shutdown.
extern std::unique_ptr<TDIniFile> MainIni;

// Creates MainIni on the file (empty: MainIniFileName, the portable file beside the program when
// there is one, else the one in the user's configuration folder). Nothing is read yet.
void StartMainIni(std::string_view fileName = {});
// Frees MainIni, which saves it when anything changed.
void StopMainIni();

}  // namespace parlovex
