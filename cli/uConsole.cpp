#include "cli/uConsole.h"

#include <cstdio>
#include <string>
#include <string_view>

#include <unistd.h>

#include "framework/core/uEscape.h"
#include "framework/core/uMsg.h"
#include "framework/platform/uAscii.h"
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

// On a terminal, control characters of file names and file contents are shown escaped: an
// ESC [ 2 J in a message must not clear the screen. Line breaks (LF, what ConsoleText left)
// stay, since dialog texts are made of lines. Output into a file or a pipe is left as it is.
std::string ForStream(std::FILE* stream, const std::string& text) {
  if (::isatty(::fileno(stream)) != 1) return text;
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    out += EscapeControlCharacters(std::string_view(text).substr(start, end - start));
    if (end == std::string::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
}

}  // namespace

std::string OneLine(std::string_view Text) {
  std::string out;
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start <= Text.size()) {
    std::size_t end = Text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(start, end - start);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (!line.empty()) {
      if (lines == 1 && out.back() != ':') out += ':';
      if (lines > 0) out += ' ';
      out += line;
      ++lines;
    }
    start = end + 1;
  }
  return out;
}

TConsole::TConsole(TMessageLevel Level, bool Quiet) : FLevel(Level), FQuiet(Quiet) {
  SetRunMessageSink([this](TDateTime time, TMessageLevel level, const std::string& line) {
    RunMessage(time, level, line);
  });
  SetMessageDialogHandler([this](std::size_t index) { return Question(index); });
}

void TConsole::RunMessage(TDateTime Time, TMessageLevel Level, const std::string& Line) {
  Count(Level);
  if (FQuiet || Level < FLevel) return;
  Print(stdout, RunMessageLine(Time, Level, ForStream(stdout, ConsoleText(Line))));
}

// A question gets no answer, which counts as Ignore; the dialog's text goes to standard error
// as one line, so that a script's error log holds one line per failure.
std::size_t TConsole::Question(std::size_t Index) {
  const TMessageRecord message = MessageAt(Index);
  if (message.MsgType != mlConfirmation)
    Note(message.MsgType,
         ForStream(stderr, ConsoleText(FillMessageParams(message.Text, message.Param).Text)));
  return Index;
}

void TConsole::Note(TMessageLevel Level, const std::string& Text) {
  if (Level != mlConfirmation) Count(Level);
  const std::string level = AsciiLower(MessageLevelName(Level));
  std::fflush(stdout);
  Print(stderr, "parlovex-cli: " + level + ": " + OneLine(Text));
}

TConsole::~TConsole() {
  std::fflush(stdout);
  SetRunMessageSink({});
  SetMessageDialogHandler({});
}

void TConsole::Count(TMessageLevel Level) {
  if (Level == mlNone) return;
  if (Level > FWorstLevel) FWorstLevel = Level;
  if (Level == mlWarning) ++FWarningCount;
  if (Level >= mlError) ++FErrorCount;
}

}  // namespace parlovex
