// The program's UTF-8 texts as Qt strings, plain and through the dictionary.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace parlovex {

// UTF-8 bytes from the Qt-free layers as a Qt string (embedded NULs kept).
QString ToQString(std::string_view utf8);
// An English line through the program's dictionary (unchanged while no language is active).
// Its keyboard accelerator is kept where the translation allows (KeepAccelerator).
QString Translated(std::string_view english);
// The dictionary drops accelerator marks. A text it left as it was comes back as the original,
// marks included; a translated one gets its "&" before the first occurrence (letter case aside)
// of the original's accelerator letter, when it has one and holds no "&" of its own.
QString KeepAccelerator(const QString& original, const QString& translated);
// A message line through the dictionary: an "&" in it is text (a file name's), not an
// accelerator mark, and stays.
std::string TranslateMessage(std::string_view line);

}  // namespace parlovex
