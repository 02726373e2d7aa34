// Delimited text reading: TAB, comma and semicolon separate fields, quotation marks quote.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/uCharset.h"

namespace parlovex {

class TFile;

// Splits one line into fields. columnCount 0 keeps every field; otherwise the result has
// exactly columnCount entries (fields beyond it are dropped, missing ones are empty).
std::vector<std::string> SplitCSVLine(std::string_view line, int columnCount);

class TCSVFile {
 public:
  // columnCount: fields per line; 0 = as many as the line holds.
  explicit TCSVFile(int columnCount);
  ~TCSVFile();  // closes the file
  TCSVFile(const TCSVFile&) = delete;
  TCSVFile& operator=(const TCSVFile&) = delete;

  bool AcceptRemark = false;  // false: lines starting with "#" are skipped

  // Opens read-only; the charset follows the byte-order mark. Without one the text is UTF-8
  // when its bytes are (DetectTextEncoding), else in ansiCharset.
  bool Open(std::string_view fileName, TCharset ansiCharset = kDefaultCharset);
  // The fields of the next data line (empty lines and remarks skipped). Past the last data
  // line: columnCount empty strings. On a closed reader: an empty vector.
  std::vector<std::string> ReadLine();
  // True when the file is not open or fully read.
  bool Eof() const;
  // Closes an open file; true when it was not open.
  bool Close();
  // Number of lines returned so far.
  int LineIndex() const { return FLineIndex; }
  // Number of the file's lines read so far, empty lines and remarks included: the line (counted
  // from 1) of the fields ReadLine returned last.
  int FileLine() const { return FFileLine; }

 private:
  std::unique_ptr<TFile> FFile;
  int FColumnCount;
  int FLineIndex = 0;
  int FFileLine = 0;
};

}  // namespace parlovex
