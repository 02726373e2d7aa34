/*
 * Makes a unique folder with mkdtemp, reads and writes files relative to it, and removes it
 * recursively on destruction. FilesBelow snapshots a tree as a map from relative name to bytes for
 * whole-tree comparisons, skipping .parlovex folders.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace parlovex::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "parlovex-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, null-terminated copy of the
  // pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  FPath = buffer.data();
}

TempDir::~TempDir() {
  // Errors go to ec instead of throwing, because a destructor that throws during stack unwinding
  // terminates the program.
  std::error_code ec;
  // Tests may leave read-only files or folders behind; give write access back before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Owner rights are added to each entry before the iterator descends into it, so folders left
    // without read or execute rights can still be listed and emptied.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(FPath, ec);
}

std::string TempDir::write(std::string_view relative, std::string_view bytes) const {
  const std::filesystem::path file = FPath / std::filesystem::path(relative);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state also catches a file that could not be opened, not only a short write.
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file.string();
}

std::string TempDir::read(std::string_view relativeOrAbsolute) const {
  std::filesystem::path file(relativeOrAbsolute);
  // Absolute paths are read as given, so files outside the folder can be read too.
  if (file.is_relative()) file = FPath / file;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::directory_entry& entry = *it;
    // The run journal is no history (and holds times); its own tests read it.
    if (entry.path().filename() == ".parlovex" && entry.is_directory()) {
      it.disable_recursion_pending();
      continue;
    }
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // generic_string joins with '/', so a nested file's key reads like "a/b.txt".
    files[fs::relative(entry.path(), root).generic_string()].assign(
        std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

}  // namespace parlovex::test
