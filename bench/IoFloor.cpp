// The I/O floor of a run: reads the same input files whole and writes the same number of output
// files with the same byte counts, through plain buffered I/O and nothing else.
//
//   parlovex-iofloor [--iconv] READ_LIST SIZE_LIST OUT_DIR
//     READ_LIST: one input file name per line.
//     SIZE_LIST: one output per line, "SIZE" or "SIZE PATH". With a path the output replaces that
//       file as a run does: written beside it as a temporary file, then renamed over it; without
//       one it is a new file in OUT_DIR.
//     --iconv: one pass of glibc's iconv from windows-1250 to UTF-8 over as many input bytes as
//       the outputs hold (the text a QIP run converts once at least), before anything is written.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Converts the bytes (windows-1250 to UTF-8), skipping bytes the page leaves undefined; returns
// the number of bytes produced.
unsigned long long Convert(iconv_t cd, std::vector<char>& in, std::size_t size,
                           std::vector<char>& out) {
  unsigned long long produced = 0;
  char* from = in.data();
  std::size_t left = size;
  while (left > 0) {
    char* to = out.data();
    std::size_t room = out.size();
    const std::size_t result = iconv(cd, &from, &left, &to, &room);
    produced += out.size() - room;
    if (result == static_cast<std::size_t>(-1) && errno == EILSEQ) {
      ++from;
      --left;
    } else if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      break;
    }
  }
  return produced;
}

}  // namespace

int main(int argc, char** argv) {
  bool convert = false;
  if (argc > 1 && std::strcmp(argv[1], "--iconv") == 0) {
    convert = true;
    --argc;
    ++argv;
  }
  if (argc != 4) {
    std::cerr << "usage: parlovex-iofloor [--iconv] READ_LIST SIZE_LIST OUT_DIR\n";
    return 2;
  }
  std::vector<char> buffer(1 << 20);
  std::vector<char> converted(4 << 20);
  iconv_t cd = convert ? iconv_open("UTF-8", "WINDOWS-1250") : iconv_t(-1);
  if (convert && cd == iconv_t(-1)) {
    std::cerr << "iconv cannot convert windows-1250\n";
    return 1;
  }
  unsigned long long checksum = 0, readBytes = 0, written = 0, produced = 0;
  // The bytes to convert: what the outputs hold.
  unsigned long long toConvert = 0;
  if (convert) {
    std::ifstream sizes(argv[2]);
    for (std::string line; std::getline(sizes, line);) toConvert += std::stoull(line);
  }
  std::ifstream readList(argv[1]);
  for (std::string name; std::getline(readList, name);) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) continue;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) {
      readBytes += n;
      checksum += static_cast<unsigned char>(buffer[n - 1]);
      if (convert && toConvert > 0) {
        const std::size_t part = toConvert < n ? static_cast<std::size_t>(toConvert) : n;
        produced += Convert(cd, buffer, part, converted);
        toConvert -= part;
      }
    }
    std::fclose(f);
  }
  if (convert) iconv_close(cd);
  std::ifstream sizeList(argv[2]);
  std::fill(buffer.begin(), buffer.end(), 'x');
  std::size_t index = 0;
  const std::string dir = argv[3];
  for (std::string line; std::getline(sizeList, line); ++index) {
    std::istringstream fields(line);
    unsigned long long size = 0;
    if (!(fields >> size)) break;
    std::string replaced;
    std::getline(fields >> std::ws, replaced);
    const std::string name =
        replaced.empty() ? dir + "/" + std::to_string(index) + ".out" : replaced + ".floor~";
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
    if (!replaced.empty() && std::rename(name.c_str(), replaced.c_str()) != 0) {
      std::cerr << "cannot replace " << replaced << "\n";
      return 1;
    }
    written += size;
  }
  std::cout << "read " << readBytes << " bytes, wrote " << index << " files, " << written
            << " bytes";
  if (convert) std::cout << ", converted to " << produced << " bytes";
  std::cout << " (" << checksum % 10 << ")\n";
  return 0;
}
