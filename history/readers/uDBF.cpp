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
#include "framework/core/uFileOperations.h"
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

// A stretch of a file read into memory. The table is not mapped: a file cut by another program
// while it is read would end the process on the first access past the new end, whereas a read
// simply comes back short.
struct TDBF::TWindow {
  enum TStatus { Read, Truncated, TooLarge, Failed };

  std::unique_ptr<unsigned char[]> Bytes;
  std::size_t Capacity = 0;
  std::uint64_t Start = 0;
  std::size_t Length = 0;
  std::size_t Uses = 0;  // reads served since the last fill

  bool Holds(std::uint64_t offset, std::size_t need) const {
    return Length > 0 && offset >= Start && offset - Start <= Length &&
           Length - (offset - Start) >= need;
  }
  // How much to read for a request of need bytes: a large window while the reads run through
  // the file in order, a small one while every window served one read only (references in no
  // order would otherwise read a large window each).
  std::size_t Span(std::size_t need) const {
    const std::size_t span = Length == 0 || Uses > 1 ? kLargeSpan : kSmallSpan;
    return std::max(need, span);
  }
  // Reads length bytes from offset; the file is known to have had them at the load, so a short
  // read means it got shorter since.
  TStatus Fill(int handle, std::uint64_t offset, std::size_t length, int& errorCode) {
    Length = 0;
    Uses = 0;
    if (length > Capacity) {
      try {
        Bytes = std::make_unique_for_overwrite<unsigned char[]>(length);
      } catch (const std::bad_alloc&) {
        Bytes.reset();
        Capacity = 0;
        return TooLarge;
      }
      Capacity = length;
    }
    std::size_t done = 0;
    while (done < length) {
      const std::size_t chunk = std::min<std::size_t>(length - done, std::size_t{1} << 30);
      const ssize_t n = RetryOnInterrupt([&] {
        return ::pread(handle, Bytes.get() + done, chunk, static_cast<off_t>(offset + done));
      });
      if (n < 0) {
        errorCode = errno;
        return Failed;
      }
      if (n == 0) return Truncated;
      done += static_cast<std::size_t>(n);
    }
    Start = offset;
    Length = length;
    return Read;
  }

  static constexpr std::size_t kLargeSpan = std::size_t{1} << 20;
  static constexpr std::size_t kSmallSpan = std::size_t{4} << 10;
};

namespace {

// Opens a file for reading and takes its size. Missing: errorCode ENOENT.
TFd OpenForReading(const std::string& name, std::uint64_t& size, int& errorCode) {
  errorCode = 0;
  TFd file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) {
    errorCode = errno;
    return file;
  }
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    errorCode = S_ISREG(st.st_mode) ? errno : EISDIR;
    file.Reset();
    return file;
  }
  size = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return file;
}

}  // namespace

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
  const std::uint64_t start = block * FTable->FMemoBlockSize;
  const unsigned char* head = FTable->MemoBytes(FMemoIndex, start, 8);
  if (!head) return {};
  const std::uint32_t length = ReadBE32(head + 4);
  const unsigned char* memo = FTable->MemoBytes(FMemoIndex, start, std::size_t{8} + length);
  if (!memo) return {};
  return std::string_view(reinterpret_cast<const char*>(memo) + 8, length);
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
  DropRecords();
  FMemoColumnCount = 0;
  FColumnCount = 0;
  FFileName.clear();
  FFileDate = 0;
}

void TDBF::DropRecords() {
  FTableFile.Reset();
  FMemoFile.Reset();
  FMemoName.clear();
  FDataOffset = 0;
  FMemoSize = 0;
  FRecords.reset();
  FWindowFirst = 0;
  FWindowRows = 0;
  FMemoWindows.clear();
  FMemoColumns.clear();
  FRowMemoStarts.clear();
  FReadFailed = false;
  FRecordSize = 0;
  FMemoBlockSize = 0;
  FBadMemo.clear();
  Rows.clear();
  FItemCount = 0;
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
  if (row < 0 || row >= FItemCount || FReadFailed) return nullptr;
  const auto r = static_cast<std::size_t>(row);
  if (r < FWindowFirst || r - FWindowFirst >= FWindowRows) {
    const std::size_t rows = std::min(std::max<std::size_t>(TWindow::kLargeSpan / FRecordSize, 1),
                                      static_cast<std::size_t>(FItemCount) - r);
    int errorCode = 0;
    FWindowRows = 0;
    const TWindow::TStatus status = FRecords->Fill(FTableFile.Get(), FDataOffset + r * FRecordSize,
                                                   rows * FRecordSize, errorCode);
    if (status != TWindow::Read) {
      ReadFailure(FFileName, status, errorCode);
      return nullptr;
    }
    FWindowFirst = r;
    FWindowRows = rows;
  }
  return FRecords->Bytes.get() + (r - FWindowFirst) * FRecordSize;
}

const unsigned char* TDBF::MemoBytes(int index, std::uint64_t offset, std::size_t need) const {
  if (FReadFailed) return nullptr;
  if (offset > FMemoSize || need > FMemoSize - offset) {
    // The memo checked at load has grown past the end of the file since: the file changed.
    ReadFailure(FMemoName, TWindow::Truncated, 0);
    return nullptr;
  }
  // The window Fetch filled with the memos of a whole row; only Fetch refills it.
  if (TWindow& row = FMemoWindows.back(); row.Holds(offset, need))
    return row.Bytes.get() + (offset - row.Start);
  TWindow& window = FMemoWindows[static_cast<std::size_t>(index)];
  if (!window.Holds(offset, need)) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(window.Span(need), FMemoSize - offset));
    int errorCode = 0;
    const TWindow::TStatus status = window.Fill(FMemoFile.Get(), offset, length, errorCode);
    if (status != TWindow::Read) {
      ReadFailure(FMemoName, status, errorCode);
      return nullptr;
    }
  }
  ++window.Uses;
  return window.Bytes.get() + (offset - window.Start);
}

void TDBF::ReadFailure(const std::string& fileName, int status, int errorCode) const {
  if (FReadFailed) return;
  FReadFailed = true;
  if (status == TWindow::Truncated)
    Report().FileError(fileName, TRunText::rtFileTruncated);
  else if (status == TWindow::TooLarge)
    Report().FileError(fileName, TRunText::rtFileTooLarge);
  else
    Report().FileError(fileName, errorCode);
}

bool TDBF::Fetch(int row) const {
  const unsigned char* record = Record(row);
  if (!record) return !FReadFailed;
  // Memos the row window does not hold are read through their columns' windows.
  if (FMemoColumnCount > 0 && !FetchRowMemos(row, record) && !FReadFailed)
    for (const TColumn& column : Columns())
      if (column.FMemoIndex >= 0) column.Memo(row);
  return !FReadFailed;
}

bool TDBF::FetchRowMemos(int row, const unsigned char* record) const {
  // The memos of a row mostly lie side by side in the memo file: one read brings all of them
  // (and the next rows' memos) into the row window, instead of a read per memo column of
  // largely the same bytes.
  std::uint64_t first = FMemoSize;
  std::uint64_t last = 0;
  const std::size_t cells =
      static_cast<std::size_t>(row) * static_cast<std::size_t>(FMemoColumnCount);
  std::size_t count = 0;
  for (const PColumn column : FMemoColumns) {
    const std::uint64_t block = ReadLE32(record + 1 + column->FOffset);
    if (block == 0 || FBadMemo[cells + static_cast<std::size_t>(column->FMemoIndex)]) continue;
    // Checked at load: the reference and its 8-byte head lie inside the memo file.
    const std::uint64_t start = block * FMemoBlockSize;
    FRowMemoStarts[count++] = start;
    first = std::min(first, start);
    last = std::max(last, start + 8);
  }
  if (count == 0) return true;
  if (last - first > TWindow::kLargeSpan) return false;
  TWindow& window = FMemoWindows.back();
  const auto fill = [&](std::uint64_t length) {
    int errorCode = 0;
    const TWindow::TStatus status = window.Fill(
        FMemoFile.Get(), first,
        static_cast<std::size_t>(std::min<std::uint64_t>(length, FMemoSize - first)), errorCode);
    if (status != TWindow::Read) ReadFailure(FMemoName, status, errorCode);
    return status == TWindow::Read;
  };
  if (!window.Holds(first, static_cast<std::size_t>(last - first)) &&
      !fill(std::max<std::uint64_t>(TWindow::kLargeSpan, last - first)))
    return false;
  // The heads are there; the whole memos too, unless one runs past the window's end.
  std::uint64_t end = last;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t start = FRowMemoStarts[i];
    end = std::max(end, start + 8 + ReadBE32(window.Bytes.get() + (start - window.Start) + 4));
  }
  if (window.Holds(first, static_cast<std::size_t>(end - first))) return true;
  // A memo longer than the window, or one that now runs past the end of the file, is left to
  // its column's own window.
  if (end > FMemoSize || end - first > TWindow::kLargeSpan) return false;
  return fill(TWindow::kLargeSpan) && window.Holds(first, static_cast<std::size_t>(end - first));
}

bool TDBF::ScanRecords(std::optional<std::int64_t>& firstBadMemoRow,
                       const std::function<void(int row)>* visitLiveRow) {
  const auto count = static_cast<std::size_t>(FItemCount);
  TWindow memo;
  int errorCode = 0;
  const auto memoFailed = [&](TWindow::TStatus status) {
    ReadFailure(FMemoName, status, errorCode);
    return false;
  };
  if (FMemoColumnCount > 0 && FMemoSize >= 8) {
    if (const auto status = memo.Fill(FMemoFile.Get(), 0, 8, errorCode); status != TWindow::Read)
      return memoFailed(status);
    FMemoBlockSize = ReadBE32(memo.Bytes.get() + 4);
  }
  // Distinct memos never overlap, so all of them together are smaller than the memo file;
  // references that make them larger point into the same blocks again and again.
  std::uint64_t budget = FMemoSize;
  std::size_t cell = 0;
  // The row window, once the visited rows fill it, mostly holds the next rows' memo heads too.
  const TWindow& rowWindow = FMemoWindows.back();
  for (std::size_t r = 0; r < count; ++r) {
    const unsigned char* record = Record(static_cast<int>(r));
    if (!record) return false;
    Rows[r] = record[0] == 0x20;
    for (TColumn& column : FColumns) {
      if (column.Width == 0) continue;
      const unsigned char* field = record + 1 + column.FOffset;
      // A number column holds doubles from its first record with a decimal point on.
      if (column.Typ == vtInteger &&
          std::memchr(field, '.', static_cast<std::size_t>(column.Width))) {
        column.Typ = vtDouble;
        column.FFirstDoubleRow = static_cast<std::int64_t>(r);
      }
      if (column.Typ != vtMemo) continue;
      bool good = true;
      if (column.Width < 4) {
        // Too narrow for a block number: nothing can be read from it.
        good = std::all_of(field, field + column.Width, [](unsigned char b) { return b == 0; });
      } else if (const std::uint64_t block = ReadLE32(field); block != 0) {
        const std::uint64_t start = block * FMemoBlockSize;
        good = FMemoBlockSize != 0 && start <= FMemoSize && FMemoSize - start >= 8;
        if (good) {
          const unsigned char* head = nullptr;
          if (rowWindow.Holds(start, 8)) {
            head = rowWindow.Bytes.get() + (start - rowWindow.Start);
          } else {
            if (!memo.Holds(start, 8)) {
              const auto length = static_cast<std::size_t>(
                  std::min<std::uint64_t>(memo.Span(8), FMemoSize - start));
              if (const auto status = memo.Fill(FMemoFile.Get(), start, length, errorCode);
                  status != TWindow::Read)
                return memoFailed(status);
            }
            ++memo.Uses;
            head = memo.Bytes.get() + (start - memo.Start);
          }
          const std::uint64_t length = ReadBE32(head + 4);
          good = length <= FMemoSize - start - 8 && length <= budget;
          if (good) budget -= length;
        }
      }
      if (!good) {
        FBadMemo[cell] = true;
        if (!firstBadMemoRow) firstBadMemoRow = static_cast<std::int64_t>(r);
      }
      ++cell;
    }
    if (visitLiveRow && Rows[r]) {
      if (!Fetch(static_cast<int>(r))) return false;
      (*visitLiveRow)(static_cast<int>(r));
    }
  }
  return true;
}

bool TDBF::LoadFromFile(std::string_view fileName, TRunReport& report) {
  return Load(fileName, &report, nullptr);
}

bool TDBF::LoadFromFile(std::string_view fileName, TRunReport& report,
                        const std::function<void(int row)>& visitLiveRow) {
  return Load(fileName, &report, &visitLiveRow);
}

bool TDBF::Load(std::string_view fileName, TRunReport* report,
                const std::function<void(int row)>* visitLiveRow) {
  Clear();
  FReport = report;
  FFileName = std::string(fileName);
  TFile file;
  // The table is binary: positions count from its first byte, whatever that byte looks like.
  if (!file.Open(FFileName, fmReadOnly, kFileFlagSequentialScan | kFileFlagNoBom)) return false;

  unsigned char header[kHeaderSize];
  if (file.FileSize() < static_cast<std::int64_t>(kHeaderSize) ||
      !file.BlockRead(header, sizeof header)) {
    file.Close(false, false);
    Report().FileError(FFileName, TRunText::rtFileTruncated);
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
      Report().FileError(FFileName, TRunText::rtFileTruncated);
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
  if (recordSize != headerRecordSize) Report().FileError(FFileName, TRunText::rtRowSizeMishmash);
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
    Report().FileError(FFileName, TRunText::rtFileTooLarge);
    return false;
  }
  if (truncated)
    Report().FileError(FFileName, TRunText::rtFileTruncated);
  else if (remaining > records * recordSize + 1)
    Report().FileError(FFileName, TRunText::rtFileTooLarge);
  const auto dataSize = static_cast<std::uint64_t>(records * recordSize);
  // The records are read from the file as it is when opened once more; one that got shorter
  // since its size was taken is being changed by another program, and nothing read from it is
  // used.
  if (dataSize > 0) {
    int errorCode = 0;
    std::uint64_t size = 0;
    FTableFile = OpenForReading(FFileName, size, errorCode);
    if (!FTableFile.Valid()) {
      Report().FileError(FFileName, errorCode);
      DropRecords();
      return false;
    }
    if (size < headerSize || size - headerSize < dataSize) {
      Report().FileError(FFileName, TRunText::rtFileTruncated);
      DropRecords();
      return false;
    }
    FDataOffset = headerSize;
  }
  // A memo column without its memo file would turn every message into one without text.
  if (FMemoColumnCount > 0) {
    FMemoName = MemoFileName(FFileName);
    int errorCode = 0;
    FMemoFile = OpenForReading(FMemoName, FMemoSize, errorCode);
    if (!FMemoFile.Valid()) {
      if (errorCode == ENOENT)
        Report().Add(TRunText::rtMemoFileNotFound, {FMemoName});
      else
        Report().FileError(FMemoName, errorCode);
      DropRecords();
      return false;
    }
  }

  const std::size_t count = static_cast<std::size_t>(records);
  FRecordSize = static_cast<std::size_t>(recordSize);
  try {
    Rows.assign(count, false);
    FBadMemo.assign(count * static_cast<std::size_t>(FMemoColumnCount), false);
    FRecords = std::make_unique<TWindow>();
    // One per memo column, and the row window last.
    FMemoWindows.resize(static_cast<std::size_t>(FMemoColumnCount) + 1);
    for (const TColumn& column : FColumns)
      if (column.FMemoIndex >= 0 && column.Width >= 4) FMemoColumns.push_back(&column);
    FRowMemoStarts.resize(FMemoColumns.size());
  } catch (const std::bad_alloc&) {
    Report().FileError(FFileName, TRunText::rtFileTooLarge);
    DropRecords();
    return false;
  }
  FItemCount = records;
  std::optional<std::int64_t> firstBadMemoRow;
  if (!ScanRecords(firstBadMemoRow, visitLiveRow)) {
    DropRecords();
    return false;
  }
  if (firstBadMemoRow) {
    Report().Add(TRunText::rtBadMemo, {Int64ToText(*firstBadMemoRow + 1, 0, nkLocale), FFileName});
  }
  return true;
}

}  // namespace parlovex
