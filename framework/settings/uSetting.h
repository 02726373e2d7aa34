// One value of the settings file declared once: its section, its key, its default and how its
// text reads and is written, so that reading and writing the value cannot drift apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "framework/settings/uDIniFile.h"

namespace parlovex {

template <typename T>
struct TSetting {
  std::string_view Section;
  std::string_view Key;
  T Default{};
  // The value of a key's text; nothing for a text that is no value, which reads as Default.
  // Left empty for a text setting: the text itself. Every other type needs both functions.
  std::optional<T> (*Parse)(std::string_view text) = nullptr;
  // The text a value is stored as. Left empty for a text setting: the text itself.
  std::string (*Format)(const T& value) = nullptr;

  // The stored value; Default when the key is missing or its text is no value.
  T Load(TDIniFile& ini) const {
    const std::string* text = ini.FindValue(Section, Key);
    if (text == nullptr) return Default;
    if constexpr (std::is_same_v<T, std::string>) {
      if (Parse == nullptr) return *text;
    }
    if (Parse != nullptr) {
      if (std::optional<T> value = Parse(*text)) return std::move(*value);
    }
    return Default;
  }

  // Stores the value's text under the key (a new key goes behind the section's others).
  void Save(TDIniFile& ini, const T& value) const {
    if constexpr (std::is_same_v<T, std::string>) {
      if (Format == nullptr) {
        ini.WriteString(Section, Key, value);
        return;
      }
    }
    ini.WriteString(Section, Key, Format(value));
  }

  // Save with save true, else Load into value: the shape of the settings procedures registered
  // with the settings file.
  void RW(TDIniFile& ini, T& value, bool save) const {
    if (save) {
      Save(ini, value);
    } else {
      value = Load(ini);
    }
  }
};

}  // namespace parlovex
