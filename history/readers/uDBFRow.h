// One row of the ICQ 2003b message table turned into a history event, with the contact number
// and the calendar fields the conversion places it by.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "framework/core/uCharset.h"
#include "framework/core/uParserMsg.h"
#include "framework/core/uTypes.h"
#include "history/models/uRowMessageCap.h"
#include "history/models/uSection.h"
#include "history/readers/uDBF.h"

namespace parlovex {

// The columns a row is decoded from, looked up once per table. A missing column is nullptr.
struct TRowColumns {
  PColumn ID = nullptr;
  PColumn UserID = nullptr;
  PColumn Subject = nullptr;
  PColumn FolderID = nullptr;
  PColumn GUID = nullptr;
  PColumn ExtID = nullptr;
  PColumn Time = nullptr;
  PColumn Unread = nullptr;
  PColumn All = nullptr;
  PColumn All2 = nullptr;
};

// Looks the columns up with FindColumn. Nothing is reported here: a caller that needs every
// column checks for nullptr. DecodeRow reads a missing column as an empty cell in every row and
// skips the row check of that column (no per-row warnings for it).
TRowColumns FindRowColumns(const TDBF& table);

// The form of a decoded row's text.
enum TRowTextForm : std::uint8_t {
  rfXml,    // as XML history holds it: markup escaped, well-formed (AppendWellFormedXMLText)
  rfPlain,  // the text a person wrote: PlainFromXMLText of the XML form
};

// The result of one row.
struct TRowResult {
  TEvent Event;               // Typ, Incoming, Time and Text (in the asked form) set; Data empty
  std::int64_t UID = 0;       // the contact's number
  std::uint16_t Year = 2000;  // year from TIME (2000 when TIME is unusable)
  std::uint16_t Month = 0;    // month from TIME (0 when TIME is unusable)
  TDateTime DateValue = 0;    // calendar date from TIME; 0 when not converted
  TDateTime TimeValue = 0;    // time of day from TIME; 0 when not converted
  // The reading of TIME in seconds since 1970-01-01 00:00 as if it were UTC, also before 1970
  // and after 2106, where Event.Time holds it modulo 2^32; 0 when not converted.
  std::int64_t Reading = 0;
  // TIME gave a date and a time of day that exist. A row without them cannot be placed in time
  // ("Bad Time" was reported): Time, DateValue and TimeValue are no time of the message.
  bool HasTime = false;
};

// How the ANSI texts of a table's live rows (ALL) compare with their Unicode texts (ALL2), for
// telling the code page of the ANSI texts. Only an ANSI text with a byte beyond ASCII tells
// anything about it.
struct TCodePageCheck {
  // Live rows with both texts whose ANSI text holds a byte beyond ASCII.
  std::uint32_t Compared = 0;
  // Of those, the rows whose ANSI text each code page reads as the Unicode text; a "?" of the ANSI
  // text stands for any one character (one the page lacks).
  std::array<std::uint32_t, kCharsetCount> Agreeing{};
  // Live rows whose ANSI text holds a byte beyond ASCII and that have no Unicode text.
  std::uint32_t AnsiOnly = 0;

  // True when the page reads all compared rows, or all but a few (a tenth), as their Unicode texts.
  bool Agrees(TCharset charset) const;
  // The agreeing page that reads the most rows right, the first of kCharsetNames on a tie;
  // nothing when no page agrees.
  std::optional<TCharset> Best() const;
};

// One pass over the table's live rows, reading the memos in place; it ends at a row the table
// can no longer read (TDBF::ReadFailed).
TCodePageCheck CheckCodePage(const TDBF& table, const TRowColumns& columns);

// CheckCodePage one row at a time, for a pass that reads every row anyway (the visit of
// TDBF::LoadFromFile): the same check once all live rows are added.
class TCodePageCounter {
 public:
  TCodePageCounter();
  ~TCodePageCounter();
  TCodePageCounter(const TCodePageCounter&) = delete;
  TCodePageCounter& operator=(const TCodePageCounter&) = delete;

  // Adds the live record row of the table of columns, read in (TDBF::Fetch).
  void Add(const TRowColumns& columns, int row);
  const TCodePageCheck& Check() const { return FCheck; }

 private:
  struct TPages;  // the pages' characters and the quick comparison's table
  TCodePageCheck FCheck;
  std::unique_ptr<TPages> FPages;
};

// Decodes the record with the 0-based index row. Every oddity is reported to report ("Bad Id",
// "Bad UserId", "Empty Message", "Bad Message Type", "Bad ExtId", "Bad Time") and the best value
// is kept; with a cap, only as many as it admits. messages is the run's parser message list; it
// is empty afterwards. Returns nothing when the row is skipped (a deleted record, or an index
// outside the table).
std::optional<TRowResult> DecodeRow(const TDBF& table, const TRowColumns& columns, int row,
                                    TParserMessages& messages, TRunReport& report,
                                    TRowMessageCap* cap = nullptr, TRowTextForm form = rfXml);

}  // namespace parlovex
