// Where XML history and QIP text meet: a message's text and time of one format in the form of the
// other, the same for both cross-format runs.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/uTypes.h"

namespace parlovex {

// The text a person wrote, from its XML form (as TEvent holds it), as QIP text holds it: every
// entity XML knows decoded once (&amp; &lt; &gt; &quot; &apos; and character references, as
// other programs may write them), and the Control Pictures that stand for control characters
// turned back (PlainFromXMLText). Not yet normalised (NormalizeMessageText).
std::string QipTextOfXmlText(std::string XmlText);

// A QIP time showing the clock reading an XML time holds (counted from 1970-01-01 as UTC).
TDateTime QipTimeOfXmlTime(std::uint32_t XmlTime);

}  // namespace parlovex
