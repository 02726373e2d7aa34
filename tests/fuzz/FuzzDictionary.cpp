// The translation dictionary: a language file "Languages/<name>.csv" read by the dictionary
// that chose that language, and the program's texts (and lines of the file itself) translated
// with it. Every entry and every translation is valid UTF-8, the order of the entries is a
// permutation by falling translation length, and a text holding no character that an English
// text of the file begins with comes back as it went in, accelerator marks removed.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "framework/core/uCharset.h"
#include "framework/platform/uAscii.h"
#include "framework/settings/uDictionary.h"

namespace {

using namespace parlovex;

// Texts of the window, as the translation sees them.
constexpr std::array<std::string_view, 10> kTexts = {
    "&File",       "Run",        "&Options",         "E&xit", "Convert table to XML",
    "Merge && go", "Help/About", "Invalid date %1.", "x",     "File: 12 messages"};

std::size_t CodePoints(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietRun();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const std::string languages = [] {
    const std::string folder = fuzz::ScratchPath("Languages/");
    std::filesystem::create_directory(folder);
    return folder;
  }();
  fuzz::WriteScratchFile("Languages/Czech.csv", bytes);

  TDictionary dictionary(nullptr, languages, "Czech");
  if (dictionary.LanguageIndex() != 0 || !dictionary.LanguageActive())
    fuzz::Fail("the language of the only file was not chosen");
  std::vector<std::string> texts(kTexts.begin(), kTexts.end());
  // Lines of the file itself, as texts to translate.
  for (std::size_t pos = 0; pos < bytes.size() && texts.size() < 40;) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    texts.emplace_back(UTF8ToText(bytes.substr(pos, std::min<std::size_t>(end - pos, 200))));
    pos = end + 1;
  }
  std::vector<std::string> translated = texts;
  dictionary.TranslateTexts(translated);
  if (dictionary.Loaded() != loYes) fuzz::Fail("the language file was not loaded");

  const std::vector<TDictEntry>& entries = dictionary.Entries();
  std::string starts;  // the first bytes of the English texts, letters upper-cased
  for (const TDictEntry& entry : entries) {
    if (entry.En.empty() || entry.Other.empty()) fuzz::Fail("an entry with an empty side");
    fuzz::CheckUtf8("English text", entry.En);
    fuzz::CheckUtf8("translation", entry.Other);
    starts += AsciiUpper(entry.En.front());
  }
  std::vector<std::size_t> order = dictionary.Order();
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (CodePoints(entries[order[i - 1]].Other) < CodePoints(entries[order[i]].Other))
      fuzz::Fail("a shorter translation is tried before a longer one");
  }
  std::sort(order.begin(), order.end());
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] != i) fuzz::Fail("the order is no permutation of the entries");
  }

  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (IsValidUTF8(texts[i])) fuzz::CheckUtf8("translated text", translated[i]);
    const std::string plain = RemoveAccelerators(texts[i]);
    const bool untouched = std::none_of(plain.begin(), plain.end(), [&starts](char c) {
      return starts.find(AsciiUpper(c)) != std::string::npos;
    });
    if (untouched && translated[i] != plain)
      fuzz::Fail("a text that no English text of the file can match changed", texts[i]);
  }
  return 0;
}
