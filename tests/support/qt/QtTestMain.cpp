// The main function of the window-side test programs: a QApplication on the offscreen platform
// with a private runtime folder, then every GoogleTest test.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string pattern = (std::filesystem::temp_directory_path() / "parlovex-xdg-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const char* runtime = ::mkdtemp(buffer.data());  // mode 0700
  if (runtime != nullptr) ::setenv("XDG_RUNTIME_DIR", runtime, 1);
  int result = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (runtime != nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
  }
  return result;
}
