/*
 * Concatenates one QIP message block; its separators equal kIn and kOut, and the name, time and
 * text go in unescaped.
 */
#include "support/QipText.h"

namespace parlovex::test {

std::string QipBlock(bool incoming, const std::string& name, const std::string& when,
                     const std::string& text) {
  std::string block = incoming ? "--------------------------------------<-\r\n"
                               : "-------------------------------------->-\r\n";
  block += name;
  block += " (";
  block += when;
  block += ")\r\n";
  block += text;
  block += "\r\n\r\n";
  return block;
}

}  // namespace parlovex::test
