// Escaping of control characters with backslash sequences and of markup with entities, and the
// reverse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace parlovex {

// Backslash sequences undone: \a \b \t \n \v \f \r \e \E \\ \" \' \?, \x with up to two and
// \u / \U with up to four hexadecimal digits, and octal escapes of up to three digits (value
// below 256), a character code above 127 held as its UTF-8 encoding.
// An unknown escape stands for the character behind it; a backslash at the very end is dropped.
std::string UnescapeText(std::string_view text);

// A text made safe for a terminal: TAB, LF and CR become \t \n \r, every other control character
// (below 32, 127, and U+0080..U+009F) becomes \x and two capital hexadecimal digits ("\x1B");
// everything else stays as it is, a backslash too.
std::string EscapeControlCharacters(std::string_view text);

// The reverse of EscapeMarkup: &gt; &lt; &amp; &quot; &#039; become > < & " ' in one pass (an
// inserted "&" never starts another entity); any other "&" stays as it is.
std::string UnescapeXMLText(std::string_view text);

// ---- Texts in their XML form ---------------------------------------------------------------
//
// History texts are held as they stand between the tags of an XML history file: markup escaped
// (EscapeMarkup), UTF-8. XML 1.0 cannot hold the C0 control characters other than TAB, LF and CR
// (not even as character references), lone UTF-16 surrogates, U+FFFE or U+FFFF: one of them
// makes every standard XML reader, ICQ's too, refuse the whole file. Their well-formed form:
// - a C0 control character U+00xx becomes its Unicode Control Picture U+24xx (U+2401 for U+0001,
//   U+2400 for NUL): a visible sign where ICQ shows the text, and one that PlainFromXMLText turns
//   back, so that the QIP text of a table row keeps the character the user had. A Control Picture
//   typed as such reads like the control character it pictures: it and the control character in
//   a message of the same contact and second count as one message, and its QIP text gets the
//   control character. Both are far rarer than the control characters themselves (pasted from
//   terminals and games), and the pictures keep XML text free of a private escape of our own;
// - a lone surrogate, U+FFFE and U+FFFF become U+FFFD (they stand for no character); a surrogate
//   pair kept as two three-byte sequences becomes the one character it encodes;
// - a character reference to any of these becomes the same (no other reference is decoded);
// - a "&" that starts no reference XML knows without a document type (&amp; &lt; &gt; &quot;
//   &apos; and character references) becomes "&amp;", a "<" "&lt;", the ">" of "]]>" "&gt;".
// A table's text is made well-formed when it is decoded, every text and data value read from an
// XML file when it is read, and both once more when a file is written: so a file written by an
// older version, a new run over the same table and the files written now all hold the same texts
// and a re-run adds nothing.

// Appends the well-formed form of xmlText (a text in its XML form) to out.
void AppendWellFormedXMLText(std::string& out, std::string_view xmlText);
// The same in place; a text that already is well-formed is left as it is.
void MakeWellFormedXMLText(std::string& xmlText);
// The text a person wrote, from its XML form: the entities of EscapeMarkup undone
// (UnescapeXMLText) and the Control Pictures that stand for control characters turned back.
std::string PlainFromXMLText(std::string xmlText);

// What AppendUtf16LEText met in a text that a caller may have to look at again: bytes that may
// keep the escaped text from being well-formed (MakeWellFormedXMLText changes nothing else), and
// the lead of a Control Picture (PlainFromXMLText changes nothing else).
enum TUtf16TextSigns : std::uint8_t {
  tsControl = 1,         // a C0 control character other than TAB, LF and CR
  tsLeadEDorEF = 2,      // a UTF-8 lead byte 0xED or 0xEF (U+D000..U+DFFF, U+F000..U+FFFF)
  tsControlPicture = 4,  // the bytes E2 90 (U+2400..U+243F)
  tsNul = 8,             // a NUL unit (a control character as well)
  tsLoneSurrogate = 16,  // a surrogate that is not part of a pair
};
// Appends the UTF-8 form of UTF-16LE bytes to out, exactly as Utf16LEToUtf8 converts them, with
// the markup escaped as EscapeMarkup escapes it when escapeMarkup is set: one pass where the
// decoding of a table row would take three. Returns the TUtf16TextSigns bits of what it met.
unsigned AppendUtf16LEText(std::string& out, std::string_view bytes, bool escapeMarkup);

}  // namespace parlovex
