// Writes dBase tables with a FoxPro memo file byte by byte, independent of the program's table
// reader: a general table writer and the ICQ 2003b message table built on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parlovex::test {

struct DbfField {
  std::string Name;  // up to 11 characters
  char Type = 'C';   // C, D, L, M, N, W or any other letter
  int Width = 1;     // 0..255
};

// A table in memory. Cell values are raw bytes: C, D, N, L and other kinds are padded with
// blanks (N on the left) or cut to the field width; a W cell is written as given and padded
// with zero bytes; an M cell is the memo's bytes (an empty cell gets block number 0).
class DbfWriter {
 public:
  explicit DbfWriter(std::vector<DbfField> fields, std::uint32_t memoBlockSize = 64);

  // Appends a record; values has one cell per field. deleted writes the flag "*".
  void AddRecord(const std::vector<std::string>& values, bool deleted = false);
  // Appends a record whose memo cells hold these raw field bytes instead of a new memo.
  void AddRawRecord(std::string_view recordBytes);

  // Header settings, for damaged tables. By default they are right.
  void SetVersion(std::uint8_t version) { FVersion = version; }
  void SetDate(std::uint8_t year, std::uint8_t month, std::uint8_t day);
  void SetRecordCount(std::uint32_t count) {
    FRecordCountOverride = count;
    FHasCountOverride = true;
  }
  void SetRecordSize(std::uint16_t size) {
    FRecordSizeOverride = size;
    FHasSizeOverride = true;
  }
  void SetEndOfFileMark(bool on) { FEndOfFileMark = on; }

  // The record size that the fields give: 1 + the sum of the widths.
  int RecordSize() const;
  std::string TableBytes() const;
  std::string MemoBytes() const;
  bool HasMemo() const;

  // Writes the table and, when a field is a memo, the memo file beside it (same name with the
  // extension ".fpt"). Returns the table's path.
  std::string Write(const std::string& tablePath) const;

 private:
  std::vector<DbfField> FFields;
  std::uint32_t FBlockSize;
  std::vector<std::string> FRecords;
  std::string FMemo;
  std::uint8_t FVersion = 0x30;
  std::uint8_t FYear = 4, FMonth = 3, FDay = 1;
  std::uint32_t FRecordCountOverride = 0;
  bool FHasCountOverride = false;
  std::uint16_t FRecordSizeOverride = 0;
  bool FHasSizeOverride = false;
  bool FEndOfFileMark = true;
};

// One ICQ 2003b message.
struct IcqMessage {
  std::int64_t Id = 0;        // 0: the 1-based row number
  std::string UserId;         // the contact's number as text
  std::string Subject = "x";  // empty: an empty SUBJECT memo
  int FolderId = 4;           // 4 sent, 5 or 1 received
  int ExtId = 0;
  std::string Time;        // 20 characters "YYYYMMDDhh:mm:ss.zzz"
  std::string Text;        // windows-1250 bytes: the text of the ALL memo record
  std::u16string Unicode;  // the ALL2 memo (UTF-16); empty: no ALL2 memo
  bool Deleted = false;
};

// The columns of the ICQ 2003b message table: ID N(10), USERID C(20), SUBJECT M, FOLDERID N(5),
// GUID C(38), EXTID N(5), TIME C(20), UNREAD L, ALL M, ALL2 M.
std::vector<DbfField> IcqMessageFields();
// The ALL memo of an ANSI text: a record of at least 69 bytes with the text's length at offset
// 42 and the text from offset 46.
std::string IcqMessageRecord(std::string_view ansiText);
// The table of these messages, ready to write.
DbfWriter IcqMessageTable(const std::vector<IcqMessage>& messages);
// Writes the table (and its ".fpt") and returns the table's path.
std::string WriteIcqMessageTable(const std::string& tablePath,
                                 const std::vector<IcqMessage>& messages);

}  // namespace parlovex::test
