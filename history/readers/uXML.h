// A pull reader of the elements of one whole XML history file: start tags, end tags and data
// values in file order. It keeps no attributes, decodes no entities and checks no nesting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/uCharset.h"

namespace parlovex {

enum TXMLElement : std::uint8_t { xeEOI, xeStartTag, xeEndTag, xeDataValue };

class TXML {
 public:
  // Reads the whole file as UTF-8 text (charset by its byte-order mark; without one UTF-8 when
  // the bytes are, else AnsiCharset). A file that cannot be read gives an empty body, so the
  // first element is xeEOI.
  explicit TXML(std::string_view FileName, TCharset AnsiCharset = kDefaultCharset);
  // A reader over text already in memory; FileName only names it.
  static TXML FromText(std::string Body, std::string FileName = {});
  // Element() points into the body, so a reader stays where it was made.
  TXML(const TXML&) = delete;
  TXML& operator=(const TXML&) = delete;

  // Advances to the next element. At the end of the text the element type stays xeEOI.
  void ReadElement();

  TXMLElement ElementType() const { return FElementType; }
  // Tag name or data text of the element last read; valid until the next ReadElement.
  std::string_view Element() const { return FElement; }
  const std::string& FileName() const { return FFileName; }
  const std::string& Body() const { return FBody; }

 private:
  TXML(std::string Body, std::string FileName);
  // Reads a tag name from FBodyIndex on (the "<" is already consumed).
  void ReadTag();

  std::string FFileName;
  TXMLElement FElementType = xeEndTag;
  std::string_view FElement;
  std::size_t FBodyIndex = 0;  // 0-based position of the next unread character
  std::string FBody;
  char FLastChar = '\0';  // the character that ended the last tag name: ' ', '/', '>' or '\0'
};

}  // namespace parlovex
