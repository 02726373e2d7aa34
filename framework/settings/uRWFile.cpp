/*
 * Holds the file name and rereads the file through the derived class's RW whenever the name
 * changes.
 */
#include "framework/settings/uRWFile.h"

namespace parlovex {

void TRWFile::SetFileName(std::string_view fileName) {
  if (fileName == FFileName) return;
  FFileName = fileName;
  RW(false);
}

bool TRWFile::Open(std::string_view fileName) {
  SetFileName(fileName);
  return true;
}

}  // namespace parlovex
