#include "framework/settings/uDictionary.h"

#include <algorithm>
#include <array>
#include <utility>

#include "framework/core/uCSVFile.h"
#include "framework/core/uCharset.h"
#include "framework/core/uFileOperations.h"
#include "framework/platform/uAscii.h"
#include "framework/platform/uFileSystem.h"
#include "framework/platform/uSystem.h"

namespace parlovex {

std::unique_ptr<TDictionary> Dictionary;

namespace {

constexpr std::string_view kSection = "Options";
constexpr std::string_view kKey = "Language";
constexpr std::string_view kEnglish = "English";

// A neighbour of a match that lets it stand as a word: outside the line, or an ASCII character
// that is no letter and no "_" (and, before the match, no "/": "/file" is a path or a switch).
bool AcceptableNeighbour(std::string_view line, std::size_t pos, bool before) {
  if (pos >= line.size()) return true;
  const char c = line[pos];
  if (static_cast<unsigned char>(c) >= 128) return false;
  if (IsAsciiLetter(c) || c == '_') return false;
  return !(before && c == '/');
}

std::size_t CodePointCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

char32_t FirstCodePoint(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t pos = 0;
  return DecodeUtf8(text, pos);
}

// Upper case of the letters that the translations of this program can start with: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic.
char32_t UpperCodePoint(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x137 && c != 0x131) return c & ~char32_t{1};
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c : c - 1;
  if (c >= 0x14A && c <= 0x177) return c & ~char32_t{1};
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c : c - 1;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

std::string UpperFirst(std::string_view text) {
  if (text.empty()) return {};
  std::size_t pos = 0;
  const char32_t first = DecodeUtf8(text, pos);
  std::string result;
  AppendUtf8(result, UpperCodePoint(first));
  result.append(text.substr(pos));
  return result;
}

std::size_t FindUpper(std::string_view line, std::string_view upperNeedle, std::size_t from) {
  if (upperNeedle.size() > line.size()) return std::string_view::npos;
  const std::size_t last = line.size() - upperNeedle.size();
  for (std::size_t i = from; i <= last; ++i) {
    std::size_t k = 0;
    while (k < upperNeedle.size() && AsciiUpper(line[i + k]) == upperNeedle[k]) ++k;
    if (k == upperNeedle.size()) return i;
  }
  return std::string_view::npos;
}

struct TLanguageCode {
  std::string_view Code;
  std::string_view Name;
};

constexpr std::array<TLanguageCode, 44> kLanguages = {{
    {"ar", "Arabic"},     {"be", "Belarusian"}, {"bg", "Bulgarian"},  {"ca", "Catalan"},
    {"cs", "Czech"},      {"da", "Danish"},     {"de", "German"},     {"el", "Greek"},
    {"en", "English"},    {"es", "Spanish"},    {"et", "Estonian"},   {"eu", "Basque"},
    {"fa", "Persian"},    {"fi", "Finnish"},    {"fr", "French"},     {"ga", "Irish"},
    {"gl", "Galician"},   {"he", "Hebrew"},     {"hi", "Hindi"},      {"hr", "Croatian"},
    {"hu", "Hungarian"},  {"id", "Indonesian"}, {"is", "Icelandic"},  {"it", "Italian"},
    {"ja", "Japanese"},   {"ko", "Korean"},     {"lt", "Lithuanian"}, {"lv", "Latvian"},
    {"mk", "Macedonian"}, {"nb", "Norwegian"},  {"nl", "Dutch"},      {"no", "Norwegian"},
    {"pl", "Polish"},     {"pt", "Portuguese"}, {"ro", "Romanian"},   {"ru", "Russian"},
    {"sk", "Slovak"},     {"sl", "Slovenian"},  {"sr", "Serbian"},    {"sv", "Swedish"},
    {"th", "Thai"},       {"tr", "Turkish"},    {"uk", "Ukrainian"},  {"zh", "Chinese"},
}};

}  // namespace

std::string RemoveAccelerators(std::string_view line) {
  std::string result;
  result.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '&') {
      ++i;
      if (i == line.size()) break;
    }
    result += line[i];
  }
  return result;
}

std::string LanguageNameFromLocale(std::string_view localeName) {
  const std::string_view code = localeName.substr(0, localeName.find_first_of("_.@"));
  const std::string lower = AsciiLower(code);
  for (const TLanguageCode& language : kLanguages) {
    if (language.Code == lower) return std::string(language.Name);
  }
  return std::string(kEnglish);
}

std::string SystemLanguageName() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string value = EnvironmentValue(name);
    if (!value.empty()) return LanguageNameFromLocale(value);
  }
  return std::string(kEnglish);
}

TDictionary::TDictionary()
    : TDictionary(MainIni.get(), ExeDir() + "Languages/", SystemLanguageName()) {}

TDictionary::TDictionary(TDIniFile* settings, std::string languagesDir,
                         std::string systemLanguageName)
    : FSettings(settings),
      FLanguagesDir(std::move(languagesDir)),
      FSystemLanguage(std::move(systemLanguageName)) {
  FindLanguageFiles();
  if (FSettings != nullptr) {
    FRWHandle =
        FSettings->RegisterRW("TDictionary.RWLanguage", [this](bool save) { RWLanguage(save); });
  } else {
    RWLanguage(false);
  }
}

TDictionary::~TDictionary() {
  UnregisterLanguage();
}

void TDictionary::UnregisterLanguage() {
  if (FSettings == nullptr || FRWHandle == 0) return;
  const TRWHandle handle = std::exchange(FRWHandle, 0);
  FSettings->UnregisterRW(handle);
}

void TDictionary::FindLanguageFiles() {
  FAvailableLanguages.clear();
  if (!FolderExists(FLanguagesDir)) return;
  std::vector<std::string> names;
  const std::string extensions[] = {"csv"};
  ListFolderFiles(names, FLanguagesDir, {.Sorted = true, .Extensions = extensions});
  for (const std::string& name : names) FAvailableLanguages.push_back(RemoveFileExt(name));
}

std::string TDictionary::LanguageName(int index) const {
  if (index < 0) return std::string(kEnglish);
  if (index >= AvailableLanguageCount()) return "Unknown";
  return FAvailableLanguages[static_cast<std::size_t>(index)];
}

bool TDictionary::LanguageActive() const {
  return FLanguageIndex >= 0 && FLanguageIndex < AvailableLanguageCount();
}

void TDictionary::SetLanguageIndex(int index) {
  // The entries of another language are loaded when the next text is translated.
  if (index != FLanguageIndex) FLoaded = loNo;
  FLanguageIndex = index;
  if (OnLanguageChanged) OnLanguageChanged(FLanguageIndex);
}

void TDictionary::RWLanguage(bool save) {
  std::string value;
  if (save) {
    value = LanguageName(FLanguageIndex);
    if (FSettings != nullptr) FSettings->RWString(kSection, kKey, value, true);
    return;
  }
  FDefaultLanguageIndex = -2;
  if (FSystemLanguage == kEnglish) {
    FDefaultLanguageIndex = -1;
  } else {
    const std::string upper = AsciiUpper(FSystemLanguage);
    for (int i = 0; i < AvailableLanguageCount(); ++i) {
      if (AsciiUpper(FAvailableLanguages[static_cast<std::size_t>(i)]) == upper) {
        FDefaultLanguageIndex = i;
        break;
      }
    }
  }
  value = FSystemLanguage;
  if (FSettings != nullptr) FSettings->RWString(kSection, kKey, value, false);
  int index = -1;
  const std::string upper = AsciiUpper(value);
  for (int i = 0; i < AvailableLanguageCount(); ++i) {
    if (AsciiUpper(FAvailableLanguages[static_cast<std::size_t>(i)]) == upper) {
      index = i;
      break;
    }
  }
  SetLanguageIndex(index);
}

void TDictionary::LoadLanguageFile() {
  FLoaded = loProcess;
  FEntries.clear();
  // Read whole and split like the CSV reader, so that a file saved as UTF-8 without a
  // byte-order mark reads as UTF-8.
  std::string text;
  if (ReadUserTextFile(FLanguagesDir + LanguageName(FLanguageIndex) + ".csv", text)) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string_view line = std::string_view(text).substr(pos, end - pos);
      pos = end + 1;
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (line.empty() || line.front() == '#') continue;
      std::vector<std::string> fields = SplitCSVLine(line, 2);
      // An entry without English text would match everywhere, and one without a translation
      // would erase its text from the window: both are left out.
      if (fields[0].empty() || fields[1].empty()) continue;
      FEntries.push_back({std::move(fields[0]), std::move(fields[1])});
    }
  }
  FUpperEn.clear();
  FUpperEn.reserve(FEntries.size());
  std::vector<std::size_t> lengths;
  lengths.reserve(FEntries.size());
  for (const TDictEntry& entry : FEntries) {
    FUpperEn.push_back(AsciiUpper(entry.En));
    lengths.push_back(CodePointCount(entry.Other));
  }
  FOrder.resize(FEntries.size());
  for (std::size_t i = 0; i < FOrder.size(); ++i) FOrder[i] = i;
  // Longer translations first, so that a phrase is replaced before a word inside it; equal
  // lengths keep the file's order.
  std::stable_sort(FOrder.begin(), FOrder.end(),
                   [&lengths](std::size_t a, std::size_t b) { return lengths[a] > lengths[b]; });
  FLoaded = loYes;
}

// Each entry, longest translation first, replaces every occurrence of its English text that
// stands as a word (ASCII letters compared without case). The scan of an entry runs while the
// position is before the line's last character, so a one-character line is never translated.
// A translation replacing the start of a line gets a capital first letter unless the line began
// in lower case.
std::string TDictionary::Translate(std::string_view line) {
  if (!LanguageActive()) return std::string(line);
  if (FLoaded == loNo) LoadLanguageFile();
  if (FLoaded != loYes) return std::string(line);
  std::string text = RemoveAccelerators(line);
  for (const std::size_t index : FOrder) {
    const std::string& upperEn = FUpperEn[index];
    const std::string& other = FEntries[index].Other;
    std::size_t pos = 0;
    while (pos + 1 < text.size()) {
      const std::size_t found = FindUpper(text, upperEn, pos);
      if (found == std::string::npos) break;
      const std::size_t end = found + upperEn.size();
      const bool word = (found == 0 || AcceptableNeighbour(text, found - 1, true)) &&
                        AcceptableNeighbour(text, end, false);
      if (!word) {
        pos = end;
        continue;
      }
      std::string replacement = other;
      if (found == 0 &&
          FirstCodePoint(other) != FirstCodePoint(std::string_view(text).substr(found)) &&
          !IsAsciiLower(text[0])) {
        replacement = UpperFirst(other);
      }
      text.replace(found, upperEn.size(), replacement);
      pos = found + replacement.size();
    }
  }
  return text;
}

void TDictionary::TranslateTexts(std::span<std::string> texts) {
  if (!LanguageActive()) return;
  for (std::string& text : texts) text = Translate(text);
}

std::string TranslateLine(std::string_view line) {
  return Dictionary ? Dictionary->Translate(line) : std::string(line);
}

}  // namespace parlovex
