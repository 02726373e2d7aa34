// The cells of a dBase table: the variant value of a cell, its text, and the decoding of a
// field's stored bytes into a value by the column's kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "framework/core/uCharset.h"

namespace parlovex {

// Kind of a column's values, as a variant type code.
enum TVarType : std::uint16_t {
  vtEmpty = 0,
  vtNull = 1,          // a column of an unknown kind: its items stay empty
  vtInteger = 3,       // N without a decimal point
  vtDouble = 5,        // N once a value held a decimal point
  vtWideString = 8,    // W
  vtBoolean = 11,      // L
  vtMemo = 13,         // M: byte strings (raw memo bytes)
  vtByteString = 256,  // C and D: ANSI bytes of the table's charset
};

// A wide-character (UTF-16) cell, held as UTF-8.
struct TWideText {
  std::string Utf8;
  bool operator==(const TWideText&) const = default;
};

// One cell: empty, a 32-bit integer, a double, a Boolean, a byte string or a wide string.
using TVariant = std::variant<std::monostate, std::int32_t, double, bool, std::string, TWideText>;

// The variant type code of a value (vtEmpty, vtInteger, vtDouble, vtBoolean, vtByteString,
// vtWideString).
TVarType VarType(const TVariant& value);
// A cell as UTF-8 text: an integer in decimal, a double in its shortest general form with "."
// as decimal point, a Boolean as "True" or "False", a byte string decoded from windows-1250, a
// wide string as it is, an empty cell as the empty text.
std::string VarToText(const TVariant& value);
// The same with the byte string decoded from charset instead.
std::string VarToText(const TVariant& value, TCharset charset);

// ---- Decoding of stored fields ---------------------------------------------------------------

// The leading number of an N field: leading blanks, a sign, then digits; 0 when there are none.
// A value beyond the 32-bit range is kept as a double so that no digits are lost.
TVariant FieldInteger(std::string_view field);
// The leading decimal number of an N field with "." as decimal point; 0 when there is none.
double FieldDouble(std::string_view field);
// A C or D field as stored: with windows-1250 the bytes are DOS Latin-2 (IBM852), as the
// messenger stored them, and come back as windows-1250; with any other page unchanged.
std::string FieldByteText(std::string_view field, TCharset charset);
// An L field: true unless it holds "F".
bool FieldBoolean(std::string_view field);
// A W field: UTF-16LE up to the first NUL unit, as UTF-8.
TWideText FieldWideText(std::string_view field);

}  // namespace parlovex
