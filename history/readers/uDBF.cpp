// Loading of the ICQ 2003b table and its memo file; the cells are decoded on demand (uDBFCell).
#include "history/readers/uDBF.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/core/uCharset.h"
#include "framework/core/uFile.h"
#include "framework/core/uFiles.h"
#include "framework/core/uInputFormat.h"
#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"
#include "framework/platform/uAscii.h"
#include "framework/platform/uFd.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"

namespace parlovex {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
// A 16-bit header size leaves room for at most this many descriptors in front of the records;
// a longer list is junk and is handled like a list without its end mark.
constexpr int kMaxDescriptors = (65535 - 32) / 32;
// Records are numbered with int (the row numbers of the table's interface and of its run
// messages), so a table of more records is more than this program can hold, though the header's
// 32-bit count can name up to twice as many. Such a table has at least 2 GiB of records, which
// are read whole into memory; no message table comes near that.
constexpr std::int64_t kMaxRecords = std::numeric_limits<int>::max();

bool IsBlankChar(unsigned char ch) {
  return ch == 0 || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\r' || ch == ' ';
}

std::uint32_t ReadLE32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t ReadBE32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

TVarType KindOfLetter(unsigned char letter) {
  switch (letter) {
    case 'C':
    case 'D':
      return vtByteString;
    case 'L':
      return vtBoolean;
    case 'M':
      return vtMemo;
    case 'N':
      return vtInteger;
    case 'W':
      return vtWideString;
    default:
      return vtNull;
  }
}

// The memo file beside a table: the same name with the extension ".fpt". When no file of
// exactly that name exists, a file whose name differs only in letter case is taken (tables
// copied from Windows often carry ".FPT").
std::string MemoFileName(std::string_view tableName) {
  std::string name = RemoveFileExt(tableName) + ".fpt";
  std::error_code error;
  if (std::filesystem::is_regular_file(name, error)) return name;
  const std::filesystem::path path(name);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const std::string wanted = path.filename().string();
  auto lower = [](const std::string& text) { return AsciiLower(text); };
  const std::string wantedLower = lower(wanted);
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string candidate = it->path().filename().string();
    if (lower(candidate) == wantedLower && it->is_regular_file(error)) {
      return it->path().string();
    }
  }
  return name;
}

}  // namespace

// The bytes of a whole file, read into memory. The table is not mapped: a file cut by another
// program while it is read would end the process on the first access past the new end, whereas
// a read simply comes back short.
struct TDBF::TBlock {
  const unsigned char* Data = nullptr;
  std::size_t Size = 0;

  // Room for size bytes, filled by the caller through Writable().
  void Adopt(std::size_t size) {
    FBytes = std::make_unique_for_overwrite<unsigned char[]>(size);
    Data = FBytes.get();
    Size = size;
  }
  unsigned char* Writable() { return FBytes.get(); }

  enum class TStatus { Read, Missing, Truncated, TooLarge, Failed };

  // Reads the whole file as it is when opened. Truncated: the file got shorter while it was
  // read; TooLarge: there is no memory for it; Failed: it did not open or a read failed
  // (errorCode holds the error).
  static TStatus Load(const std::string& name, std::unique_ptr<TBlock>& block, int& errorCode) {
    errorCode = 0;
    const TFd file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
      errorCode = errno;
      return errno == ENOENT ? TStatus::Missing : TStatus::Failed;
    }
    const int handle = file.Get();
    struct stat st {};
    if (::fstat(handle, &st) != 0) {
      errorCode = errno;
      return TStatus::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
      errorCode = EISDIR;
      return TStatus::Failed;
    }
    ::posix_fadvise(handle, 0, 0, POSIX_FADV_SEQUENTIAL);
    block = std::make_unique<TBlock>();
    const auto size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
    try {
      block->Adopt(size);
    } catch (const std::bad_alloc&) {
      block.reset();
      return TStatus::TooLarge;
    }
    std::size_t done = 0;
    while (done < size) {
      const std::size_t chunk = std::min<std::size_t>(size - done, std::size_t{1} << 30);
      const ssize_t n = RetryOnInterrupt([&] {
        return ::pread(handle, block->Writable() + done, chunk, static_cast<off_t>(done));
      });
      if (n < 0) {
        errorCode = errno;
        block.reset();
        return TStatus::Failed;
      }
      if (n == 0) {
        block.reset();
        return TStatus::Truncated;
      }
      done += static_cast<std::size_t>(n);
    }
    return TStatus::Read;
  }

 private:
  std::unique_ptr<unsigned char[]> FBytes;
};

TTableFileCheck CheckTableFile(std::string_view fileName) {
  TTableFileCheck check;
  const std::string name(fileName);
  const TFd file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!file.Valid() || ::fstat(file.Get(), &st) != 0) {
    check.Kind = tkUnreadable;
    check.ErrorCode = errno;
    return check;
  }
  if (!S_ISREG(st.st_mode)) {
    check.Kind = tkUnreadable;
    check.ErrorCode = EISDIR;
    return check;
  }
  // The header, every descriptor the header can hold and the end mark behind them.
  std::string head(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)),
                              kHeaderSize + kDescriptorSize * kMaxDescriptors + 1),
      '\0');
  std::size_t done = 0;
  while (done < head.size()) {
    const ssize_t n = RetryOnInterrupt([&] {
      return ::pread(file.Get(), head.data() + done, head.size() - done, static_cast<off_t>(done));
    });
    if (n < 0) {
      check.Kind = tkUnreadable;
      check.ErrorCode = errno;
      return check;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  head.resize(done);
  const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
  const auto notATable = [&check] {
    check.Kind = tkNotATable;
    check.ColumnNames.clear();
    return check;
  };
  bool hasMemo = false;
  bool hasData = false;
  std::size_t at = kHeaderSize;
  for (;; at += kDescriptorSize) {
    if (at >= head.size()) return notATable();
    if (bytes[at] == 0x0D) break;
    if (head.size() - at < kDescriptorSize) return notATable();
    const unsigned char* descriptor = bytes + at;
    std::size_t nameLength = 0;
    while (nameLength < 11 && descriptor[nameLength] != 0) ++nameLength;
    while (nameLength > 0 && IsBlankChar(descriptor[nameLength - 1])) --nameLength;
    const unsigned char type = descriptor[11];
    // Text and other files seldom pass: their lines hold control characters where names are,
    // and small letters or blanks where the type letters are.
    const bool goodName = nameLength > 0 && std::none_of(descriptor, descriptor + nameLength,
                                                         [](unsigned char b) { return b < 0x20; });
    const bool goodType = (type >= 'A' && type <= 'Z') || type == '@' || type == '+' || type == '0';
    if (!goodName || !goodType) return notATable();
    check.ColumnNames.push_back(
        AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(descriptor), nameLength)));
    if (KindOfLetter(type) == vtMemo && descriptor[16] > 0) hasMemo = true;
    if (descriptor[16] > 0) hasData = true;
  }
  if (check.ColumnNames.empty()) return notATable();
  if (!hasData) {
    check.Kind = tkNoData;
    return check;
  }
  if (hasMemo) {
    std::string memoName = MemoFileName(name);
    std::error_code error;
    if (!std::filesystem::exists(memoName, error)) {
      check.Kind = tkMemoMissing;
      check.MemoFileName = std::move(memoName);
    }
  }
  return check;
}

std::string_view TColumn::Field(int row) const {
  const unsigned char* record = FTable ? FTable->Record(row) : nullptr;
  if (!record) return {};
  return std::string_view(reinterpret_cast<const char*>(record) + 1 + FOffset,
                          static_cast<std::size_t>(Width));
}

std::string_view TColumn::Memo(int row) const {
  if (Typ != vtMemo || Width < 4) return {};
  const unsigned char* record = FTable ? FTable->Record(row) : nullptr;
  if (!record) return {};
  const std::uint64_t block = ReadLE32(record + 1 + FOffset);
  const std::size_t cell =
      static_cast<std::size_t>(row) * static_cast<std::size_t>(FTable->FMemoColumnCount) +
      static_cast<std::size_t>(FMemoIndex);
  if (block == 0 || FTable->FBadMemo[cell]) return {};
  // Checked at load: the reference lies inside the memo file.
  const unsigned char* start = FTable->FMemoBytes->Data + block * FTable->FMemoBlockSize;
  return std::string_view(reinterpret_cast<const char*>(start) + 8, ReadBE32(start + 4));
}

TVariant TColumn::Item(int row) const {
  if (Width <= 0) return {};
  const std::string_view field = Field(row);
  if (field.empty()) return {};
  switch (Typ) {
    case vtByteString:
      return FieldByteText(field, FTable->FCharset);
    case vtInteger:
    case vtDouble: {
      if (field.find('.') != std::string_view::npos) return FieldDouble(field);
      TVariant number = FieldInteger(field);
      // Records behind the first one with a decimal point hold doubles.
      if (FFirstDoubleRow >= 0 && row > FFirstDoubleRow && number.index() == 1) {
        return static_cast<double>(std::get<std::int32_t>(number));
      }
      return number;
    }
    case vtBoolean:
      return FieldBoolean(field);
    case vtWideString:
      return FieldWideText(field);
    case vtMemo:
      return std::string(Memo(row));
    default:
      return {};
  }
}

TDBF::TDBF() = default;

TDBF::~TDBF() {
  Clear();
}

void TDBF::Clear() {
  FColumns.clear();
  FTableBytes.reset();
  FMemoBytes.reset();
  FRecords = nullptr;
  FRecordSize = 0;
  FMemoBlockSize = 0;
  FMemoColumnCount = 0;
  FBadMemo.clear();
  Rows.clear();
  FColumnCount = 0;
  FItemCount = 0;
  FFileName.clear();
  FFileDate = 0;
}

PColumn TDBF::FindColumn(std::string_view name) const {
  const std::string upper = AsciiUpper(name);
  for (const TColumn& column : Columns()) {
    if (column.Name == upper) return &column;
  }
  return nullptr;
}

bool TDBF::HasBadMemo(int row) const {
  if (row < 0 || row >= FItemCount || FMemoColumnCount == 0) return false;
  const auto first = static_cast<std::size_t>(row) * static_cast<std::size_t>(FMemoColumnCount);
  for (std::size_t i = 0; i < static_cast<std::size_t>(FMemoColumnCount); ++i)
    if (FBadMemo[first + i]) return true;
  return false;
}

const unsigned char* TDBF::Record(int row) const {
  if (row < 0 || row >= FItemCount) return nullptr;
  return FRecords + static_cast<std::size_t>(row) * FRecordSize;
}

std::optional<std::int64_t> TDBF::CheckMemos() {
  const auto count = static_cast<std::size_t>(FItemCount);
  const unsigned char* memo = FMemoBytes ? FMemoBytes->Data : nullptr;
  const std::uint64_t size = FMemoBytes ? FMemoBytes->Size : 0;
  FMemoBlockSize = size >= 8 ? ReadBE32(memo + 4) : 0;
  // Distinct memos never overlap, so all of them together are smaller than the memo file;
  // references that make them larger point into the same blocks again and again.
  std::uint64_t budget = size;
  std::optional<std::int64_t> firstBad;
  std::size_t cell = 0;
  for (std::size_t r = 0; r < count; ++r) {
    const unsigned char* record = FRecords + r * FRecordSize;
    for (const TColumn& column : FColumns) {
      if (column.Typ != vtMemo || column.Width == 0) continue;
      const unsigned char* field = record + 1 + column.FOffset;
      bool good = true;
      if (column.Width < 4) {
        // Too narrow for a block number: nothing can be read from it.
        good = std::all_of(field, field + column.Width, [](unsigned char b) { return b == 0; });
      } else if (const std::uint64_t block = ReadLE32(field); block != 0) {
        const std::uint64_t start = block * FMemoBlockSize;
        good = FMemoBlockSize != 0 && start <= size && size - start >= 8;
        if (good) {
          const std::uint64_t length = ReadBE32(memo + start + 4);
          good = length <= size - start - 8 && length <= budget;
          if (good) budget -= length;
        }
      }
      if (!good) {
        FBadMemo[cell] = true;
        if (!firstBad) firstBad = static_cast<std::int64_t>(r);
      }
      ++cell;
    }
  }
  return firstBad;
}

bool TDBF::LoadFromFile(std::string_view fileName) {
  Clear();
  FFileName = std::string(fileName);
  TFile file;
  // The table is binary: positions count from its first byte, whatever that byte looks like.
  if (!file.Open(FFileName, fmReadOnly, kFileFlagSequentialScan | kFileFlagNoBom)) return false;

  unsigned char header[kHeaderSize];
  if (file.FileSize() < static_cast<std::int64_t>(kHeaderSize) ||
      !file.BlockRead(header, sizeof header)) {
    file.Close(false, false);
    ReportFileError(FFileName, kMsgFileTruncated);
    return false;
  }
  const int yearBase = header[0] == 3 ? 1900 : 2000;
  // A header date that is no calendar date leaves FileDate 0; nothing else depends on it.
  FFileDate = TryEncodeDate(yearBase + header[1], header[2], header[3]).value_or(0);
  const std::uint32_t headerCount = ReadLE32(header + 4);
  const std::uint16_t headerSize = static_cast<std::uint16_t>(header[8] | header[9] << 8);
  const std::uint16_t headerRecordSize = static_cast<std::uint16_t>(header[10] | header[11] << 8);

  std::int64_t widthSum = 0;
  for (;;) {
    unsigned char descriptor[kDescriptorSize];
    const std::int64_t left = file.FileSize() - file.FilePos();
    const std::size_t take =
        static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, kDescriptorSize));
    if (take > 0 && !file.BlockRead(descriptor, take)) {
      file.Close(false, false);
      return false;
    }
    if (take > 0 && descriptor[0] == 0x0D) break;
    if (take < kDescriptorSize || file.Eof() || FColumnCount >= kMaxDescriptors) {
      // No end mark before the end of the file: the columns read so far stay, no records.
      file.Close(false, false);
      ReportFileError(FFileName, kMsgFileTruncated);
      return false;
    }
    TColumn column;
    std::size_t nameLength = 0;
    while (nameLength < 11 && descriptor[nameLength] != 0) ++nameLength;
    while (nameLength > 0 && IsBlankChar(descriptor[nameLength - 1])) --nameLength;
    column.Name = AnsiToUtf8(
        std::string_view(reinterpret_cast<const char*>(descriptor), nameLength), FCharset);
    column.Typ = KindOfLetter(descriptor[11]);
    column.Width = descriptor[16];
    column.FTable = this;
    column.FOffset = static_cast<std::size_t>(widthSum);
    if (column.Typ == vtMemo && column.Width > 0) column.FMemoIndex = FMemoColumnCount++;
    widthSum += column.Width;
    FColumns.push_back(std::move(column));
    ++FColumnCount;
  }

  const std::int64_t recordSize = widthSum + 1;
  if (recordSize != headerRecordSize) ReportFileError(FFileName, kMsgRowSizeMishmash);
  if (!file.Seek(headerSize)) {
    file.Close(false, false);
    return false;
  }
  const std::int64_t remaining = std::max<std::int64_t>(file.FileSize() - file.FilePos(), 0);
  std::int64_t records = headerCount;
  const bool truncated = remaining < records * recordSize;
  if (truncated) records = remaining / recordSize;
  file.Close(false, false);
  // Refused before anything is read: the file is as long as its records.
  if (records > kMaxRecords) {
    ReportFileError(FFileName, kMsgFileTooLarge);
    return false;
  }
  if (truncated)
    ReportFileError(FFileName, kMsgFileTruncated);
  else if (remaining > records * recordSize + 1)
    ReportFileError(FFileName, kMsgFileTooLarge);
  const auto dataSize = static_cast<std::size_t>(records * recordSize);
  // The whole file is read once more in one go; one that got shorter since its size was taken
  // is being changed by another program, and nothing read from it is used.
  if (dataSize > 0) {
    int errorCode = 0;
    const TBlock::TStatus status = TBlock::Load(FFileName, FTableBytes, errorCode);
    if (status == TBlock::TStatus::Failed || status == TBlock::TStatus::Missing) {
      ReportIOError(FFileName, errorCode);
      FTableBytes.reset();
      return false;
    }
    if (status == TBlock::TStatus::TooLarge) {
      ReportFileError(FFileName, kMsgFileTooLarge);
      return false;
    }
    if (status == TBlock::TStatus::Truncated || FTableBytes->Size < headerSize ||
        FTableBytes->Size - headerSize < dataSize) {
      ReportFileError(FFileName, kMsgFileTruncated);
      FTableBytes.reset();
      return false;
    }
    FRecords = FTableBytes->Data + headerSize;
  }
  // A memo column without its memo file would turn every message into one without text.
  if (FMemoColumnCount > 0) {
    const std::string memoName = MemoFileName(FFileName);
    int errorCode = 0;
    const TBlock::TStatus status = TBlock::Load(memoName, FMemoBytes, errorCode);
    if (status != TBlock::TStatus::Read) {
      if (status == TBlock::TStatus::Missing)
        AddRunMessage(kMsgMemoFileNotFound, {memoName}, mlError);
      else if (status == TBlock::TStatus::Truncated)
        ReportFileError(memoName, kMsgFileTruncated);
      else if (status == TBlock::TStatus::TooLarge)
        ReportFileError(memoName, kMsgFileTooLarge);
      else
        ReportIOError(memoName, errorCode);
      FTableBytes.reset();
      FMemoBytes.reset();
      FRecords = nullptr;
      return false;
    }
  }

  const std::size_t count = static_cast<std::size_t>(records);
  FRecordSize = static_cast<std::size_t>(recordSize);
  try {
    Rows.assign(count, false);
    FBadMemo.assign(count * static_cast<std::size_t>(FMemoColumnCount), false);
  } catch (const std::bad_alloc&) {
    ReportFileError(FFileName, kMsgFileTooLarge);
    Rows.clear();
    FBadMemo.clear();
    FTableBytes.reset();
    FMemoBytes.reset();
    FRecords = nullptr;
    return false;
  }
  FItemCount = records;
  for (std::size_t r = 0; r < count; ++r) Rows[r] = FRecords[r * FRecordSize] == 0x20;

  // A number column holds doubles once a record has a decimal point. Without records there is
  // no record block to point into (FRecords stays null).
  for (TColumn& column : FColumns) {
    if (column.Typ != vtInteger || column.Width == 0 || count == 0) continue;
    const char* field = reinterpret_cast<const char*>(FRecords) + 1 + column.FOffset;
    for (std::size_t r = 0; r < count; ++r, field += FRecordSize) {
      if (std::memchr(field, '.', static_cast<std::size_t>(column.Width))) {
        column.Typ = vtDouble;
        column.FFirstDoubleRow = static_cast<std::int64_t>(r);
        break;
      }
    }
  }

  if (const std::optional<std::int64_t> firstBadMemoRow = CheckMemos()) {
    AddRunMessage(kMsgBadMemo, {Int64ToText(*firstBadMemoRow + 1, 0, nkLocale), FFileName},
                  mlError);
  }
  return true;
}

}  // namespace parlovex
