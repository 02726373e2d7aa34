/*
 * Turns the compiled key/value version block into a fixed array of thirteen strings indexed by
 * TProjectInfoName, and normalizes the two version strings during construction. ProjectInfo builds
 * one instance for the running executable on its first call, applies the defaults, and returns
 * references into that instance, which stay valid for the life of the process. The order of kKeys
 * must match the enum order, because an enum value is used directly as the index into both kKeys
 * and the value array.
 */
#include "framework/core/uProjectInfo.h"

#include <memory>
#include <mutex>
#include <vector>

#include "ProjectVersionBlock.h"
#include "framework/platform/uSystem.h"

namespace parlovex {

namespace {

constexpr std::array<std::string_view, kProjectInfoNameCount> kKeys = {"FileVersion",
                                                                       "FileDescription",
                                                                       "LegalCopyright",
                                                                       "CompanyName",
                                                                       "InternalName",
                                                                       "LegalTrademarks",
                                                                       "OriginalFilename",
                                                                       "ProductName",
                                                                       "ProductVersion",
                                                                       "Author",
                                                                       "EMail",
                                                                       "Release",
                                                                       "Web"};

std::string ReplaceCommaBlank(std::string text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',' && i + 1 < text.size() && text[i + 1] == ' ') {
      result += '.';
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

// Takes the text after the last "/" and cuts it at its last ".". A name without "." stays whole,
// because substr with npos keeps everything: "/opt/app.bin" gives "app", "app" gives "app", and
// ".cfg" gives "".
std::string BaseNameWithoutExt(std::string_view fileName) {
  const std::size_t slash = fileName.rfind('/');
  const std::string_view name =
      slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  // The name holds no "/" any more, so the extension starts at its last ".".
  return std::string(name.substr(0, name.rfind('.')));
}

}  // namespace

std::string_view ProjectInfoKey(TProjectInfoName name) {
  const auto index = static_cast<std::size_t>(name);
  // An enum value outside the table gives an empty view instead of a read past the array.
  return index < kKeys.size() ? kKeys[index] : std::string_view();
}

std::span<const TVersionEntry> CompiledVersionBlock() {
  // The vector is built once, under the rules for static initialization, and lives until the
  // program ends, so the returned span never dangles.
  static const std::vector<TVersionEntry> block = [] {
    std::vector<TVersionEntry> entries;
    for (const auto& entry : generated::kVersionBlock)
      entries.push_back(TVersionEntry{entry[0], entry[1]});
    return entries;
  }();
  return block;
}

namespace {

// A relative application file name names a file in the program's folder.
std::string BesideProgram(std::string_view name) {
  const std::string exe = ExecutableFileName();
  const std::size_t slash = exe.rfind('/');
  // When the executable name holds no "/", the current folder stands in for the program's folder.
  const std::string folder =
      slash == std::string::npos ? CurrentFolder() + "/" : exe.substr(0, slash + 1);
  return folder + std::string(name);
}

}  // namespace

TProjectInfo::TProjectInfo(std::string_view applicationFileName)
    : TProjectInfo(applicationFileName, CompiledVersionBlock()) {}

TProjectInfo::TProjectInfo(std::string_view applicationFileName,
                           std::span<const TVersionEntry> block)
    : FApplicationFileName(applicationFileName.empty() || applicationFileName.front() == '/'
                               ? std::string(applicationFileName)
                               : BesideProgram(applicationFileName)) {
  // Every entry is compared with all keys, so a later duplicate overwrites an earlier value and an
  // unknown key is ignored.
  for (const TVersionEntry& entry : block) {
    for (std::size_t i = 0; i < kKeys.size(); ++i)
      if (entry.Key == kKeys[i]) FProjectInfoNames[i] = std::string(entry.Value);
  }
  std::string& fileVersion = FProjectInfoNames[static_cast<std::size_t>(piFileVersion)];
  std::string& productVersion = FProjectInfoNames[static_cast<std::size_t>(piProductVersion)];
  fileVersion = ReplaceCommaBlank(std::move(fileVersion));
  productVersion = ReplaceCommaBlank(std::move(productVersion));
  // A FileVersion without a dot is appended to a dotted ProductVersion: FileVersion "42" with
  // ProductVersion "1.2" becomes "1.2.42".
  if (fileVersion.find('.') == std::string::npos && productVersion.find('.') != std::string::npos)
    fileVersion = productVersion + "." + fileVersion;
}

const std::string& TProjectInfo::GetProjectInfo(TProjectInfoName name) const {
  static const std::string empty;
  const auto index = static_cast<std::size_t>(name);
  return index < FProjectInfoNames.size() ? FProjectInfoNames[index] : empty;
}

void TProjectInfo::ApplyDefaults() {
  std::string& company = FProjectInfoNames[static_cast<std::size_t>(piCompanyName)];
  // Only empty fields are filled, so values from the version block take priority over these
  // defaults.
  if (company.empty()) company = "Tarvok";
  std::string& internalName = FProjectInfoNames[static_cast<std::size_t>(piInternalName)];
  if (internalName.empty()) internalName = BaseNameWithoutExt(FApplicationFileName);
}

const std::string& ProjectInfo(TProjectInfoName name) {
  static const TProjectInfo info = [] {
    // The instance is built on the first call; later calls reuse it.
    TProjectInfo result(ExecutableFileName());
    result.ApplyDefaults();
    return result;
  }();
  return info.GetProjectInfo(name);
}

}  // namespace parlovex
