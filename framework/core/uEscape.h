// Escaping of control characters with backslash sequences and of markup with entities, and the
// reverse.
#pragma once

#include <string>
#include <string_view>

namespace parlovex {

// BEL, BS, TAB, LF, VT, FF, CR, ESC become \a \b \t \n \v \f \r \e, a backslash becomes two;
// characters 32..127 stay. With keepOthers every other character stays unchanged; without it a
// character below 256 becomes a backslash and three octal digits and any other "\u" and four
// capital hexadecimal digits (characters beyond U+FFFF as two such surrogate escapes; invalid
// UTF-8 bytes as \uFFFD).
std::string EscapeText(std::string_view text, bool keepOthers);

// The reverse of EscapeText; also understands \" \' \? \E, \x with up to two and \u / \U with up
// to four hexadecimal digits, and octal escapes of up to three digits (value below 256).
// An unknown escape stands for the character behind it; a backslash at the very end is dropped.
std::string UnescapeText(std::string_view text);

// A text made safe for a terminal: TAB, LF and CR become \t \n \r, every other control character
// (below 32, 127, and U+0080..U+009F) becomes \x and two capital hexadecimal digits ("\x1B");
// everything else stays as it is, a backslash too.
std::string EscapeControlCharacters(std::string_view text);

// The reverse of EscapeMarkup: &gt; &lt; &amp; &quot; &#039; become > < & " ' in one pass (an
// inserted "&" never starts another entity); any other "&" stays as it is.
std::string UnescapeXMLText(std::string_view text);

}  // namespace parlovex
