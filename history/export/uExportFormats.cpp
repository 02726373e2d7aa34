// HTML, text and JSON of the export, built as strings in one pass over the messages.
#include "history/export/uExportFormats.h"

#include <cstdio>

namespace parlovex {

namespace {

// The one character that stands for any malformed input: NextCodePoint returns it for every byte
// that starts no valid sequence, and UnfitForHtml lets it through, so HTML and JSON both show it
// as the character itself.
constexpr char32_t kReplacement = 0xFFFD;

// The next code point of Text from At on (At moves past it); a byte that starts no valid UTF-8
// sequence gives U+FFFD and moves one byte.
char32_t NextCodePoint(std::string_view Text, std::size_t& At) {
  // Bytes are read as unsigned so that the range checks against 0x80, 0xC2 and so on hold where
  // char is signed.
  const auto byte = [&Text](std::size_t i) { return static_cast<unsigned char>(Text[i]); };
  // Precondition: At < Text.size(); both callers loop only while at is below the size.
  const unsigned char first = byte(At);
  if (first < 0x80) {
    ++At;
    return first;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  // 0xC0 and 0xC1 are left out because they could only lead overlong two-byte forms, and leads
  // above 0xF4 would exceed U+10FFFF; all of these, and bare continuation bytes 0x80 to 0xBF,
  // leave length at 0.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    value = first & 0x1F;
    least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    value = first & 0x0F;
    least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    value = first & 0x07;
    least = 0x10000;
  }
  // A sequence cut off by the end of the text gives one replacement per byte: for "\xE2\x82", At 0
  // plus 3 exceeds the size 2, so one byte is skipped, then 0x82 fails on its own.
  if (length == 0 || At + length > Text.size()) {
    ++At;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(At + i);
    // Only the lead byte is consumed, so the byte that broke the sequence is decoded afresh on the
    // next call and a following ASCII character is not lost.
    if ((next & 0xC0) != 0x80) {
      ++At;
      return kReplacement;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // Overlong forms (E0 80 80 gives 0, below 0x800), values past U+10FFFF (F4 90 80 80 gives
  // 0x110000) and surrogates (ED A0 80 gives 0xD800) are rejected this way.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++At;
    return kReplacement;
  }
  At += length;
  return value;
}

// Encodes c as 1 to 4 bytes, e.g. U+00E9 as C3 A9; it relies on c being a scalar value no greater
// than U+10FFFF, as NextCodePoint returns.
void AppendUtf8(std::string& Out, char32_t c) {
  if (c < 0x80) {
    Out += static_cast<char>(c);
  } else if (c < 0x800) {
    Out += static_cast<char>(0xC0 | (c >> 6));
    Out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    Out += static_cast<char>(0xE0 | (c >> 12));
    Out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (c >> 18));
    Out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Characters an HTML document may not hold as they are: controls (TAB and LF are fine, CR is
// taken as a line break before), C1 controls and noncharacters.
bool UnfitForHtml(char32_t c) {
  // CR never arrives here from AppendHtmlText, which turns it into LF before decoding.
  if (c < 0x20) return c != '\t' && c != '\n';
  if (c >= 0x7F && c <= 0x9F) return true;
  if (c >= 0xFDD0 && c <= 0xFDEF) return true;
  // Matches the last two code points of every plane (U+FFFE, U+FFFF, U+1FFFE, ...); U+FFFD masks
  // to 0xFFFC and passes.
  return (c & 0xFFFE) == 0xFFFE;
}

// At least four uppercase hex digits: 1 gives "U+0001", 0x1FFFE gives "U+1FFFE"; 16 bytes hold any
// 32-bit value.
std::string CodeText(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// The escaped JSON string with its quotes, for building a line with +.
std::string Json(std::string_view Text) {
  std::string out;
  AppendJsonString(out, Text);
  return out;
}

// The name shown for a contact: its name, else its number, else its key.
std::string ShownName(const TExportContact& Contact) {
  if (!Contact.Name.empty()) return Contact.Name;
  return Contact.Number.empty() ? Contact.Key : Contact.Number;
}

// The styles and the search script shared by every page: the pages hold them inline, so that
// they need nothing beside themselves. The search field shows only where the script runs.
constexpr std::string_view kStyle = R"(<style>
body{font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif;margin:0;background:#f4f5f7;color:#1d2330}
header{background:#24324a;color:#fff;padding:14px 22px}
header a{color:#cfe0ff}
h1{font-size:20px;margin:0 0 4px}
.meta{margin:0;opacity:.85;font-size:13px}
main{padding:16px 22px;max-width:980px}
nav.years{margin:0 0 12px}
nav.years a,nav.years strong{display:inline-block;margin:0 6px 4px 0;padding:2px 8px;border-radius:4px;background:#fff;border:1px solid #d3d8e0;text-decoration:none}
nav.years strong{background:#24324a;color:#fff}
input[type=search]{font:inherit;padding:6px 10px;width:100%;max-width:420px;box-sizing:border-box;border:1px solid #aab3c2;border-radius:4px;margin-top:8px}
table{border-collapse:collapse;width:100%;background:#fff}
th,td{text-align:left;padding:6px 10px;border-bottom:1px solid #e2e6ec;vertical-align:top}
th{background:#e9edf3;font-weight:600}
th.count,td.count{text-align:right}
.msg{background:#fff;border:1px solid #dde2ea;border-left:4px solid #7d8ba3;border-radius:4px;margin:0 0 8px;padding:6px 10px}
.msg.in{border-left-color:#2e7bd6}
.msg.out{border-left-color:#2aa36b;margin-left:48px}
.head{font-size:13px;color:#5a6478}
.head .from{font-weight:600;color:#1d2330}
.dir{display:inline-block;min-width:64px}
.text{white-space:pre-wrap;overflow-wrap:anywhere;margin-top:2px}
.ctl{font-size:11px;border:1px solid #b55;border-radius:3px;padding:0 2px;color:#b55}
[hidden]{display:none!important}
</style>
)";

constexpr std::string_view kScript = R"(<script>
(function(){
var field=document.getElementById("search");
if(!field)return;
field.hidden=false;
var items=document.querySelectorAll("[data-find]");
field.addEventListener("input",function(){
var q=field.value.toLowerCase();
for(var i=0;i<items.length;i++){
items[i].hidden=q!==""&&items[i].textContent.toLowerCase().indexOf(q)<0;
}
});
})();
</script>
)";

// Opens a page up to and including <body>; the title is escaped, and the caller must close body
// and html.
void AppendPageHead(std::string& out, std::string_view title) {
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<meta name=\"generator\" content=\"Parlovex\">\n<title>";
  AppendHtmlText(out, title);
  out += "</title>\n";
  out += kStyle;
  out += "</head>\n<body>\n";
}

std::string TimesNote(const TExportHistory& History) {
  return History.TimesUtc ? "times in UTC" : "times as the messenger recorded them";
}

}  // namespace

void AppendHtmlText(std::string& Out, std::string_view Text, THtmlPlace Place) {
  // Only a floor: escapes and replacements make the output longer, while CR LF makes it shorter.
  Out.reserve(Out.size() + Text.size());
  std::size_t at = 0;
  while (at < Text.size()) {
    const char b = Text[at];
    // The common characters first, without decoding.
    if (static_cast<unsigned char>(b) >= 0x20 && static_cast<unsigned char>(b) < 0x7F) {
      ++at;
      switch (b) {
        case '&':
          Out += "&amp;";
          break;
        case '<':
          Out += "&lt;";
          break;
        case '>':
          Out += "&gt;";
          break;
        case '"':
          Out += "&quot;";
          break;
        case '\'':
          Out += "&#39;";
          break;
        default:
          Out += b;
      }
      continue;
    }
    // CR LF and a lone CR each become one LF: "a\r\nb\rc" gives "a\nb\nc".
    if (b == '\r') {
      ++at;
      if (at < Text.size() && Text[at] == '\n') ++at;
      Out += '\n';
      continue;
    }
    // Controls, DEL and all non-ASCII bytes go through decoding; TAB and LF pass UnfitForHtml and
    // are appended as they are.
    const char32_t c = NextCodePoint(Text, at);
    if (UnfitForHtml(c)) {
      // In content the code is marked with the .ctl style; an attribute value cannot hold markup,
      // so it gets the bare code.
      if (Place == hpContent) {
        Out += "<span class=\"ctl\">" + CodeText(c) + "</span>";
      } else {
        Out += CodeText(c);
      }
      continue;
    }
    AppendUtf8(Out, c);
  }
}

void AppendJsonString(std::string& Out, std::string_view Text) {
  Out.reserve(Out.size() + Text.size() + 2);
  Out += '"';
  std::size_t at = 0;
  while (at < Text.size()) {
    const auto b = static_cast<unsigned char>(Text[at]);
    // Bytes of 0x80 and above are decoded and encoded again, so the output is valid UTF-8 whatever
    // the input; DEL and all other printable ASCII are copied as they are.
    if (b >= 0x80) {
      AppendUtf8(Out, NextCodePoint(Text, at));
      continue;
    }
    ++at;
    switch (b) {
      case '"':
        Out += "\\\"";
        break;
      case '\\':
        Out += "\\\\";
        break;
      case '\n':
        Out += "\\n";
        break;
      case '\r':
        Out += "\\r";
        break;
      case '\t':
        Out += "\\t";
        break;
      default:
        if (b < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", b);
          Out += code;
        } else {
          Out += static_cast<char>(b);
        }
    }
  }
  Out += '"';
}

// Relies on the messages being in time order (OrderExportHistory), so that each year is one run:
// times in 2003, 2003, 2004 give {2003, 0, 2} and {2004, 2, 3}.
std::vector<TExportYear> ExportYears(const TExportContact& Contact) {
  std::vector<TExportYear> years;
  const auto& messages = Contact.Messages;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const std::int64_t year = ExportYear(messages[i].Time);
    // A new year starts empty at i; the next line widens it to include i.
    if (years.empty() || years.back().Year != year) years.push_back({year, i, i});
    years.back().End = i + 1;
  }
  return years;
}

// Relative to the target's root, where index.html lies; the Key serves as the contact's folder.
std::string ExportYearPageName(const TExportContact& Contact, std::int64_t Year) {
  return Contact.Key + "/" + std::to_string(Year) + ".html";
}

std::string ExportIndexHtml(const TExportHistory& History) {
  std::string out;
  AppendPageHead(out, "Chat history");
  std::uint64_t total = 0;
  for (const TExportContact& contact : History.Contacts) total += contact.Messages.size();
  out += "<header>\n<h1>Chat history</h1>\n<p class=\"meta\">";
  AppendHtmlText(out, std::string(ExportSourceTitle(History.Kind)) +
                          (History.Owner.empty() ? "" : " of " + History.Owner) + ", " +
                          std::to_string(History.Contacts.size()) + " contacts, " +
                          std::to_string(total) + " messages, " + TimesNote(History));
  out +=
      "</p>\n<input id=\"search\" type=\"search\" placeholder=\"Find a contact\" "
      "aria-label=\"Find a contact\" hidden>\n</header>\n<main>\n";
  out +=
      "<table>\n<thead><tr><th>Name</th><th>Number</th><th "
      "class=\"count\">Messages</th><th>First</th>"
      "<th>Last</th><th>Years</th></tr></thead>\n<tbody>\n";
  for (const TExportContact& contact : History.Contacts) {
    const std::vector<TExportYear> years = ExportYears(contact);
    // data-find marks the rows the search script hides or shows by their text.
    out += "<tr data-find>";
    out += "<td>";
    // A contact without messages has no year page, so its name is shown without a link.
    if (!years.empty()) {
      out += "<a href=\"";
      AppendHtmlText(out, ExportYearPageName(contact, years.front().Year), hpAttribute);
      out += "\">";
    }
    AppendHtmlText(out, ShownName(contact));
    if (!years.empty()) out += "</a>";
    out += "</td><td>";
    AppendHtmlText(out, contact.Number);
    out += "</td><td class=\"count\">" + std::to_string(contact.Messages.size()) + "</td><td>";
    if (!contact.Messages.empty()) {
      // The first ten characters are the date part "YYYY-MM-DD" of ExportTimeText.
      out += ExportTimeText(contact.Messages.front().Time).substr(0, 10);
      out += "</td><td>";
      out += ExportTimeText(contact.Messages.back().Time).substr(0, 10);
    } else {
      out += "</td><td>";
    }
    out += "</td><td>";
    for (const TExportYear& year : years) {
      out += "<a href=\"";
      AppendHtmlText(out, ExportYearPageName(contact, year.Year), hpAttribute);
      out += "\">" + std::to_string(year.Year) + "</a> ";
    }
    out += "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n</main>\n";
  out += kScript;
  out += "</body>\n</html>\n";
  return out;
}

// Once the receiver refuses, it is never called again; without a receiver Text is kept whole,
// which the string overloads rely on, while with one it is cleared even after a refusal so it
// cannot grow.
bool TExportSink::Hand() {
  if (!FRefused && FReceiver && !Text.empty()) FRefused = !FReceiver(Text);
  if (FReceiver) Text.clear();
  return !FRefused;
}

void ExportYearHtml(const TExportHistory& History, const TExportContact& Contact,
                    const std::vector<TExportYear>& Years, std::size_t YearIndex,
                    TExportSink& Out) {
  // YearIndex must index Years, which must come from ExportYears for this contact.
  const TExportYear& year = Years[YearIndex];
  const std::string name = ShownName(Contact);
  std::string& out = Out.Text;
  AppendPageHead(out, name + " " + std::to_string(year.Year));
  out += "<header>\n<h1>";
  AppendHtmlText(out, name);
  out += " &ndash; " + std::to_string(year.Year) + "</h1>\n<p class=\"meta\">";
  // The number is shown only when ShownName is not already that number.
  AppendHtmlText(
      out,
      (Contact.Number.empty() || Contact.Number == name ? std::string() : Contact.Number + ", ") +
          std::to_string(year.End - year.Begin) + " messages, " + TimesNote(History) + " ");
  // Year pages lie in the contact's Key folder, one level below index.html.
  out += "&middot; <a href=\"../index.html\">All contacts</a></p>\n";
  out +=
      "<input id=\"search\" type=\"search\" placeholder=\"Find in this year\" "
      "aria-label=\"Find in this year\" hidden>\n</header>\n<main>\n<nav class=\"years\">";
  for (std::size_t i = 0; i < Years.size(); ++i) {
    const std::string text = std::to_string(Years[i].Year);
    if (i == YearIndex) {
      out += "<strong>" + text + "</strong>";
    } else {
      // The other years are siblings in the same folder, e.g. "2004.html".
      out += "<a href=\"" + text + ".html\">" + text + "</a>";
    }
  }
  out += "</nav>\n";
  for (std::size_t i = year.Begin; i < year.End; ++i) {
    const TExportMessage& message = Contact.Messages[i];
    out +=
        message.Incoming ? "<div class=\"msg in\" data-find>" : "<div class=\"msg out\" data-find>";
    out += "<div class=\"head\"><time datetime=\"" + ExportTimeText(message.Time, 'T') + "\">" +
           ExportTimeText(message.Time) + "</time> <span class=\"dir\">";
    out += message.Incoming ? "&larr; received" : "&rarr; sent";
    out += "</span> <span class=\"from\">";
    AppendHtmlText(out, Contact.SenderOf(message));
    out += "</span></div><div class=\"text\">";
    AppendHtmlText(out, message.Text);
    out += "</div></div>\n";
    // Checked after each message, so a piece is at least kPiece bytes and exceeds it by at most
    // one message; on refusal the page is left unfinished and the closing tags are not written.
    if (!Out.Spill()) return;
  }
  out += "</main>\n";
  out += kScript;
  out += "</body>\n</html>\n";
}

std::string ExportYearHtml(const TExportHistory& History, const TExportContact& Contact,
                           const std::vector<TExportYear>& Years, std::size_t YearIndex) {
  // No receiver: Spill never hands anything on and the whole page stays in Text.
  TExportSink out;
  ExportYearHtml(History, Contact, Years, YearIndex, out);
  return std::move(out.Text);
}

void ExportContactText(const TExportHistory& History, const TExportContact& Contact,
                       TExportSink& Out) {
  std::string& out = Out.Text;
  out += "Contact: " + ShownName(Contact);
  // Like the page head, the number is added only when it differs from the shown name.
  if (!Contact.Number.empty() && Contact.Number != ShownName(Contact))
    out += " (" + Contact.Number + ")";
  out += "\nSource: " + std::string(ExportSourceTitle(History.Kind)) + ", " + TimesNote(History);
  out += "\nMessages: " + std::to_string(Contact.Messages.size()) + "\n\n";
  for (const TExportMessage& message : Contact.Messages) {
    out += ExportTimeText(message.Time);
    out += message.Incoming ? "\treceived\t" : "\tsent\t";
    out += Contact.SenderOf(message);
    out += '\n';
    // Line breaks in the form of the file; every other character as it is.
    for (std::size_t i = 0; i < message.Text.size(); ++i) {
      const char c = message.Text[i];
      if (c == '\r') {
        // A CR LF pair is consumed together, so it gives one LF and not two.
        if (i + 1 < message.Text.size() && message.Text[i + 1] == '\n') ++i;
        out += '\n';
      } else {
        out += c;
      }
    }
    out += "\n\n";
    if (!Out.Spill()) return;
  }
}

std::string ExportContactText(const TExportHistory& History, const TExportContact& Contact) {
  TExportSink out;
  ExportContactText(History, Contact, out);
  return std::move(out.Text);
}

void ExportContactJson(const TExportHistory& History, const TExportContact& Contact,
                       TExportSink& Out) {
  std::string& out = Out.Text;
  // Fixed fields naming the format and its version, ahead of the history's own data.
  out += "{\n  \"format\": \"parlovex-export\",\n  \"version\": 1,\n";
  out += "  \"source\": " + Json(ExportSourceKey(History.Kind)) + ",\n";
  out += "  \"timeZone\": " + Json(History.TimesUtc ? "UTC" : "local") + ",\n";
  out += "  \"owner\": " + Json(History.Owner) + ",\n";
  out += "  \"contact\": {\"key\": " + Json(Contact.Key) + ", \"number\": " + Json(Contact.Number) +
         ", \"name\": " + Json(Contact.Name) + "},\n";
  out += "  \"messageCount\": " + std::to_string(Contact.Messages.size()) + ",\n";
  out += "  \"messages\": [";
  for (std::size_t i = 0; i < Contact.Messages.size(); ++i) {
    const TExportMessage& message = Contact.Messages[i];
    // Only elements after the first are preceded by a comma, which keeps the array valid JSON.
    out += i == 0 ? "\n    " : ",\n    ";
    // "time" is the clock text with no zone suffix (the "timeZone" field tells which clock);
    // "seconds" is the raw Time, possibly negative.
    out += "{\"time\": \"" + ExportTimeText(message.Time, 'T') +
           "\", \"seconds\": " + std::to_string(message.Time) +
           ", \"direction\": " + (message.Incoming ? "\"in\"" : "\"out\"") + ", \"sender\": ";
    AppendJsonString(out, Contact.SenderOf(message));
    out += ", \"text\": ";
    AppendJsonString(out, message.Text);
    out += '}';
    // A refusal leaves the array and object unclosed; the file is not made further.
    if (!Out.Spill()) return;
  }
  // With no messages the array closes on its own line as "[]".
  out += Contact.Messages.empty() ? "]\n}\n" : "\n  ]\n}\n";
}

std::string ExportContactJson(const TExportHistory& History, const TExportContact& Contact) {
  TExportSink out;
  ExportContactJson(History, Contact, out);
  return std::move(out.Text);
}

}  // namespace parlovex
