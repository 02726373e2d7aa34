// A private temporary folder that lives as long as the test object.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace parlovex::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return FPath; }
  // The folder as a string ending with "/".
  std::string dir() const { return FPath.string() + "/"; }
  // Writes bytes to a file below the folder, creating parent folders; returns its full path.
  std::string write(std::string_view relative, std::string_view bytes) const;
  // Reads a whole file below the folder (or an absolute path) as bytes.
  std::string read(std::string_view relativeOrAbsolute) const;

 private:
  std::filesystem::path FPath;
};

// Every regular file below root (hidden ones included, but not the run journal's ".parlovex"
// folder): generic relative name -> bytes. Empty when root does not exist.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root);

}  // namespace parlovex::test
