// The program's identity from the version block compiled into it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace parlovex {

enum TProjectInfoName : std::uint8_t {
  piFileVersion,
  piFileDescription,
  piLegalCopyright,
  piCompanyName,
  piInternalName,
  piLegalTrademarks,
  piOriginalFilename,
  piProductName,
  piProductVersion,
  piAuthor,
  piEMail,
  piRelease,
  piWeb
};
inline constexpr int kProjectInfoNameCount = 13;

// The key of an item: its name without "pi" ("FileVersion", ..., "Web").
std::string_view ProjectInfoKey(TProjectInfoName name);

// One key/value string of a version block.
struct TVersionEntry {
  std::string_view Key;
  std::string_view Value;
};

// The version block compiled into this program.
std::span<const TVersionEntry> CompiledVersionBlock();

class TProjectInfo {
 public:
  // Reads the running program's compiled version block for that program file.
  explicit TProjectInfo(std::string_view applicationFileName);
  // Reads the given block (empty: a program file without version information). Keys are
  // matched exactly; a later entry with the same key replaces an earlier one. Then ", " becomes
  // "." in both versions, and a FileVersion without "." is completed by a dotted ProductVersion.
  TProjectInfo(std::string_view applicationFileName, std::span<const TVersionEntry> block);

  const std::string& GetProjectInfo(TProjectInfoName name) const;
  const std::string& ApplicationFileName() const { return FApplicationFileName; }

  // The defaults of the global object: an empty CompanyName becomes "Tarvok", an empty
  // InternalName the program file's name without folder and extension.
  void ApplyDefaults();

 private:
  std::array<std::string, kProjectInfoNameCount> FProjectInfoNames;
  std::string FApplicationFileName;
};

// The running program's item, from the one global TProjectInfo (created on first use, with the
// defaults applied).
const std::string& ProjectInfo(TProjectInfoName name);

}  // namespace parlovex
