#include "history/uDBF.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

#include "framework/core/uCharset.h"
#include "framework/core/uFile.h"
#include "framework/core/uFiles.h"
#include "framework/core/uInputFormat.h"
#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"
#include "history/uRunMessage.h"

namespace parlovex {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
// A 16-bit header size leaves room for at most this many descriptors in front of the records;
// a longer list is junk and is handled like a list without its end mark.
constexpr int kMaxDescriptors = (65535 - 32) / 32;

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

// The leading number of a field text: leading blanks, a sign, then digits; 0 when there are
// none. A value beyond the 32-bit range is kept as a double so that no digits are lost.
TVariant NumericInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t value = 0;
  bool wide = false;
  double big = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (!wide && value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      wide = true;
      big = static_cast<double>(value);
    }
    if (wide) {
      big = big * 10 + digit;
    } else {
      value = value * 10 + static_cast<std::uint64_t>(digit);
    }
  }
  if (!wide) {
    const std::int64_t signedValue =
        negative ? -static_cast<std::int64_t>(std::min<std::uint64_t>(value, 1ULL << 63))
                 : static_cast<std::int64_t>(std::min<std::uint64_t>(value, INT64_MAX));
    if (signedValue >= INT32_MIN && signedValue <= INT32_MAX) {
      return static_cast<std::int32_t>(signedValue);
    }
    big = static_cast<double>(value);
  }
  return negative ? -big : big;
}

// The leading decimal number of a field text with "." as decimal point; 0 when there is none.
double NumericDouble(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Only digits or a point may start the number (from_chars would also take "inf" and "nan").
  if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return 0;
  double value = 0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  if (*first == '.') {
    // from_chars needs a digit in front of the point.
    std::string withZero(1, '0');
    withZero.append(first, last);
    std::from_chars(withZero.data(), withZero.data() + withZero.size(), value,
                    std::chars_format::general);
  } else {
    std::from_chars(first, last, value, std::chars_format::general);
  }
  return negative ? -value : value;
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
  auto lower = [](std::string text) {
    for (char& ch : text) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return text;
  };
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

// A block of raw bytes that is filled by one read, so it is not cleared first.
struct TBytes {
  std::unique_ptr<unsigned char[]> Data;
  std::size_t Size = 0;

  TBytes() = default;
  explicit TBytes(std::size_t size)
      : Data(std::make_unique_for_overwrite<unsigned char[]>(size)), Size(size) {}
};

// Reads a whole file as raw bytes; empty when it is missing or does not open.
TBytes ReadWholeFile(const std::string& name) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) return {};
  TFile file;
  if (!file.Open(name, fmReadOnly, kFileFlagSequentialScan | kFileFlagNoBom)) return {};
  TBytes bytes(static_cast<std::size_t>(std::max<std::int64_t>(file.FileSize(), 0)));
  if (bytes.Size > 0 && !file.BlockRead(bytes.Data.get(), bytes.Size)) bytes = TBytes();
  file.Close(false, false);
  return bytes;
}

// The memo file of a table, and the guard against memo references that reach outside it.
class TMemoReader {
 public:
  void Load(const std::string& name) {
    FLoaded = true;
    FBytes = ReadWholeFile(name);
    FBlockSize = FBytes.Size >= 8 ? ReadBE32(FBytes.Data.get() + 4) : 0;
    FBudget = FBytes.Size;
  }
  bool Loaded() const { return FLoaded; }

  // The memo text of a field; false (and an empty text) when the reference is damaged.
  bool Read(const unsigned char* field, int width, std::string& text) {
    text.clear();
    if (width < 4) {
      // Too narrow for a block number: nothing can be read from it.
      return std::all_of(field, field + width, [](unsigned char b) { return b == 0; });
    }
    const std::uint64_t block = ReadLE32(field);
    if (block == 0) return true;
    const std::uint64_t size = FBytes.Size;
    const std::uint64_t start = block * FBlockSize;
    if (FBlockSize == 0 || start > size || size - start < 8) return false;
    const std::uint64_t length = ReadBE32(FBytes.Data.get() + start + 4);
    // Distinct memos never overlap, so all of them together are smaller than the memo file;
    // references that make them larger point into the same blocks again and again.
    if (length > size - start - 8 || length > FBudget) return false;
    FBudget -= length;
    text.assign(reinterpret_cast<const char*>(FBytes.Data.get()) + start + 8,
                static_cast<std::size_t>(length));
    return true;
  }

 private:
  TBytes FBytes;
  std::uint64_t FBlockSize = 0;
  std::uint64_t FBudget = 0;
  bool FLoaded = false;
};

const TVariant kEmptyValue;

}  // namespace

TVarType VarType(const TVariant& value) {
  switch (value.index()) {
    case 1:
      return vtInteger;
    case 2:
      return vtDouble;
    case 3:
      return vtBoolean;
    case 4:
      return vtByteString;
    case 5:
      return vtWideString;
    default:
      return vtEmpty;
  }
}

std::string VarToText(const TVariant& value) {
  switch (value.index()) {
    case 1:
      return std::to_string(std::get<std::int32_t>(value));
    case 2: {
      const double number = std::get<double>(value);
      char buffer[64];
      const auto result =
          std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 15);
      return std::string(buffer, result.ptr);
    }
    case 3:
      return std::get<bool>(value) ? "True" : "False";
    case 4:
      return AnsiToUtf8(std::get<std::string>(value));
    case 5:
      return std::get<TWideText>(value).Utf8;
    default:
      return {};
  }
}

const TVariant& TColumn::Item(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= Items.size()) return kEmptyValue;
  return Items[static_cast<std::size_t>(row)];
}

TDBF::~TDBF() {
  Clear();
}

void TDBF::Clear() {
  FColumns.clear();
  Rows.clear();
  FColumnCount = 0;
  FItemCount = 0;
  FFileName.clear();
  FFileDate = 0;
}

bool TDBF::SaveToFile(std::string_view /*fileName*/) const {
  return false;
}

PColumn TDBF::FindColumn(std::string_view name) const {
  std::string upper(name);
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  for (const TColumn& column : Columns()) {
    if (column.Name == upper) return &column;
  }
  return nullptr;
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
    ReportFileError(FFileName, "File truncated.");
    return false;
  }
  const int yearBase = header[0] == 3 ? 1900 : 2000;
  // A header date that is no calendar date leaves FileDate 0; nothing else depends on it.
  FFileDate = TryEncodeDate(yearBase + header[1], header[2], header[3]).value_or(0);
  const std::uint32_t headerCount = ReadLE32(header + 4);
  const std::uint16_t headerSize = static_cast<std::uint16_t>(header[8] | header[9] << 8);
  const std::uint16_t headerRecordSize = static_cast<std::uint16_t>(header[10] | header[11] << 8);

  TMemoReader memo;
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
      ReportFileError(FFileName, "File truncated.");
      return false;
    }
    TColumn column;
    std::size_t nameLength = 0;
    while (nameLength < 11 && descriptor[nameLength] != 0) ++nameLength;
    while (nameLength > 0 && IsBlankChar(descriptor[nameLength - 1])) --nameLength;
    column.Name =
        AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(descriptor), nameLength));
    column.Typ = KindOfLetter(descriptor[11]);
    column.Width = descriptor[16];
    if (column.Typ == vtMemo && !memo.Loaded()) memo.Load(MemoFileName(FFileName));
    widthSum += column.Width;
    FColumns.push_back(std::move(column));
    ++FColumnCount;
  }

  std::int64_t recordSize = widthSum + 1;
  if (recordSize != headerRecordSize) ReportFileError(FFileName, "Row size mishmash.");
  if (!file.Seek(headerSize)) {
    file.Close(false, false);
    return false;
  }
  const std::int64_t remaining = std::max<std::int64_t>(file.FileSize() - file.FilePos(), 0);
  std::int64_t records = headerCount;
  if (remaining < records * recordSize) {
    ReportFileError(FFileName, "File truncated.");
    records = remaining / recordSize;
  } else if (remaining > records * recordSize + 1) {
    ReportFileError(FFileName, "File too large.");
  }
  const std::int64_t dataSize = records * recordSize;
  const TBytes data(static_cast<std::size_t>(dataSize));
  const bool readOk = data.Size == 0 || file.BlockRead(data.Data.get(), data.Size);
  file.Close(false, false);
  if (!readOk) return false;

  const std::size_t count = static_cast<std::size_t>(records);
  Rows.assign(count, false);
  for (TColumn& column : FColumns) {
    if (column.Width > 0) column.Items.resize(count);
  }
  FItemCount = 0;

  const unsigned char* record = data.Data.get();
  const auto& toAnsi = CodePageTable[cpWindows1250][cpIBM852];
  std::optional<int> firstBadMemoRow;
  std::string memoText;
  for (std::size_t r = 0; r < count; ++r, record += recordSize) {
    Rows[r] = record[0] == 0x20;
    const unsigned char* field = record + 1;
    for (TColumn& column : FColumns) {
      const std::size_t width = static_cast<std::size_t>(column.Width);
      if (width == 0) continue;
      TVariant& item = column.Items[r];
      switch (column.Typ) {
        case vtByteString: {
          std::string text(reinterpret_cast<const char*>(field), width);
          for (char& ch : text) {
            const auto byte = static_cast<unsigned char>(ch);
            if (byte >= 128) ch = static_cast<char>(toAnsi[byte - 128]);
          }
          item = std::move(text);
          break;
        }
        case vtInteger:
        case vtDouble: {
          const std::string_view text(reinterpret_cast<const char*>(field), width);
          if (text.find('.') != std::string_view::npos) {
            column.Typ = vtDouble;
            item = NumericDouble(text);
          } else if (column.Typ == vtDouble) {
            const TVariant number = NumericInteger(text);
            item = number.index() == 1 ? static_cast<double>(std::get<std::int32_t>(number))
                                       : std::get<double>(number);
          } else {
            item = NumericInteger(text);
          }
          break;
        }
        case vtBoolean:
          item = !(width == 1 && field[0] == 'F');
          break;
        case vtWideString: {
          std::size_t units = 0;
          while (units < width / 2 && (field[2 * units] != 0 || field[2 * units + 1] != 0)) {
            ++units;
          }
          item = TWideText{
              Utf16LEToUtf8(std::string_view(reinterpret_cast<const char*>(field), 2 * units))};
          break;
        }
        case vtMemo:
          if (!memo.Read(field, column.Width, memoText) && !firstBadMemoRow) {
            firstBadMemoRow = static_cast<int>(r);
          }
          item = std::move(memoText);
          break;
        default:
          break;
      }
      field += width;
    }
    ++FItemCount;
  }
  if (firstBadMemoRow) {
    AddRunMessage("Bad memo in row %1 of file %2.",
                  {IntegerToText(*firstBadMemoRow + 1, 0, nkLocale), FFileName}, mlWarning);
  }
  return true;
}

}  // namespace parlovex
