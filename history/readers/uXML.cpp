// The pull reader of XML history files, and the decoding of a file's bytes into its text.
#include "history/readers/uXML.h"

#include <optional>
#include <utility>

#include "framework/core/uFile.h"
#include "framework/platform/uAscii.h"

namespace parlovex {

namespace {

bool IsBlank(char C) {
  return C == '\0' || C == '\t' || C == '\n' || C == '\v' || C == '\r' || C == ' ';
}

bool AllBlank(std::string_view Text) {
  for (const char C : Text)
    if (!IsBlank(C)) return false;
  return true;
}

bool IsXMLSpace(char C) {
  return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kUtf16LE = "UTF-16LE";
constexpr std::string_view kUtf16BE = "UTF-16BE";

struct TDecoded {
  std::string Text;
  std::string_view ReadAs;
  std::string Declared;
  TXMLEncodingNote Note = xnNone;
};

std::string Utf8Text(std::string Bytes) {
  return IsValidUTF8(Bytes) ? std::move(Bytes) : UTF8ToText(Bytes);
}

// UTF-16 without a byte-order mark: the first unit that is no XML blank is the "<" that every
// XML text begins with. True for little-endian, false for big-endian.
std::optional<bool> Utf16WithoutMark(std::string_view Bytes) {
  for (const bool Little : {true, false}) {
    for (std::size_t I = 0; I + 1 < Bytes.size(); I += 2) {
      const char Low = Bytes[Little ? I : I + 1];
      const char High = Bytes[Little ? I + 1 : I];
      if (High != '\0') break;
      if (Low == '<') return Little;
      if (!IsXMLSpace(Low)) break;
    }
  }
  return std::nullopt;
}

std::string Utf16BEToUtf8(std::string_view Bytes) {
  std::string Swapped(Bytes);
  for (std::size_t I = 0; I + 1 < Swapped.size(); I += 2) std::swap(Swapped[I], Swapped[I + 1]);
  return Utf16LEToUtf8(Swapped);
}

// The encoding named by the XML declaration that opens Bytes; empty without one.
std::string DeclaredEncoding(std::string_view Bytes) {
  std::size_t I = 0;
  while (I < Bytes.size() && IsXMLSpace(Bytes[I])) ++I;
  if (Bytes.substr(I, 5) != "<?xml" || I + 5 >= Bytes.size() || !IsXMLSpace(Bytes[I + 5]))
    return {};
  const std::size_t End = Bytes.find("?>", I);
  if (End == std::string_view::npos) return {};
  const std::string_view Declaration = Bytes.substr(I + 5, End - I - 5);
  std::size_t At = Declaration.find("encoding");
  if (At == std::string_view::npos) return {};
  At += 8;
  while (At < Declaration.size() && IsXMLSpace(Declaration[At])) ++At;
  if (At >= Declaration.size() || Declaration[At] != '=') return {};
  ++At;
  while (At < Declaration.size() && IsXMLSpace(Declaration[At])) ++At;
  if (At >= Declaration.size() || (Declaration[At] != '"' && Declaration[At] != '\'')) return {};
  const std::size_t Close = Declaration.find(Declaration[At], At + 1);
  if (Close == std::string_view::npos) return {};
  return std::string(Declaration.substr(At + 1, Close - At - 1));
}

// An encoding name in upper case without "-" and "_", as names are compared.
std::string NameKey(std::string_view Name) {
  std::string Key;
  for (const char C : Name)
    if (C != '-' && C != '_') Key += AsciiUpper(C);
  return Key;
}

TDecoded DecodeXMLBytes(std::string Bytes, TCharset AnsiCharset) {
  TDecoded Result;
  const std::string_view View(Bytes);
  if (View.starts_with("\xEF\xBB\xBF")) {
    Bytes.erase(0, 3);
    Result.Text = Utf8Text(std::move(Bytes));
    Result.ReadAs = kUtf8;
    return Result;
  }
  if (View.starts_with("\xFF\xFE")) {
    Result.Text = Utf16LEToUtf8(View.substr(2));
    Result.ReadAs = kUtf16LE;
    return Result;
  }
  if (View.starts_with("\xFE\xFF")) {
    Result.Text = Utf16BEToUtf8(View.substr(2));
    Result.ReadAs = kUtf16BE;
    return Result;
  }
  if (const std::optional<bool> Little = Utf16WithoutMark(View)) {
    Result.Text = *Little ? Utf16LEToUtf8(View) : Utf16BEToUtf8(View);
    Result.ReadAs = *Little ? kUtf16LE : kUtf16BE;
    return Result;
  }
  Result.Declared = DeclaredEncoding(View);
  // What the bytes tell by themselves: UTF-8 when they are, else the ANSI code page.
  const auto ReadAsStored = [&Result, &Bytes, AnsiCharset]() {
    if (IsAscii(Bytes) || DetectTextEncoding(Bytes) == TTextEncoding::Utf8) {
      Result.Text = Utf8Text(std::move(Bytes));
      Result.ReadAs = kUtf8;
    } else {
      Result.Text = AnsiToUtf8(Bytes, AnsiCharset);
      Result.ReadAs = CharsetName(AnsiCharset);
    }
    return std::move(Result);
  };
  // Plain ASCII reads the same in every encoding a declaration may name here.
  if (Result.Declared.empty() || IsAscii(Bytes)) return ReadAsStored();
  const std::string Key = NameKey(Result.Declared);
  if (Key == "UTF8") {
    if (IsValidUTF8(Bytes) || DetectTextEncoding(Bytes) == TTextEncoding::Utf8) {
      Result.Text = Utf8Text(std::move(Bytes));
      Result.ReadAs = kUtf8;
      return Result;
    }
    Result.Note = xnNotAsDeclared;
    return ReadAsStored();
  }
  // A 16-bit declaration over 8-bit bytes: the bytes show it wrong.
  if (Key.starts_with("UTF16") || Key == "UCS2" || Key == "ISO10646UCS2") return ReadAsStored();
  if (Key == "USASCII" || Key == "ASCII") {
    Result.Note = xnNotAsDeclared;
    return ReadAsStored();
  }
  if (const std::optional<TCharset> Charset = CharsetByName(Result.Declared)) {
    Result.Text = AnsiToUtf8(Bytes, *Charset);
    Result.ReadAs = CharsetName(*Charset);
    return Result;
  }
  Result.Note = xnUnknownEncoding;
  return ReadAsStored();
}

// The index behind a comment or processing instruction whose "<" stands just before Start, or
// npos when none begins there. One without its end runs to the end of Body.
std::size_t SkippedMarkupEnd(std::string_view Body, std::size_t Start) {
  std::string_view Closing;
  std::size_t From = Start;
  if (Body.substr(Start, 1) == "?") {
    Closing = "?>";
    From += 1;
  } else if (Body.substr(Start, 3) == "!--") {
    Closing = "-->";
    From += 3;
  } else {
    return std::string_view::npos;
  }
  const std::size_t End = Body.find(Closing, From);
  return End == std::string_view::npos ? Body.size() : End + Closing.size();
}

}  // namespace

TXML::TXML(std::string Body, std::string FileName)
    : FFileName(std::move(FileName)), FBody(std::move(Body)) {}

TXML::TXML(std::string_view FileName, TCharset AnsiCharset) : FFileName(FileName) {
  std::string Bytes;
  // A file that cannot be read leaves the body empty; the file layer has reported it.
  if (!ReadFileBytes(FFileName, Bytes)) return;
  TDecoded Decoded = DecodeXMLBytes(std::move(Bytes), AnsiCharset);
  FBody = std::move(Decoded.Text);
  FDeclaredEncoding = std::move(Decoded.Declared);
  FReadAs = Decoded.ReadAs;
  FEncodingNote = Decoded.Note;
}

TXML TXML::FromText(std::string Body, std::string FileName) {
  return TXML(std::move(Body), std::move(FileName));
}

void TXML::ReadElement() {
  const std::string_view Body(FBody);
  if (FBodyIndex >= Body.size()) {
    FElementType = xeEOI;
    FElement = {};
    return;
  }
  switch (FElementType) {
    case xeEOI:
      return;
    case xeDataValue:
      // The "<" that ended the data value is already consumed.
      ReadTag();
      return;
    case xeStartTag:
      if (FLastChar == '/') {
        // A self-closing tag reads once more as its end tag; the name stays.
        FElementType = xeEndTag;
        const std::size_t Close = Body.find('>', FBodyIndex);
        FBodyIndex = Close == std::string_view::npos ? Body.size() : Close + 1;
        return;
      }
      break;
    case xeEndTag:
      break;
  }
  ReadText();
}

void TXML::ReadText() {
  const std::string_view Body(FBody);
  bool Joined = false;
  for (;;) {
    // Text up to the next "<".
    const std::size_t Open = Body.find('<', FBodyIndex);
    const std::size_t TextEnd = Open == std::string_view::npos ? Body.size() : Open;
    FElement = Body.substr(FBodyIndex, TextEnd - FBodyIndex);
    FBodyIndex = TextEnd == Body.size() ? Body.size() : TextEnd + 1;
    const std::size_t Skipped =
        TextEnd == Body.size() ? std::string_view::npos : SkippedMarkupEnd(Body, FBodyIndex);
    if (Skipped == std::string_view::npos && !Joined) break;
    // The text goes on behind a comment or processing instruction: its pieces are joined.
    if (!Joined) FJoined.clear();
    Joined = true;
    FJoined.append(FElement);
    if (Skipped == std::string_view::npos) {
      FElement = FJoined;
      break;
    }
    FBodyIndex = Skipped;
  }
  if (!AllBlank(FElement)) {
    FElementType = xeDataValue;
    return;
  }
  ReadTag();
}

void TXML::ReadTag() {
  const std::string_view Body(FBody);
  const std::size_t Start = FBodyIndex < Body.size() ? FBodyIndex : Body.size();
  // Tag names are short: a plain scan beats a set search per character.
  std::size_t Stop = Start;
  while (Stop < Body.size() && Body[Stop] != ' ' && Body[Stop] != '/' && Body[Stop] != '>') ++Stop;
  if (Stop == Body.size()) {
    FBodyIndex = Body.size();
    FLastChar = '\0';
    FElementType = xeEOI;
    FElement = {};
    return;
  }
  FElement = Body.substr(Start, Stop - Start);
  FLastChar = Body[Stop];
  FBodyIndex = Stop + 1;
  switch (FLastChar) {
    case ' ': {
      // The rest of the tag (attributes) is dropped.
      FElementType = xeStartTag;
      const std::size_t Close = Body.find('>', FBodyIndex);
      FBodyIndex = Close == std::string_view::npos ? Body.size() : Close + 1;
      break;
    }
    case '/':
      if (!FElement.empty()) {
        // A self-closing tag: the next read turns it into its end tag.
        FElementType = xeStartTag;
      } else {
        FElementType = xeEndTag;
        const std::size_t Close = Body.find('>', FBodyIndex);
        const std::size_t NameEnd = Close == std::string_view::npos ? Body.size() : Close;
        FElement = Body.substr(FBodyIndex, NameEnd - FBodyIndex);
        FBodyIndex = Close == std::string_view::npos ? Body.size() : Close + 1;
      }
      break;
    default:  // '>'
      FElementType = xeStartTag;
      break;
  }
}

}  // namespace parlovex
