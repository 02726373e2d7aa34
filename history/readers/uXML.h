// A pull reader of the elements of one whole XML history file: start tags, end tags and data
// values in file order. It skips the XML declaration, processing instructions and comments, keeps
// no attributes, decodes no entities and checks no nesting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/uCharset.h"

namespace parlovex {

enum TXMLElement : std::uint8_t { xeEOI, xeStartTag, xeEndTag, xeDataValue };

// What came of the encoding a file declares.
enum TXMLEncodingNote : std::uint8_t {
  xnNone,             // the text is what the file says it is
  xnUnknownEncoding,  // it declares an encoding not known here
  xnNotAsDeclared,    // its bytes are not valid in the encoding it declares
};

class TXML {
 public:
  // Reads the whole file and decodes it into UTF-8 text by, in this order: its byte-order mark
  // (UTF-8, UTF-16LE, UTF-16BE); a first "<" in 16-bit units (UTF-16 without a mark); the
  // encoding its XML declaration names (UTF-8 or one of the code pages of TCharset); else UTF-8
  // when the bytes are, else AnsiCharset. A declaration that the mark or the 16-bit units
  // contradict is overruled without a note. A file that cannot be read gives an empty body, so
  // the first element is xeEOI.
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
  // The encoding the file's declaration names ("" without one), what its text was read as
  // ("UTF-8", "UTF-16LE", "UTF-16BE" or a code page name; "" for a text given in memory), and
  // whether the declaration was followed.
  const std::string& DeclaredEncoding() const { return FDeclaredEncoding; }
  std::string_view ReadAs() const { return FReadAs; }
  TXMLEncodingNote EncodingNote() const { return FEncodingNote; }

 private:
  TXML(std::string Body, std::string FileName);
  // Reads the text up to the next tag and, when it is blank, the tag; comments and processing
  // instructions within are skipped.
  void ReadText();
  // Reads a tag name from FBodyIndex on (the "<" is already consumed).
  void ReadTag();

  std::string FFileName;
  TXMLElement FElementType = xeEndTag;
  std::string_view FElement;
  std::size_t FBodyIndex = 0;  // 0-based position of the next unread character
  std::string FBody;
  char FLastChar = '\0';  // the character that ended the last tag name: ' ', '/', '>' or '\0'
  std::string FJoined;    // a data value that a comment or processing instruction interrupts
  std::string FDeclaredEncoding;
  std::string_view FReadAs;
  TXMLEncodingNote FEncodingNote = xnNone;
};

}  // namespace parlovex
