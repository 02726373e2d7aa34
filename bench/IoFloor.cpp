// The I/O floor of a run: reads the same input files whole and writes the same number of output
// files with the same byte counts, through plain buffered I/O and nothing else.
//
//   parlovex-iofloor READ_LIST SIZE_LIST OUT_DIR
//     READ_LIST: one input file name per line; SIZE_LIST: one output byte count per line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: parlovex-iofloor READ_LIST SIZE_LIST OUT_DIR\n";
    return 2;
  }
  std::vector<char> buffer(1 << 20);
  unsigned long long checksum = 0, readBytes = 0, written = 0;
  std::ifstream readList(argv[1]);
  for (std::string name; std::getline(readList, name);) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) continue;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) {
      readBytes += n;
      checksum += static_cast<unsigned char>(buffer[n - 1]);
    }
    std::fclose(f);
  }
  std::ifstream sizeList(argv[2]);
  std::fill(buffer.begin(), buffer.end(), 'x');
  std::size_t index = 0;
  const std::string dir = argv[3];
  for (unsigned long long size; sizeList >> size; ++index) {
    const std::string name = dir + "/" + std::to_string(index) + ".out";
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) {
      std::cerr << "cannot write " << name << "\n";
      return 1;
    }
    for (unsigned long long left = size; left > 0;) {
      const std::size_t n = left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
      std::fwrite(buffer.data(), 1, n, f);
      left -= n;
    }
    std::fclose(f);
    written += size;
  }
  std::cout << "read " << readBytes << " bytes, wrote " << index << " files, " << written
            << " bytes (" << checksum % 10 << ")\n";
  return 0;
}
