// The program's UTF-8 texts as Qt strings, plain and through the dictionary.
#pragma once

#include <QString>
#include <string_view>

namespace parlovex {

// UTF-8 bytes from the Qt-free layers as a Qt string (embedded NULs kept).
QString ToQString(std::string_view utf8);
// An English line through the program's dictionary (unchanged while no language is active).
QString Translated(std::string_view english);

}  // namespace parlovex
