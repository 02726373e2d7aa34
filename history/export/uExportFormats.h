// The texts of the export's files: HTML pages (an index of the contacts and one page per contact
// and year), one plain text file and one JSON file per contact. Every character of a message is
// kept, escaped as its format needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "history/export/uExportModel.h"

namespace parlovex {

// Where HTML text goes: into an element's content or into a quoted attribute value.
enum THtmlPlace : std::uint8_t { hpContent, hpAttribute };

// Appends Text escaped for HTML: "&", "<", ">", '"' and "'" as references; CR LF and CR as LF;
// characters an HTML document may not hold as they are (controls other than TAB and LF, C1
// controls, noncharacters) as their code ("U+0001"), in content marked as such; a byte that is
// no UTF-8 as U+FFFD.
void AppendHtmlText(std::string& Out, std::string_view Text, THtmlPlace Place = hpContent);
// Appends Text as a JSON string, quotes included: '"', "\" and the control characters escaped,
// every other character as it is (UTF-8); a byte that is no UTF-8 as U+FFFD.
void AppendJsonString(std::string& Out, std::string_view Text);

// The messages of one year of a contact: [Begin, End) of its time-ordered messages.
struct TExportYear {
  std::int64_t Year = 0;
  std::size_t Begin = 0;
  std::size_t End = 0;
};
// The years of a contact's time-ordered messages, in order.
std::vector<TExportYear> ExportYears(const TExportContact& Contact);

// The page of one year of a contact: Key + "/" + year + ".html".
std::string ExportYearPageName(const TExportContact& Contact, std::int64_t Year);
// index.html: every contact with its name, number, message count, first and last date and the
// links to its years.
std::string ExportIndexHtml(const TExportHistory& History);

// Where the text of a file goes while it is made: into Text, which is handed on in pieces of
// about kPiece bytes when a receiver is given, so that a contact's file is never held whole.
class TExportSink {
 public:
  static constexpr std::size_t kPiece = std::size_t{1} << 20;
  // Receives each piece; false: it wants no more (the rest of the file is not made).
  using TReceiver = std::function<bool(std::string_view Piece)>;

  TExportSink() = default;
  explicit TExportSink(TReceiver Receiver) : FReceiver(std::move(Receiver)) {}

  std::string Text;
  // Hands Text on once it holds a piece; false when the receiver wants no more.
  bool Spill() { return Text.size() < kPiece || Hand(); }
  // Hands on what is left; false when the receiver wanted no more at any point.
  bool Finish() { return Hand(); }

 private:
  bool Hand();
  TReceiver FReceiver;
  bool FRefused = false;
};

// The page of one year of Contact (one of Years), with links to the index and the other years.
void ExportYearHtml(const TExportHistory& History, const TExportContact& Contact,
                    const std::vector<TExportYear>& Years, std::size_t YearIndex, TExportSink& Out);
std::string ExportYearHtml(const TExportHistory& History, const TExportContact& Contact,
                           const std::vector<TExportYear>& Years, std::size_t YearIndex);
// The contact's file of the text export: a head naming the contact, then each message as a line
// "time<TAB>direction<TAB>sender" followed by its text and an empty line. Line breaks are LF.
void ExportContactText(const TExportHistory& History, const TExportContact& Contact,
                       TExportSink& Out);
std::string ExportContactText(const TExportHistory& History, const TExportContact& Contact);
// The contact's file of the JSON export (docs/export.schema.json).
void ExportContactJson(const TExportHistory& History, const TExportContact& Contact,
                       TExportSink& Out);
std::string ExportContactJson(const TExportHistory& History, const TExportContact& Contact);

}  // namespace parlovex
