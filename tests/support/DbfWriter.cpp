/*
 * Builds dBase table bytes and FoxPro memo bytes in memory. The constructor starts the memo with
 * its header block, AddRecord turns cells into fixed-width field bytes and appends memo entries in
 * whole blocks, and TableBytes and MemoBytes complete the headers from what was gathered. Write
 * saves both files. Header overrides let tests write counts and sizes that disagree with the
 * records, and the ICQ helpers fill a writer with message rows.
 */
#include "support/DbfWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace parlovex::test {

namespace {

// Low byte first: 0x0121 puts 0x21 at at and 0x01 at at+1; bits above 16 are dropped.
void PutLE16(std::string& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutLE32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// High byte first, for the memo header words and memo entry headers.
void PutBE32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// Truncates any existing file, and throws when the open or the write failed.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// Block 0 is at least 8 bytes so that both header words fit even with a block size below 8;
// MemoBytes fills in the next free block at offset 0.
DbfWriter::DbfWriter(std::vector<DbfField> fields, std::uint32_t memoBlockSize)
    : FFields(std::move(fields)), FBlockSize(memoBlockSize) {
  // Block 0 holds the memo header: next free block, block size.
  FMemo.assign(std::max<std::uint32_t>(FBlockSize, 8), '\0');
  PutBE32(FMemo, 4, FBlockSize);
}

void DbfWriter::SetDate(std::uint8_t year, std::uint8_t month, std::uint8_t day) {
  FYear = year;
  FMonth = month;
  FDay = day;
}

// The extra byte is the deletion flag that starts every record.
int DbfWriter::RecordSize() const {
  int size = 1;
  for (const DbfField& field : FFields) size += field.Width;
  return size;
}

bool DbfWriter::HasMemo() const {
  return std::any_of(FFields.begin(), FFields.end(),
                     [](const DbfField& f) { return f.Type == 'M'; });
}

// Throws unless there is exactly one value per field; the record starts with "*" when deleted,
// else with a blank.
void DbfWriter::AddRecord(const std::vector<std::string>& values, bool deleted) {
  if (values.size() != FFields.size()) throw std::invalid_argument("one value per field");
  std::string record(1, deleted ? '*' : ' ');
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    const DbfField& field = FFields[i];
    const auto width = static_cast<std::size_t>(field.Width);
    std::string cell = values[i];
    switch (field.Type) {
      case 'M': {
        std::string pointer(width, '\0');
        if (!cell.empty()) {
          // With the default block size of 64, the first memo goes to block 1. A 100-byte text
          // takes 8+100 bytes, padded to 128, so the next memo goes to block 3.
          const auto block = static_cast<std::uint32_t>(FMemo.size() / FBlockSize);
          std::string entry(8, '\0');
          PutBE32(entry, 0, 1);  // 1: text memo
          PutBE32(entry, 4, static_cast<std::uint32_t>(cell.size()));
          entry += cell;
          entry.resize((entry.size() + FBlockSize - 1) / FBlockSize * FBlockSize, '\0');
          FMemo += entry;
          // A memo field narrower than 4 bytes keeps an all-zero pointer.
          if (width >= 4) PutLE32(pointer, 0, block);
        }
        cell = pointer;
        break;
      }
      case 'N':
        // Numbers are right-aligned with leading blanks; a longer value is cut at the right by the
        // resize below.
        if (cell.size() < width) cell.insert(0, width - cell.size(), ' ');
        break;
      case 'W':
        cell.resize(std::max(cell.size(), width), '\0');
        break;
      default:
        cell.resize(std::max(cell.size(), width), ' ');
        break;
    }
    // Every cell ends up exactly as wide as its field.
    cell.resize(width);
    record += cell;
  }
  FRecords.push_back(std::move(record));
}

// The bytes form the whole record, flag byte included, and are not checked against the fields or
// RecordSize.
void DbfWriter::AddRawRecord(std::string_view recordBytes) {
  FRecords.emplace_back(recordBytes);
}

std::string DbfWriter::TableBytes() const {
  // 32 header bytes, 32 per field descriptor and one terminator byte; the ten ICQ fields give 353.
  const std::size_t headerSize = 32 + 32 * FFields.size() + 1;
  std::string out(headerSize, '\0');
  out[0] = static_cast<char>(FVersion);
  out[1] = static_cast<char>(FYear);
  out[2] = static_cast<char>(FMonth);
  out[3] = static_cast<char>(FDay);
  // When set, the overrides replace the true count and record size.
  PutLE32(out, 4,
          FHasCountOverride ? FRecordCountOverride : static_cast<std::uint32_t>(FRecords.size()));
  PutLE16(out, 8, static_cast<std::uint32_t>(headerSize));
  PutLE16(out, 10,
          FHasSizeOverride ? FRecordSizeOverride : static_cast<std::uint32_t>(RecordSize()));
  std::size_t at = 32;
  int offset = 1;
  for (const DbfField& field : FFields) {
    // Names are cut to 11 bytes, and the rest of the name slot stays zero.
    std::copy_n(field.Name.begin(), std::min<std::size_t>(field.Name.size(), 11), out.begin() + at);
    out[at + 11] = field.Type;
    // Field offsets start at 1, after the deletion flag.
    PutLE32(out, at + 12, static_cast<std::uint32_t>(offset));
    out[at + 16] = static_cast<char>(field.Width);
    offset += field.Width;
    at += 32;
  }
  out[at] = 0x0D;
  for (const std::string& record : FRecords) out += record;
  // The end-of-file byte is written unless it was turned off.
  if (FEndOfFileMark) out += '\x1A';
  return out;
}

std::string DbfWriter::MemoBytes() const {
  std::string out = FMemo;
  // Because entries are padded to whole blocks, size divided by block size is the next free block:
  // 64 + 128 bytes give 3.
  PutBE32(out, 0, static_cast<std::uint32_t>(FMemo.size() / FBlockSize));
  return out;
}

std::string DbfWriter::Write(const std::string& tablePath) const {
  WriteFile(tablePath, TableBytes());
  if (HasMemo()) {
    // replace_extension swaps the table's extension, so "t.dbf" gets "t.fpt" beside it.
    WriteFile(std::filesystem::path(tablePath).replace_extension(".fpt").string(), MemoBytes());
  }
  return tablePath;
}

std::vector<DbfField> IcqMessageFields() {
  // The widths plus the flag byte give a record size of 112.
  return {{"ID", 'N', 10},   {"USERID", 'C', 20}, {"SUBJECT", 'M', 4}, {"FOLDERID", 'N', 5},
          {"GUID", 'C', 38}, {"EXTID", 'N', 5},   {"TIME", 'C', 20},   {"UNREAD", 'L', 1},
          {"ALL", 'M', 4},   {"ALL2", 'M', 4}};
}

// The length is little-endian at offset 42 and the text starts at 46. At least one zero byte
// follows and the record is padded to 69, so a 5-byte text gives 69 bytes and a 30-byte text gives
// 77.
std::string IcqMessageRecord(std::string_view ansiText) {
  std::string record(46, '\0');
  PutLE32(record, 42, static_cast<std::uint32_t>(ansiText.size()));
  record += ansiText;
  record.resize(std::max<std::size_t>(record.size() + 1, 69), '\0');
  return record;
}

DbfWriter IcqMessageTable(const std::vector<IcqMessage>& messages) {
  DbfWriter writer(IcqMessageFields());
  std::int64_t row = 0;
  for (const IcqMessage& message : messages) {
    ++row;
    std::string unicode;
    // Each UTF-16 unit is stored low byte first; an empty string leaves the ALL2 cell empty, so it
    // gets no memo.
    for (char16_t unit : message.Unicode) {
      unicode += static_cast<char>(unit & 0xFF);
      unicode += static_cast<char>(unit >> 8);
    }
    // Values follow IcqMessageFields' order. An Id of 0 takes the 1-based row, UNREAD is "F" and
    // the GUID is all zeros.
    writer.AddRecord(
        {std::to_string(message.Id != 0 ? message.Id : row), message.UserId, message.Subject,
         std::to_string(message.FolderId), "{00000000-0000-0000-0000-000000000000}",
         std::to_string(message.ExtId), message.Time, "F", IcqMessageRecord(message.Text), unicode},
        message.Deleted);
  }
  return writer;
}

std::string WriteIcqMessageTable(const std::string& tablePath,
                                 const std::vector<IcqMessage>& messages) {
  return IcqMessageTable(messages).Write(tablePath);
}

}  // namespace parlovex::test
