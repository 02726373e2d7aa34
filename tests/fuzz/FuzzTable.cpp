// The message table reader: a dBase table and its memo file, loaded and decoded row by row.
//
// Input: the table's bytes, optionally followed by kMemoMark and the memo file's bytes. Without
// the mark the table has no memo file beside it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "framework/core/uParserMsg.h"
#include "history/readers/uDBF.h"
#include "history/readers/uDBFRow.h"

namespace {

constexpr std::string_view kMemoMark = "\n--memo--\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlovex;
  fuzz::QuietRun();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t mark = input.find(kMemoMark);
  const std::string path = fuzz::WriteScratchFile("t.dbf", input.substr(0, mark));
  if (mark != std::string_view::npos) {
    fuzz::WriteScratchFile("t.fpt", input.substr(mark + kMemoMark.size()));
  } else {
    fuzz::RemoveScratchFile("t.fpt");
  }

  TDBF table;
  table.LoadFromFile(path, CurrentRunReport());
  if (table.Count() < 0 || static_cast<std::size_t>(table.Count()) != table.Rows.size()) {
    fuzz::Fail("row flags and record count differ");
  }
  for (const TColumn& column : table.Columns()) {
    fuzz::CheckUtf8("column name", column.Name);
    for (int row = 0; row < table.Count(); ++row) {
      if (column.Width > 0 && column.Field(row).size() != static_cast<std::size_t>(column.Width)) {
        fuzz::Fail("field size differs from the column width", column.Name);
      }
      const TVariant value = column.Item(row);
      fuzz::CheckUtf8("cell text", VarToText(value));
      const std::string_view memo = column.Memo(row);
      if (column.Typ == vtMemo && std::get_if<std::string>(&value) &&
          std::get<std::string>(value) != memo) {
        fuzz::Fail("memo cell differs from its memo bytes", column.Name);
      }
    }
    // Past the end nothing is handed out.
    if (!column.Field(table.Count()).empty() || !column.Field(-1).empty() ||
        !column.Memo(table.Count()).empty()) {
      fuzz::Fail("a cell outside the table is not empty", column.Name);
    }
  }

  const TRowColumns columns = FindRowColumns(table);
  TParserMessages messages;
  for (int row = 0; row < table.Count(); ++row) {
    const std::optional<TRowResult> result =
        DecodeRow(table, columns, row, messages, CurrentRunReport());
    if (!result) continue;
    fuzz::CheckUtf8("message text", result->Event.Text);
    // A TIME that is no date keeps its month digits (and is reported); a converted one has a
    // calendar month.
    if (result->DateValue != 0 && (result->Month < 1 || result->Month > 12)) {
      fuzz::Fail("a converted date has no calendar month");
    }
    if (!messages.Empty()) fuzz::Fail("the row decoder left parser messages behind");
  }
  return 0;
}
