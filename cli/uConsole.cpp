#include "cli/uConsole.h"

#include <cstdio>
#include <string>

#include "framework/core/uMsg.h"
#include "history/models/uRunMessage.h"

namespace parlovex {

namespace {

// Line breaks inside a message (the closing "Done" ends with CR LF) become plain LF on a console.
std::string ConsoleText(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
}

}  // namespace

TConsole::TConsole(TMessageLevel Level, bool Quiet) : FLevel(Level), FQuiet(Quiet) {
  SetRunMessageSink([this](TDateTime time, TMessageLevel level, const std::string& line) {
    RunMessage(time, level, line);
  });
  SetMessageDialogHandler([this](std::size_t index) { return Question(index); });
}

void TConsole::RunMessage(TDateTime Time, TMessageLevel Level, const std::string& Line) {
  Note(Level);
  if (FQuiet || Level < FLevel) return;
  Print(stdout, ConsoleText(RunMessageLine(Time, Level, Line)));
}

// A question gets no answer, which counts as Ignore; the dialog's text goes to standard error.
std::size_t TConsole::Question(std::size_t Index) {
  const TIgnore message = MessageAt(Index);
  if (message.MsgType != mlConfirmation) Note(message.MsgType);
  std::fflush(stdout);
  Print(stderr, MessageLevelName(message.MsgType) + ": " +
                    ConsoleText(FillMessageParams(message.Text, message.Param).Text));
  return Index;
}

TConsole::~TConsole() {
  std::fflush(stdout);
  SetRunMessageSink({});
  SetMessageDialogHandler({});
}

void TConsole::Note(TMessageLevel Level) {
  if (Level != mlNone && Level > FWorstLevel) FWorstLevel = Level;
}

}  // namespace parlovex
