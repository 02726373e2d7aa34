// A named file with one read/write operation: the common base of files that are loaded and saved
// as a whole by their owner (the settings file).
#pragma once

#include <string>
#include <string_view>

namespace parlovex {

class TRWFile {
 public:
  TRWFile() = default;
  virtual ~TRWFile() = default;
  TRWFile(const TRWFile&) = delete;
  TRWFile& operator=(const TRWFile&) = delete;

  const std::string& FileName() const { return FFileName; }
  // A different name is stored and the file is read anew (RW(false)); the same name does nothing.
  void SetFileName(std::string_view fileName);
  // Sets the file name; always true.
  bool Open(std::string_view fileName);

  // Reads (save false) or writes (save true) the whole file.
  virtual void RW(bool save) = 0;

 protected:
  std::string FFileName;
};

}  // namespace parlovex
