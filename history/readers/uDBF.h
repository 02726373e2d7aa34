// Read-only loader of the ICQ 2003b message table: a dBase table with a FoxPro-style memo file
// (".fpt") beside it. Both files are read through small windows as their rows are asked for, so
// that the memory a table takes does not grow with it; cells are decoded when asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/core/uCharset.h"
#include "framework/core/uTypes.h"
#include "framework/platform/uFd.h"
#include "history/models/uRunMessage.h"
#include "history/readers/uDBFCell.h"

namespace parlovex {

class TDBF;

// One column of a loaded table. Cells are decoded from the table's bytes when asked for.
struct TColumn {
  std::string Name;  // UTF-8 of the descriptor's name (trailing blank characters removed)
  TVarType Typ = vtNull;
  std::uint16_t Reserved = 0;
  int Width = 0;  // field length in bytes

  // The value of a record (index = record number from 0); an empty value for an index outside
  // the table, a column of width 0 or a column of an unknown kind.
  TVariant Item(int row) const;
  // The stored bytes of a record's cell, without any conversion; empty for an index outside the
  // table. A view into the table's read window: valid until a record outside the window is read
  // (the records near row stay in it).
  std::string_view Field(int row) const;
  // The memo bytes of a record's cell in a memo column (what Item holds as a byte string);
  // empty for no memo, a damaged reference, another kind of column or an index outside the
  // table. A view into a read window of the memo file: valid until the next memo of the same
  // column is read (memos of other columns have windows of their own) or a row is fetched.
  std::string_view Memo(int row) const;

 private:
  friend class TDBF;
  const TDBF* FTable = nullptr;
  std::size_t FOffset = 0;            // of the cell within a record
  int FMemoIndex = -1;                // index among the memo columns
  std::int64_t FFirstDoubleRow = -1;  // first record of a number with a decimal point
};
using PColumn = const TColumn*;

// What a file named as a table is, judged from its header and descriptor list alone; the records
// and the memo file are not read.
enum TTableFileKind : std::uint8_t {
  tkTable,        // a dBase table, with its memo file when it has memo columns
  tkUnreadable,   // the file did not open or could not be read (ErrorCode)
  tkNotATable,    // no dBase header: too short, no column, a descriptor that is none (a name with
                  // control characters or none, a type that is no letter), or no end mark
  tkMemoMissing,  // a table with memo columns whose memo file is not there (MemoFileName)
  tkNoData,       // a table whose columns are all 0 bytes wide: its rows hold nothing
};

struct TTableFileCheck {
  TTableFileKind Kind = tkTable;
  std::vector<std::string> ColumnNames;  // the names as FindColumn compares them
  std::string MemoFileName;              // tkMemoMissing: the memo file looked for
  int ErrorCode = 0;                     // tkUnreadable: the system's error code
};

// Tells whether a file is a table that LoadFromFile can read, before anything is read whole.
TTableFileCheck CheckTableFile(std::string_view fileName);

class TDBF {
 public:
  TDBF();
  ~TDBF();
  TDBF(const TDBF&) = delete;
  TDBF& operator=(const TDBF&) = delete;

  // Loads a table, replacing what was loaded before: the records and memo references are read
  // once through (deletion marks, number kinds, the memo check); the cells are read again when
  // asked for. Both files stay open until the next load. True when the records were read (also
  // after a reported size problem); false when the file did not open, is shorter than its
  // header or has a descriptor list without its end mark (the columns read so far stay), when
  // the table got shorter while it was read ("File truncated."), and when a table with memo
  // columns has no memo file (run message "Memo file %1 not found.", mlError) or its memo file
  // could not be opened or read through; no records are loaded then.
  // Size problems are reported as file errors ("Row size mishmash.", "File truncated.",
  // "File too large."); a table of more records than rows can be numbered with (int), or one
  // there is no memory for, is refused with "File too large." and loads no records; damaged memo
  // references read as empty (HasBadMemo tells) and are reported once per table with the run
  // message "Bad memo in row %1 of file %2." (mlError: such rows are not to be converted).
  // Everything is reported through report, also the read failures of Fetch afterwards; without
  // one, through the report of the calling thread (CurrentRunReport) when it happens.
  bool LoadFromFile(std::string_view fileName, TRunReport& report);
  // The same, and hands every live record to visitLiveRow in that one pass, read in as by Fetch,
  // once its memo references are checked (HasBadMemo tells): for what looks at every row before
  // the rows are decoded. A record that does not read fails the load.
  bool LoadFromFile(std::string_view fileName, TRunReport& report,
                    const std::function<void(int row)>& visitLiveRow);
  // The code page of the table's ANSI text (C and D cells, column names, the message records);
  // set it before LoadFromFile. With windows-1250 the C and D cells are taken as DOS Latin-2
  // (IBM852) bytes and converted to windows-1250, as the messenger stored them; with any other
  // page they are that page's bytes as they are.
  TCharset Charset() const { return FCharset; }
  void SetCharset(TCharset charset) { FCharset = charset; }

  // The first column whose stored name equals name with a-z turned into capitals; nullptr
  // when none matches.
  PColumn FindColumn(std::string_view name) const;

  // The number of records: at most the largest int, as rows are numbered with int; a table of
  // more is refused by LoadFromFile ("File too large.").
  std::int64_t Count() const { return FItemCount; }
  // True when a memo reference of the record points outside the memo file: its text is lost
  // in this file, and an empty text in its place would be wrong.
  bool HasBadMemo(int row) const;
  // Reads a record and its memos into the read windows, so that its cells need no further read.
  // False when the table or its memo file got shorter than it was at the load, or a read
  // failed: reported once ("File truncated.", or the system's error), and from then on no cell
  // of the table reads anything (ReadFailed). Nothing read from such a table may be used.
  bool Fetch(int row) const;
  bool ReadFailed() const { return FReadFailed; }
  TDateTime FileDate() const { return FFileDate; }
  const std::string& FileName() const { return FFileName; }
  int ColumnCount() const { return FColumnCount; }
  std::span<const TColumn> Columns() const {
    return std::span<const TColumn>(FColumns.data(), static_cast<std::size_t>(FColumnCount));
  }

  // Per record: true when the record is live, false when it is marked deleted.
  std::vector<bool> Rows;

 private:
  friend struct TColumn;
  struct TWindow;  // a stretch of a file read into memory

  void Clear();
  // Forgets the records after a failed load; the columns read so far stay.
  void DropRecords();
  // The stored bytes of a record (deletion mark first); nullptr for an index outside the table
  // or after a failed read.
  const unsigned char* Record(int row) const;
  // need bytes of the memo file from offset, through the window of memo column index; nullptr
  // after a failed read.
  const unsigned char* MemoBytes(int index, std::uint64_t offset, std::size_t need) const;
  // Reads the memos of a record that lie close together into the row window at once; true when
  // it holds every memo of the record now.
  bool FetchRowMemos(int row, const unsigned char* record) const;
  // Reports a read of the table or memo file that failed after the load.
  void ReadFailure(const std::string& fileName, int status, int errorCode) const;
  bool Load(std::string_view fileName, TRunReport* report,
            const std::function<void(int row)>* visitLiveRow);
  TRunReport& Report() const { return FReport != nullptr ? *FReport : CurrentRunReport(); }
  // One pass over the records: deletion marks, the first double of each number column, and
  // every memo reference checked in record order (damaged ones read as empty); each live record
  // then to visitLiveRow when given. False when the files could not be read as they were at the
  // load (reported).
  bool ScanRecords(std::optional<std::int64_t>& firstBadMemoRow,
                   const std::function<void(int row)>* visitLiveRow);

  std::string FFileName;
  TCharset FCharset = kDefaultCharset;
  std::vector<TColumn> FColumns;
  int FColumnCount = 0;
  TDateTime FFileDate = 0;
  std::int64_t FItemCount = 0;

  TFd FTableFile;
  TFd FMemoFile;
  std::string FMemoName;
  std::uint64_t FDataOffset = 0;      // of the first record in the table file
  std::uint64_t FMemoSize = 0;        // as it was at the load
  std::unique_ptr<TWindow> FRecords;  // whole records, from record FWindowFirst on
  mutable std::size_t FWindowFirst = 0;
  mutable std::size_t FWindowRows = 0;
  // One per memo column, then the row window (filled by Fetch only, read by every column).
  mutable std::vector<TWindow> FMemoWindows;
  std::vector<PColumn> FMemoColumns;                  // the memo columns wide enough for a block
  mutable std::vector<std::uint64_t> FRowMemoStarts;  // FetchRowMemos' scratch, one per memo column
  mutable bool FReadFailed = false;
  TRunReport* FReport = nullptr;
  std::size_t FRecordSize = 0;
  std::uint64_t FMemoBlockSize = 0;
  int FMemoColumnCount = 0;
  std::vector<bool> FBadMemo;  // per record and memo column: a damaged reference
};

}  // namespace parlovex
