// The program's UTF-8 texts as Qt strings.
#include "framework/controls/uQtText.h"

#include "framework/core/uDictionary.h"

namespace parlovex {

QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString Translated(std::string_view english) {
  return ToQString(TranslateLine(english));
}

}  // namespace parlovex
