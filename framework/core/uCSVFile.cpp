/*
 * Reads delimited text files into vectors of fields, one data line at a time. TCSVFile owns a
 * TFile that Open opens read-only with UTF-8 detection. ReadLine takes raw lines from that file
 * and skips empty lines, and also lines starting with "#" unless AcceptRemark is set. It then
 * hands each kept line to SplitCSVLine.
 */
#include "framework/core/uCSVFile.h"

#include "framework/core/uFile.h"

namespace parlovex {

namespace {

bool IsSeparator(char c) {
  return c == '\t' || c == ',' || c == ';';
}

}  // namespace

std::vector<std::string> SplitCSVLine(std::string_view line, int columnCount) {
  // A negative columnCount acts like 0: the vector starts empty and grows by one per field.
  const std::size_t limit = columnCount > 0 ? static_cast<std::size_t>(columnCount) : 0;
  std::vector<std::string> fields(limit);
  std::size_t fieldIndex = 0;
  std::string field;
  const auto store = [&] {
    if (limit == 0) {
      fields.push_back(std::move(field));
    } else if (fieldIndex < limit) {
      fields[fieldIndex] = std::move(field);
    }
    ++fieldIndex;
    field.clear();
  };

  bool quoted = false;
  const std::size_t n = line.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < n && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;  // the quotation mark itself is never part of the field
    } else if (IsSeparator(c)) {
      // Each separator stores one field, so "a,,b" gives three fields, the middle one empty.
      store();
    } else {
      field += c;
    }
  }
  store();  // quotes never span lines: an open quote ends with the line
  return fields;
}

TCSVFile::TCSVFile(int columnCount)
    : FFile(std::make_unique<TFile>()), FColumnCount(columnCount > 0 ? columnCount : 0) {}

TCSVFile::~TCSVFile() {
  Close();
}

bool TCSVFile::Open(std::string_view fileName, TCharset ansiCharset) {
  FFile->SetAnsiCharset(ansiCharset);
  FFile->SetDetectUtf8(true);
  return FFile->Open(fileName, fmReadOnly, kFileFlagSequentialScan);
}

std::vector<std::string> TCSVFile::ReadLine() {
  if (!FFile->Opened()) return {};
  std::string line;
  for (;;) {
    // At end of file the result still holds FColumnCount entries, so callers can index columns
    // safely.
    if (!FFile->Readln(line)) return std::vector<std::string>(FColumnCount);
    ++FFileLine;
    // Skipped lines were already counted, so FFileLine stays the physical line number.
    if (line.empty()) continue;
    if (line.front() == '#' && !AcceptRemark) continue;
    break;
  }
  ++FLineIndex;
  return SplitCSVLine(line, FColumnCount);
}

bool TCSVFile::Eof() const {
  return !FFile->Opened() || FFile->Eof();
}

bool TCSVFile::Close() {
  if (!FFile->Opened()) return true;
  return FFile->Close(true, false);
}

}  // namespace parlovex
