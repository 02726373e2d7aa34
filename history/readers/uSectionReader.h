// Reading of ICQ 5-6.1 XML history files (one contact's month each) into sections.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/uCharset.h"
#include "history/models/uRunMessage.h"
#include "history/models/uSection.h"

namespace parlovex {

// Appends the events of one XML history file to Section.Events and sets Section.Version when the
// file has a version. Unknown tags are reported at mlError. So is a number
// that is not a whole number within its tag's bounds (<version> 0..4294967295, also as 0x and
// hexadecimal digits; <time> 0..2^63-1, its low 32 bits; <type> -2147483648..4294967295, its
// 32-bit pattern, so negative types written here read back), named with its line; its event is
// left out and the file does not read as a history file. Events out of time order (the
// section's earlier events included) are reported at mlWarning and put in time order, equal
// times keeping their order, and Section.ReadOutOfOrder is set.
// The text is decoded as TXML decodes it (byte-order mark, UTF-16 units, XML declaration, else
// UTF-8 when the bytes are, else AnsiCharset); a declared encoding that is unknown or that the
// bytes are not valid in is reported as a Warning naming it and what the text was read as.
// The declaration, processing instructions and comments are skipped. A text's closing line
// break is dropped in any form (CR LF, LF, CR); texts and data values are made well-formed XML
// text (AppendWellFormedXMLText). True when the file read as a history file: it has a root tag,
// nothing was reported and its encoding was not guessed; a file that did not open, an HTML page
// or binary junk gives false, and rewriting it would lose what it holds.
// Everything is reported to Report.
bool ReadSectionXML(std::string_view FileName, TSection& Section, TCharset AnsiCharset,
                    TRunReport& Report);
// The same over a text already in memory (FileName only names it in messages).
bool ReadSectionXMLText(std::string Body, std::string_view FileName, TSection& Section,
                        TRunReport& Report);

}  // namespace parlovex
