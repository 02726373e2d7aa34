#include "history/readers/uXML.h"

#include <utility>

#include "framework/core/uFile.h"

namespace parlovex {

TXML::TXML(std::string Body, std::string FileName)
    : FFileName(std::move(FileName)), FBody(std::move(Body)) {}

TXML::TXML(std::string_view FileName) : FFileName(FileName) {
  // A file that cannot be opened leaves the body empty; the file layer has reported it.
  ReadTextFile(FFileName, FBody);
}

TXML TXML::FromText(std::string Body, std::string FileName) {
  return TXML(std::move(Body), std::move(FileName));
}

namespace {

bool IsBlank(char C) {
  return C == '\0' || C == '\t' || C == '\n' || C == '\v' || C == '\r' || C == ' ';
}

bool AllBlank(std::string_view Text) {
  for (const char C : Text)
    if (!IsBlank(C)) return false;
  return true;
}

}  // namespace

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
  // Text up to the next "<".
  const std::size_t Open = Body.find('<', FBodyIndex);
  const std::size_t TextEnd = Open == std::string_view::npos ? Body.size() : Open;
  FElement = Body.substr(FBodyIndex, TextEnd - FBodyIndex);
  FBodyIndex = TextEnd == Body.size() ? Body.size() : TextEnd + 1;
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
