// The program's UTF-8 texts as Qt strings.
#include "framework/widgets/uQtText.h"

#include "framework/settings/uDictionary.h"

namespace parlovex {

QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Builds the original without its marks and takes the first marked letter as the key; "&&" stands
// for a literal "&" and is no key. Example: "&Save" gives key 'S', so "Speichern" becomes
// "&Speichern".
QString KeepAccelerator(const QString& original, const QString& translated) {
  QChar key;
  QString plain;
  plain.reserve(original.size());
  for (qsizetype i = 0; i < original.size(); ++i) {
    // A lone "&" at the very end is kept as text.
    if (original[i] == QLatin1Char('&') && i + 1 < original.size()) {
      ++i;
      if (original[i] != QLatin1Char('&') && key.isNull()) key = original[i];
    }
    plain += original[i];
  }
  if (translated == plain) return original;
  if (key.isNull() || translated.contains(QLatin1Char('&'))) return translated;
  const qsizetype at = translated.indexOf(key, 0, Qt::CaseInsensitive);
  if (at < 0) return translated;
  QString result = translated;
  result.insert(at, QLatin1Char('&'));
  return result;
}

std::string TranslateMessage(std::string_view line) {
  // Each "&" is doubled, the form that KeepAccelerator also reads as a literal "&". A line without
  // one is looked up as it is.
  if (line.find('&') == std::string_view::npos) return TranslateLine(line);
  std::string escaped;
  escaped.reserve(line.size() + 8);
  for (const char c : line) {
    escaped += c;
    if (c == '&') escaped += '&';
  }
  return TranslateLine(escaped);
}

QString Translated(std::string_view english) {
  return KeepAccelerator(ToQString(english), ToQString(TranslateLine(english)));
}

}  // namespace parlovex
