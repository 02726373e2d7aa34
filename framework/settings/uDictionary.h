// Translation of the program's English texts into the language the user chose: language files
// "Languages/<name>.csv" beside the program, each line an English text and its translation.
// This is the text part; translating windows and menus lives with the dialogs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/settings/uDIniFile.h"

namespace parlovex {

struct TDictEntry {
  std::string En;     // the English text as it occurs in the program
  std::string Other;  // the same text in the chosen language
};

enum TLoadState : std::uint8_t { loNo, loProcess, loYes };

// Removes accelerator marks: a single "&" is dropped (the character behind it stays), "&&"
// becomes "&".
std::string RemoveAccelerators(std::string_view line);

// The English name of the language of a locale name ("cs_CZ.UTF-8" -> "Czech"); "English" for
// "C", "POSIX", an empty name and languages not in the table.
std::string LanguageNameFromLocale(std::string_view localeName);
// The language of the process locale for messages (LC_ALL, else LC_MESSAGES, else LANG).
std::string SystemLanguageName();

class TDictionary {
 public:
  // On the global settings object, "Languages/" in the program folder and the process locale.
  TDictionary();
  // Finds the language files in languagesDir (ending with "/") and, when settings is given,
  // registers RWLanguage with it (which reads the chosen language at once); without settings the
  // language follows systemLanguageName. The settings object must outlive the dictionary or
  // UnregisterLanguage must be called first.
  TDictionary(TDIniFile* settings, std::string languagesDir, std::string systemLanguageName);
  // Unregisters RWLanguage (which writes the chosen language) when still registered.
  ~TDictionary();
  TDictionary(const TDictionary&) = delete;
  TDictionary& operator=(const TDictionary&) = delete;

  // Reads or writes the chosen language: section "Options", key "Language", the language's name.
  void RWLanguage(bool save);
  // Takes RWLanguage off the settings object (it writes the language once more).
  void UnregisterLanguage();

  // Translates one text (see the matching rules in the implementation). Without an active
  // language the text comes back unchanged, accelerator marks included.
  std::string Translate(std::string_view line);
  // Translates each text in place when a language is active.
  void TranslateTexts(std::span<std::string> texts);

  // -1: English (no translation); 0 .. AvailableLanguageCount() - 1: a language file.
  int LanguageIndex() const { return FLanguageIndex; }
  // A new choice takes effect for texts translated from now on.
  void SetLanguageIndex(int index);
  bool LanguageActive() const;
  // The language matching the system's language: -1 English, a file's index, or -2 none.
  int DefaultLanguageIndex() const { return FDefaultLanguageIndex; }
  const std::vector<std::string>& AvailableLanguages() const { return FAvailableLanguages; }
  int AvailableLanguageCount() const { return static_cast<int>(FAvailableLanguages.size()); }
  // "English" for a negative index, "Unknown" beyond the list, else the file's name.
  std::string LanguageName(int index) const;
  const std::string& LanguagesDir() const { return FLanguagesDir; }

  TLoadState Loaded() const { return FLoaded; }
  // Entries of the loaded file in file order, and the order in which they are tried.
  const std::vector<TDictEntry>& Entries() const { return FEntries; }
  const std::vector<std::size_t>& Order() const { return FOrder; }

  // Called with the new LanguageIndex whenever the language is read or chosen (the window part
  // checks the matching item of its "Language" submenu).
  std::function<void(int languageIndex)> OnLanguageChanged;

 private:
  void FindLanguageFiles();
  void LoadLanguageFile();

  TDIniFile* FSettings;
  TRWHandle FRWHandle = 0;
  std::string FLanguagesDir;
  std::string FSystemLanguage;
  int FLanguageIndex = 0;
  int FDefaultLanguageIndex = -2;
  std::vector<std::string> FAvailableLanguages;
  TLoadState FLoaded = loNo;
  std::vector<TDictEntry> FEntries;
  std::vector<std::string> FUpperEn;  // En with ASCII letters upper-cased, for matching
  std::vector<std::size_t> FOrder;
};

// The global dictionary, created at start-up after the settings object.
extern std::unique_ptr<TDictionary> Dictionary;

// The global dictionary's Translate, or the line unchanged when there is no dictionary.
std::string TranslateLine(std::string_view line);

}  // namespace parlovex
