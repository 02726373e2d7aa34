// Every test program asks and reports from the file layer through the message functions, as the
// programs do, so that scripted dialogs see the file layer's questions.
#include "framework/core/uFileReport.h"
#include "framework/core/uMsg.h"

namespace parlovex::test {
namespace {

const bool kInstalled = [] {
  SetFileReport(&MessageFileReport());
  return true;
}();

}  // namespace
}  // namespace parlovex::test
