// Reading of ICQ 5-6.1 XML history files (one contact's month each) into sections.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/uCharset.h"
#include "history/models/uSection.h"

namespace parlovex {

// Appends the events of one XML history file to Section.Events and sets Section.Version when the
// file has a version. Unknown tags and events out of time order are reported with
// AddRunMessage at mlError. So is a number that is not a whole number within its tag's bounds
// (<version> 0..4294967295, also as 0x and hexadecimal digits; <time> 0..2^63-1, its low 32
// bits; <type>
// -2147483648..4294967295, its 32-bit pattern, so negative types written here read back), named
// with its line; its event is left out and the file does not read as a history file.
// A file without a byte-order mark that is not UTF-8 is read in AnsiCharset. A text's closing
// line break is dropped in any form (CR LF, LF, CR). True when the file read as a history file:
// it has a root tag and nothing was reported; a file that did not open, an HTML page or binary
// junk gives false, and rewriting it would lose what it holds.
bool ReadSectionXML(std::string_view FileName, TSection& Section,
                    TCharset AnsiCharset = kDefaultCharset);
// The same over a text already in memory (FileName only names it in messages).
bool ReadSectionXMLText(std::string Body, std::string_view FileName, TSection& Section);

}  // namespace parlovex
