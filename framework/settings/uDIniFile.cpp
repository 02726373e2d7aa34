/*
 * Keeps settings as INI sections of name/value pairs in memory and keeps them in step with one
 * file. File text is decoded by its byte-order mark or by a UTF-8 check, parsed into sections, and
 * written back as UTF-8 with CRLF line ends. TDIniFile loads on first access and remembers the
 * sections last read or written (FBase) together with the file's stamp. On save it merges in
 * whatever another program added in the meantime. Registered procedures are called together by RW,
 * and each RW* method either loads or stores one value depending on its save flag.
 */
#include "framework/settings/uDIniFile.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <new>

#include "framework/core/uCharset.h"
#include "framework/core/uEscape.h"
#include "framework/core/uFile.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uInputFormat.h"
#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"
#include "framework/platform/uAscii.h"
#include "framework/platform/uFileSystem.h"

namespace parlovex {

// The process-wide settings object: null before StartMainIni and after StopMainIni.
std::unique_ptr<TDIniFile> MainIni;

// An empty name selects MainIniFileName(). A second call replaces the previous object, and that
// object saves itself on destruction if it has unsaved changes.
void StartMainIni(std::string_view fileName) {
  MainIni = std::make_unique<TDIniFile>(fileName.empty() ? MainIniFileName() : fileName);
}

void StopMainIni() {
  // Cleared before it is freed, so that nothing reaches it while it saves.
  std::unique_ptr<TDIniFile> ini = std::move(MainIni);
  // Destruction runs ~TDIniFile, which writes any unsaved changes.
  ini.reset();
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

}  // namespace

// Reads the whole file and converts it to UTF-8 text. A UTF-8 mark is stripped and UTF-16 in
// either byte order is converted; text without a mark is kept as it is when it is valid UTF-8 and
// otherwise goes through AnsiToUtf8. Returns false with text empty when the file cannot be opened
// or read; a failed allocation for the file's size is reported as ENOMEM.
bool ReadUserTextFile(std::string_view fileName, std::string& text) {
  text.clear();
  TFile file;
  if (!file.Open(fileName, fmReadOnly, kFileFlagSequentialScan | kFileFlagNoBom)) return false;
  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(file.FileSize()));
  } catch (const std::bad_alloc&) {
    file.Close(false, true);
    ReportIOError(fileName, ENOMEM);
    return false;
  }
  // An empty file skips the read and still succeeds, giving empty text.
  if (!bytes.empty() && !file.BlockRead(bytes.data(), bytes.size())) {
    file.Close(false, false);
    return false;
  }
  file.Close(false, false);
  const std::string_view view(bytes);
  if (view.starts_with(kUtf8Mark)) {
    text = UTF8ToText(view.substr(kUtf8Mark.size()));
  } else if (view.starts_with(kUtf16LEMark)) {
    text = Utf16LEToUtf8(view.substr(kUtf16LEMark.size()));
  } else if (view.starts_with(kUtf16BEMark)) {
    std::string swapped(view.substr(kUtf16BEMark.size()));
    // Big-endian pairs are swapped into little-endian order; a final odd byte stays where it is,
    // so with 5 bytes pairs 0-1 and 2-3 swap and byte 4 is kept.
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    text = Utf16LEToUtf8(swapped);
  } else if (IsValidUTF8(view)) {
    text = std::move(bytes);
  } else {
    text = AnsiToUtf8(view);
  }
  return true;
}

namespace {

// Linear search for the first section with exactly this name, case included; any later section of
// the same name is never reached.
TIniSection* FindSection(TIniSections& sections, std::string_view name) {
  for (TIniSection& section : sections) {
    if (section.Name == name) return &section;
  }
  return nullptr;
}

const TIniSection* FindSection(const TIniSections& sections, std::string_view name) {
  for (const TIniSection& section : sections) {
    if (section.Name == name) return &section;
  }
  return nullptr;
}

// Finds the first key with exactly this name, case included.
const TStringPair* FindKey(const TIniSection& section, std::string_view name) {
  for (const TStringPair& key : section.Keys) {
    if (key.Name == name) return &key;
  }
  return nullptr;
}

// NumberedKey("Line", 3) gives "Line3"; numbered keys count from 0.
std::string NumberedKey(std::string_view ident, std::size_t n) {
  std::string key(ident);
  key += std::to_string(n);
  return key;
}

template <class T>
std::string ShortestFixed(T value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Plain decimal form of a huge or tiny value takes a few thousand characters at most.
  std::string text(5000, '\0');
  const auto result =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // If the result does not fit the buffer, the text becomes empty.
  text.resize(result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - text.data()) : 0);
  // Zeros are trimmed only after a decimal point, so 100 stays "100" rather than losing its zeros.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // Negative zero prints as "-0" and is stored as "0".
  if (text == "-0") text = "0";
  return text;
}

}  // namespace

// ---- Text forms ----------------------------------------------------------------------------

TIniSections ParseIniText(std::string_view text) {
  // A line ends at CR, LF or CR LF, and empty lines are dropped. A line starting with "[" opens a
  // section; a missing closing bracket is tolerated. Any other line becomes a key split at its
  // first "=", and a line without "=" becomes a key with an empty value. Lines before the first
  // section are dropped, and nothing is trimmed: " a = b" keeps its spaces in both name and value.
  TIniSections sections;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    // CR followed by LF counts as one break. LF followed by CR counts as two, and the empty line
    // between them is skipped.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    if (line.empty()) continue;
    if (line.front() == '[') {
      std::string_view name = line.substr(1);
      if (name.ends_with(']')) name.remove_suffix(1);
      sections.push_back({std::string(name), {}});
    } else if (!sections.empty()) {
      const std::size_t equals = line.find('=');
      if (equals == std::string_view::npos) {
        sections.back().Keys.push_back({std::string(line), {}});
      } else {
        sections.back().Keys.push_back(
            {std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))});
      }
    }
  }
  return sections;
}

std::string BuildIniText(std::span<const TIniSection> sections) {
  // An upper bound on the size: 2 for the leading CRLF; 6 per section for the brackets, its CRLF
  // and the CRLF before it; 3 per key for "=" and CRLF.
  std::size_t size = 2;
  for (const TIniSection& section : sections) {
    size += section.Name.size() + 6;
    for (const TStringPair& key : section.Keys) size += key.Name.size() + key.Value.size() + 3;
  }
  std::string text;
  text.reserve(size);
  // The text opens with an empty line and sections are separated by one; ParseIniText skips both
  // when reading. Names and values are written as they are, without escaping.
  text += "\r\n";
  bool first = true;
  for (const TIniSection& section : sections) {
    if (!first) text += "\r\n";
    first = false;
    text += '[';
    text += section.Name;
    text += "]\r\n";
    for (const TStringPair& key : section.Keys) {
      text += key.Name;
      text += '=';
      text += key.Value;
      text += "\r\n";
    }
  }
  return text;
}

// A three-way merge. It starts from memory (current) and adds what the file (disk) holds beyond
// base, the state last read or written. A disk section that is in neither memory nor base is
// appended whole. A key of a shared section is added only when neither memory nor base has it. So
// memory wins every conflict, and whatever memory deleted since base stays deleted. Example: base
// [A] x, memory [A] x y, disk [A] x z gives [A] x y z.
TIniSections MergeIniSections(const TIniSections& base, const TIniSections& current,
                              const TIniSections& disk) {
  TIniSections result = current;
  for (const TIniSection& diskSection : disk) {
    const TIniSection* baseSection = FindSection(base, diskSection.Name);
    TIniSection* target = FindSection(result, diskSection.Name);
    if (target == nullptr) {
      // New in the file, unless memory deleted it since it was loaded.
      if (baseSection == nullptr) result.push_back(diskSection);
      continue;
    }
    for (const TStringPair& key : diskSection.Keys) {
      if (FindKey(*target, key.Name) != nullptr) continue;
      if (baseSection != nullptr && FindKey(*baseSection, key.Name) != nullptr) continue;
      target->Keys.push_back(key);
    }
  }
  return result;
}

// A lenient integer reader. Commas anywhere are skipped, so "1,000" gives 1000. Leading spaces,
// tabs and any run of signs are accepted, each "-" flipping the sign. Reading stops at the first
// other character, and no digits at all gives 0. Values outside the int64 range saturate, so
// "99999999999999999999" gives INT64_MAX.
std::int64_t IniTextToInt64(std::string_view text) {
  std::size_t i = 0;
  const auto next = [&]() -> char {
    while (i < text.size() && text[i] == ',') ++i;
    return i < text.size() ? text[i] : '\0';
  };
  while (next() == ' ' || next() == '\t') ++i;
  bool negative = false;
  for (char c = next(); c == '+' || c == '-'; c = next()) {
    if (c == '-') negative = !negative;
    ++i;
  }
  std::uint64_t value = 0;
  constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(INT64_MAX) + 1;
  for (char c = next(); c >= '0' && c <= '9'; c = next()) {
    // The test caps value at kLimit = 2^63, one above INT64_MAX, without overflow;
    // "-9223372036854775808" therefore reaches INT64_MIN exactly.
    value = value > (kLimit - static_cast<std::uint64_t>(c - '0')) / 10
                ? kLimit
                : value * 10 + static_cast<std::uint64_t>(c - '0');
    ++i;
  }
  if (negative) return value >= kLimit ? INT64_MIN : -static_cast<std::int64_t>(value);
  return value >= kLimit ? INT64_MAX : static_cast<std::int64_t>(value);
}

std::string IniFloatToText(long double value) {
  return ShortestFixed(value);
}
std::string IniFloatToText(double value) {
  return ShortestFixed(value);
}
std::string IniFloatToText(float value) {
  return ShortestFixed(value);
}

// Drops one leading "T": "TColor" gives "Color", and any other name is returned unchanged.
std::string EnumKeyName(std::string_view typeName) {
  if (typeName.starts_with('T')) typeName.remove_prefix(1);
  return std::string(typeName);
}

// ---- The settings object -------------------------------------------------------------------

TDIniFile::TDIniFile(std::string_view fileName) {
  FFileName = fileName;
}

// An exception from the final save is logged and does not leave the destructor.
TDIniFile::~TDIniFile() {
  if (!FFileSaved) {
    try {
      SaveIniFile();
    } catch (const std::exception& e) {
      LogException(e);
    }
  }
}

// Loading first forgets everything in memory and marks it saved, so the procedures' reads reload
// the file on demand. Saving lets every procedure write its values and then writes the file once.
void TDIniFile::RW(bool save) {
  if (!save) {
    FSections.clear();
    FBase.clear();
    FStamp = {};
    FInMemory = false;
    FLoadFailed = false;
    FFileSaved = true;
  }
  CallProcedures(save);
  if (save) SaveIniFile();
}

int TDIniFile::SectionCount() {
  EnsureLoaded();
  return static_cast<int>(FSections.size());
}

const TIniSections& TDIniFile::Sections() {
  EnsureLoaded();
  return FSections;
}

// A failed load is not retried on each access; only LoadFromFile, SaveIniFile or a loading RW
// tries again.
void TDIniFile::EnsureLoaded() {
  if (!FInMemory && !FLoadFailed) Load(false);
}

// An empty name keeps the current file. If sections are already in memory, the file's sections are
// appended to them rather than replacing them.
bool TDIniFile::LoadFromFile(std::string_view fileName) {
  if (!fileName.empty()) FFileName = fileName;
  return Load(FInMemory);
}

bool TDIniFile::Load(bool appendToLoaded) {
  const std::string path = ResolvePath(FFileName);
  const TFileStatus status = FileStatus(path);
  // Values written while the file could not be read wait in memory for the next load.
  const bool pending = !FInMemory && !FSections.empty();
  // A missing file, or a missing folder on its path, is not an error: memory then counts as
  // loaded. It counts as saved only when nothing was waiting and nothing was appended.
  if (status.Kind == fkNone && (status.Error == ENOENT || status.Error == ENOTDIR)) {
    if (!appendToLoaded) {
      FBase.clear();
      FStamp = {};
    }
    FInMemory = true;
    FLoadFailed = false;
    FFileSaved = !pending && !appendToLoaded;
    return true;
  }
  // The stamp is taken before the read. A write that lands between the two then shows up as a
  // changed stamp at save time and is merged again instead of being missed.
  const TWatchStamp stamp = WatchStampOf(path);
  std::string text;
  if (!ReadUserTextFile(FFileName, text)) {
    FLoadFailed = true;
    return false;
  }
  TIniSections disk = ParseIniText(text);
  if (appendToLoaded) {
    // Appended sections stay out of FBase, so they count as changes and the object becomes
    // unsaved.
    FSections.insert(FSections.end(), disk.begin(), disk.end());
    FFileSaved = false;
  } else {
    // Values that were written while the file could not be read win over the file's own. Merging
    // against an empty base keeps every key in memory and adds the file's other sections and keys.
    FSections = pending ? MergeIniSections({}, FSections, disk) : disk;
    FBase = std::move(disk);
    FStamp = stamp;
    FFileSaved = !pending;
  }
  FInMemory = true;
  FLoadFailed = false;
  return true;
}

// Empties memory but marks it loaded and unsaved, so the next save writes an empty file instead of
// reading the old one.
void TDIniFile::FreeData() {
  FSections.clear();
  FInMemory = true;
  FLoadFailed = false;
  FFileSaved = false;
}

// An object that has not loaded yet loads before it writes, so the file's other values survive a
// write-only use. A file changed since the last read or write is merged against FBase first.
// Saving under a different name skips that merge and makes the new name the file for later loads
// and saves.
bool TDIniFile::SaveIniFile(std::string_view fileName) {
  if (!FInMemory) {
    // Clearing the flag gives a load that failed earlier another try here.
    FLoadFailed = false;
    if (!Load(false)) {
      MainLogAdd("Settings not saved: " + FFileName + " could not be read", mlWarning);
      FFileSaved = false;
      return false;
    }
  }
  const bool otherFile = !fileName.empty() && fileName != FFileName;
  if (otherFile) FFileName = fileName;
  const std::string path = ResolvePath(FFileName);
  const TWatchStamp onDisk = WatchStampOf(path);
  if (!otherFile && onDisk.Exists && onDisk != FStamp) {
    // Another program wrote the file since it was read: keep what it added.
    std::string text;
    if (!ReadUserTextFile(FFileName, text)) {
      MainLogAdd("Settings not saved: " + FFileName + " could not be read", mlWarning);
      FFileSaved = false;
      return false;
    }
    FSections = MergeIniSections(FBase, FSections, ParseIniText(text));
  }
  // The settings folder may have been removed since start-up; it is made again (a failure is
  // reported there).
  const std::string folder = ParentFolder(path);
  if (!FolderExists(folder) && !CreateFolderPath(folder)) {
    FFileSaved = false;
    return false;
  }
  // After a successful write, FBase and FStamp describe the file as written, so the next save
  // merges only what others change from this point on.
  const bool written = WriteTextFile(FFileName, BuildIniText(FSections), false, fcUTF8);
  FFileSaved = written;
  if (written) {
    FBase = FSections;
    FStamp = WatchStampOf(path);
  }
  return written;
}

std::string TDIniFile::IniText() {
  EnsureLoaded();
  return BuildIniText(FSections);
}

// The pointer points into FSections and stays valid only until sections or keys are added or
// removed.
const std::string* TDIniFile::FindValue(std::string_view section, std::string_view ident) {
  EnsureLoaded();
  const TIniSection* found = FindSection(FSections, section);
  if (found == nullptr) return nullptr;
  const TStringPair* key = FindKey(*found, ident);
  return key == nullptr ? nullptr : &key->Value;
}

std::string TDIniFile::ReadString(std::string_view section, std::string_view ident,
                                  std::string_view def) {
  const std::string* value = FindValue(section, ident);
  return value == nullptr ? std::string(def) : *value;
}

// Replaces the value of the first key with this name, or appends a new key, creating the section
// at the end when it is missing. Marks the object unsaved even when the value does not change.
void TDIniFile::WriteString(std::string_view section, std::string_view ident,
                            std::string_view value) {
  EnsureLoaded();
  FFileSaved = false;
  TIniSection* found = FindSection(FSections, section);
  if (found == nullptr) {
    FSections.push_back({std::string(section), {}});
    found = &FSections.back();
  }
  for (TStringPair& key : found->Keys) {
    if (key.Name == ident) {
      key.Value = value;
      return;
    }
  }
  found->Keys.push_back({std::string(ident), std::string(value)});
}

bool TDIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) {
  const std::string* text = FindValue(section, ident);
  // A missing or empty value gives def. Otherwise any nonzero integer reading is true, so "yes"
  // (no digits) reads as false.
  if (text == nullptr || text->empty()) return def;
  return IniTextToInt64(*text) != 0;
}

void TDIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

Extended TDIniFile::ReadExtended(std::string_view section, std::string_view ident, Extended def,
                                 Extended limit) {
  const std::string* text = FindValue(section, ident);
  if (text == nullptr || text->empty()) return def;
  return TextToExtended(*text, false, nullptr, -limit, def, limit);
}

TDateTime TDIniFile::ReadDate(std::string_view section, std::string_view ident, TDateTime def) {
  const std::string* text = FindValue(section, ident);
  // Only a missing key gives def; an empty value is passed on to TextToDate.
  if (text == nullptr) return def;
  return TextToDate(*text, nkFixed);
}

void TDIniFile::WriteDate(std::string_view section, std::string_view ident, TDateTime value) {
  WriteString(section, ident, DateToText(value, nkFixed));
}

TDateTime TDIniFile::ReadTime(std::string_view section, std::string_view ident, TDateTime def) {
  const std::string* text = FindValue(section, ident);
  if (text == nullptr || text->empty()) return def;
  return TextToTime(*text, nkFixed);
}

void TDIniFile::WriteTime(std::string_view section, std::string_view ident, TDateTime value) {
  WriteString(section, ident, TimeToText(value, -3, nkFixed));
}

TDateTime TDIniFile::ReadDateTime(std::string_view section, std::string_view ident, TDateTime def) {
  const std::string* text = FindValue(section, ident);
  if (text == nullptr) return 0;
  if (text->empty()) return def;
  return TextToDateTime(*text, nkFixed);
}

void TDIniFile::WriteDateTime(std::string_view section, std::string_view ident, TDateTime value) {
  WriteString(section, ident, DateTimeToText(value, -3, nkFixed));
}

// Always appends, even when a section of this name already exists. The duplicate is then reachable
// only by index, because lookups by name find the first.
int TDIniFile::AddSection(std::string_view section) {
  EnsureLoaded();
  FFileSaved = false;
  FSections.push_back({std::string(section), {}});
  return static_cast<int>(FSections.size()) - 1;
}

// Keeps the section and its position and removes only its keys; a section that is already empty
// leaves the object saved.
void TDIniFile::EmptySection(std::string_view section) {
  if (TIniSection* found = GetSection(section); found != nullptr && !found->Keys.empty()) {
    found->Keys.clear();
    FFileSaved = false;
  }
}

// Only the first section of this name is removed.
void TDIniFile::DeleteSection(std::string_view section) {
  const int index = GetSectionIndex(section);
  if (index < 0) return;
  FSections.erase(FSections.begin() + index);
  FFileSaved = false;
}

void TDIniFile::DeleteValue(std::string_view section, std::string_view ident) {
  TIniSection* found = GetSection(section);
  if (found == nullptr) return;
  const int index = GetValueIndex(found, ident);
  if (index < 0) return;
  found->Keys.erase(found->Keys.begin() + index);
  FFileSaved = false;
}

// Appends a key with an empty value even when a key of that name exists; returns -1 for an index
// out of range.
int TDIniFile::AddValue(int sectionIndex, std::string_view ident) {
  EnsureLoaded();
  if (sectionIndex < 0 || sectionIndex >= static_cast<int>(FSections.size())) return -1;
  TKeys& keys = FSections[static_cast<std::size_t>(sectionIndex)].Keys;
  keys.push_back({std::string(ident), {}});
  FFileSaved = false;
  return static_cast<int>(keys.size()) - 1;
}

int TDIniFile::GetSectionIndex(std::string_view section) {
  EnsureLoaded();
  for (std::size_t i = 0; i < FSections.size(); ++i) {
    if (FSections[i].Name == section) return static_cast<int>(i);
  }
  return -1;
}

PIniSection TDIniFile::GetSection(std::string_view section) {
  EnsureLoaded();
  return FindSection(FSections, section);
}

std::string TDIniFile::GetSectionName(int sectionIndex) {
  EnsureLoaded();
  if (sectionIndex < 0 || sectionIndex >= static_cast<int>(FSections.size())) return {};
  return FSections[static_cast<std::size_t>(sectionIndex)].Name;
}

int TDIniFile::GetValueIndex(int sectionIndex, std::string_view ident) {
  EnsureLoaded();
  if (sectionIndex < 0 || sectionIndex >= static_cast<int>(FSections.size())) return -1;
  return GetValueIndex(&FSections[static_cast<std::size_t>(sectionIndex)], ident);
}

// Searches the given section without loading, so DeleteValue can pass the pointer it already
// holds.
int TDIniFile::GetValueIndex(const TIniSection* section, std::string_view ident) {
  if (section == nullptr) return -1;
  for (std::size_t i = 0; i < section->Keys.size(); ++i) {
    if (section->Keys[i].Name == ident) return static_cast<int>(i);
  }
  return -1;
}

std::string TDIniFile::GetKeyValue(int sectionIndex, int valueIndex) {
  EnsureLoaded();
  if (sectionIndex < 0 || sectionIndex >= static_cast<int>(FSections.size())) return {};
  const TKeys& keys = FSections[static_cast<std::size_t>(sectionIndex)].Keys;
  if (valueIndex < 0 || valueIndex >= static_cast<int>(keys.size())) return {};
  return keys[static_cast<std::size_t>(valueIndex)].Value;
}

bool TDIniFile::SectionExists(std::string_view section) {
  return GetSectionIndex(section) >= 0;
}

bool TDIniFile::ValueExists(std::string_view section, std::string_view ident) {
  return FindValue(section, ident) != nullptr;
}

// Fills strings with name=value lines in file order; strings is left empty when the section is
// missing.
void TDIniFile::ReadSection(std::string_view section, std::vector<std::string>& strings) {
  strings.clear();
  const TIniSection* found = GetSection(section);
  if (found == nullptr) return;
  for (const TStringPair& key : found->Keys) strings.push_back(key.Name + "=" + key.Value);
}

std::size_t TDIniFile::KeyCount(std::string_view section) {
  const TIniSection* found = GetSection(section);
  return found == nullptr ? 0 : found->Keys.size();
}

// Deletes ident+from, ident+from+1 and so on, up to the first number with no key. With Line0 to
// Line4 and from 3, Line3 and Line4 go; keys after a gap in the numbering stay.
void TDIniFile::DeleteNumberedKeys(std::string_view section, std::string_view ident,
                                   std::size_t from) {
  for (std::size_t n = from; ValueExists(section, NumberedKey(ident, n)); ++n) {
    DeleteValue(section, NumberedKey(ident, n));
  }
}

// ---- Registered procedures -----------------------------------------------------------------

TRWHandle TDIniFile::RegisterRW(std::string_view name, TRWOptions procedure) {
  // An empty procedure is refused with handle 0. A registered procedure is called at once with
  // false so it loads its values; an exception it throws is shown, and it stays registered.
  if (!procedure) return 0;
  MainLogAdd("RegisterRW " + std::string(name), mlDebug);
  const TRWHandle handle = FNextHandle++;
  FRWList.push_back({handle, std::string(name), procedure});
  try {
    procedure(false);
  } catch (const std::exception& e) {
    ErrorMsg(e.what());
  }
  return handle;
}

void TDIniFile::UnregisterRW(TRWHandle handle) {
  const auto found = std::find_if(FRWList.begin(), FRWList.end(),
                                  [handle](const TRWEntry& e) { return e.Handle == handle; });
  if (found == FRWList.end()) return;
  MainLogAdd("UnregisterRW " + found->Name, mlDebug);
  // Copied so the call still has a procedure if it changes FRWList. It is called with true so it
  // saves before removal; if it throws, it stays registered.
  const TRWOptions procedure = found->Procedure;
  procedure(true);
  // Erased by handle rather than through found, because the call may have changed the list.
  std::erase_if(FRWList, [handle](const TRWEntry& e) { return e.Handle == handle; });
}

void TDIniFile::CallProcedures(bool save) {
  // A procedure may register or unregister others: walk the handles present now and call each
  // one that is still registered.
  std::vector<TRWHandle> handles;
  handles.reserve(FRWList.size());
  for (const TRWEntry& entry : FRWList) handles.push_back(entry.Handle);
  for (const TRWHandle handle : handles) {
    const auto found = std::find_if(FRWList.begin(), FRWList.end(),
                                    [handle](const TRWEntry& e) { return e.Handle == handle; });
    if (found == FRWList.end()) continue;
    const TRWOptions procedure = found->Procedure;
    // Save calls are not guarded. An exception ends the round and reaches RW's caller before the
    // file is written, whereas a load exception is shown and the next procedure still runs.
    if (save) {
      procedure(true);
      continue;
    }
    try {
      procedure(false);
    } catch (const std::exception& e) {
      ErrorMsg(e.what());
    }
  }
}

// ---- Read/write family ---------------------------------------------------------------------

void TDIniFile::RWString(std::string_view section, std::string_view ident, std::string& value,
                         bool save) {
  if (save) {
    WriteString(section, ident, value);
  } else {
    value = ReadString(section, ident, value);
  }
}

// Stored exactly as a plain string.
void TDIniFile::RWFileName(std::string_view section, std::string_view ident, std::string& value,
                           bool save) {
  RWString(section, ident, value, save);
}

void TDIniFile::RWMultilineString(std::string_view section, std::string_view ident,
                                  std::string& value, bool save) {
  // The value is escaped on save and unescaped on load; a missing key leaves value unchanged.
  if (save) {
    WriteString(section, ident, EscapeLogText(value));
  } else if (const std::string* text = FindValue(section, ident)) {
    value = UnescapeText(*text);
  }
}

void TDIniFile::RWFileNames(std::string_view section, std::string_view ident,
                            std::vector<std::string>& values, bool save) {
  // The list is stored as <ident>Count plus <ident>0, <ident>1 and so on, and numbered keys left
  // from a longer earlier list are deleted.
  const std::string countKey = std::string(ident) + "Count";
  if (save) {
    WriteNum(section, countKey, static_cast<std::int64_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
      WriteString(section, NumberedKey(ident, i), values[i]);
    }
    DeleteNumberedKeys(section, ident, values.size());
    return;
  }
  // The count is clamped to the section's key count, because every entry needs a key of its own: a
  // Count of 1000000 in a section of 5 keys reads at most 5 entries. An entry without a key keeps
  // the list's old value at that index, or empty where the list grew.
  const std::int64_t count =
      std::clamp<std::int64_t>(ReadNum(section, countKey, static_cast<std::int64_t>(values.size())),
                               0, static_cast<std::int64_t>(KeyCount(section)));
  values.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = ReadString(section, NumberedKey(ident, i), values[i]);
  }
}

void TDIniFile::RWBool(std::string_view section, std::string_view ident, bool& value, bool save) {
  if (save) {
    WriteBool(section, ident, value);
  } else {
    value = ReadBool(section, ident, value);
  }
}

void TDIniFile::RWEnumOrdinal(std::string_view section, std::string_view ident,
                              std::span<const std::string_view> identifiers, int& ordinal,
                              bool save) {
  // An ordinal in range is saved as its identifier, and any other ordinal as the bare number.
  if (save) {
    if (ordinal >= 0 && static_cast<std::size_t>(ordinal) < identifiers.size()) {
      WriteString(section, ident, identifiers[static_cast<std::size_t>(ordinal)]);
    } else {
      WriteNum(section, ident, ordinal);
    }
    return;
  }
  // Loads by matching an identifier without regard to ASCII case, then by a number starting with a
  // digit that is below the identifier count. A missing key or any other text leaves ordinal
  // unchanged.
  const std::string* text = FindValue(section, ident);
  if (text == nullptr) return;
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    if (SameAsciiNoCase(*text, identifiers[i])) {
      ordinal = static_cast<int>(i);
      return;
    }
  }
  if (!text->empty() && (*text)[0] >= '0' && (*text)[0] <= '9') {
    const std::int64_t number = IniTextToInt64(*text);
    if (number < static_cast<std::int64_t>(identifiers.size())) ordinal = static_cast<int>(number);
  }
}

void TDIniFile::RWPoint(std::string_view section, std::string_view ident, TPoint& value,
                        bool save) {
  if (save) {
    // Stored as "X;Y", for example "10;-3".
    WriteString(section, ident, std::to_string(value.X) + ";" + std::to_string(value.Y));
    return;
  }
  const std::string* text = FindValue(section, ident);
  if (text == nullptr || text->empty()) return;
  // Each half is read leniently and clamped to the int32 range, and text without ";" sets Y to 0.
  // An empty or missing value leaves the point unchanged.
  const std::size_t semicolon = text->find(';');
  const auto toInt = [](std::string_view part) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(IniTextToInt64(part), INT32_MIN, INT32_MAX));
  };
  value.X = toInt(std::string_view(*text).substr(0, semicolon));
  value.Y =
      semicolon == std::string::npos ? 0 : toInt(std::string_view(*text).substr(semicolon + 1));
}

void TDIniFile::RWDate(std::string_view section, std::string_view ident, TDateTime& value,
                       bool save) {
  if (save) {
    WriteDate(section, ident, value);
  } else {
    value = ReadDate(section, ident, value);
  }
}

void TDIniFile::RWTime(std::string_view section, std::string_view ident, TDateTime& value,
                       bool save) {
  if (save) {
    WriteTime(section, ident, value);
  } else {
    value = ReadTime(section, ident, value);
  }
}

void TDIniFile::RWDateTime(std::string_view section, std::string_view ident, TDateTime& value,
                           bool save) {
  if (save) {
    WriteDateTime(section, ident, value);
  } else {
    value = ReadDateTime(section, ident, value);
  }
}

// Returns the value that was saved or read, so it can be used inside an expression; on save the
// default is ignored.
std::string TDIniFile::RWStringF(std::string_view section, std::string_view ident,
                                 std::string_view saveVal, std::string_view defVal, bool save) {
  if (save) {
    WriteString(section, ident, saveVal);
    return std::string(saveVal);
  }
  return ReadString(section, ident, defVal);
}

// The same pattern for an int32: saveVal is written and returned on save; on load the stored
// number or defVal is returned.
std::int32_t TDIniFile::RWSGF(std::string_view section, std::string_view ident,
                              std::int32_t saveVal, std::int32_t defVal, bool save) {
  if (save) {
    WriteNum(section, ident, saveVal);
    return saveVal;
  }
  return ReadNum(section, ident, defVal);
}

bool TDIniFile::RWBGF(std::string_view section, std::string_view ident, bool saveVal, bool defVal,
                      bool save) {
  if (save) {
    WriteBool(section, ident, saveVal);
    return saveVal;
  }
  return ReadBool(section, ident, defVal);
}

Extended TDIniFile::RWFGF(std::string_view section, std::string_view ident, Extended saveVal,
                          Extended defVal, bool save) {
  if (save) {
    WriteNum(section, ident, saveVal);
    return saveVal;
  }
  return ReadNum(section, ident, defVal);
}

// Uses the same numbered scheme as RWFileNames, with LineCount and Line0, Line1 and so on. Loaded
// lines are appended to what lines already holds, and a missing LineN gives an empty line.
void TDIniFile::RWStrings(std::string_view section, std::vector<std::string>& lines, bool save) {
  if (save) {
    WriteNum(section, "LineCount", static_cast<std::int64_t>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      WriteString(section, NumberedKey("Line", i), lines[i]);
    }
    DeleteNumberedKeys(section, "Line", lines.size());
    return;
  }
  const std::int64_t count = std::clamp<std::int64_t>(
      ReadNum(section, "LineCount", static_cast<std::int64_t>(lines.size())), 0,
      static_cast<std::int64_t>(KeyCount(section)));
  for (std::int64_t i = 0; i < count; ++i) {
    lines.push_back(ReadString(section, NumberedKey("Line", static_cast<std::size_t>(i)), ""));
  }
}

}  // namespace parlovex
