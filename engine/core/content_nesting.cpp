#include "engine/core/content_nesting.h"

#include <algorithm>

#include "engine/core/pdf_chars.h"

namespace pvx {

namespace {

bool IsWhite(char c) { return IsPDFWhiteSpace(static_cast<unsigned char>(c)); }
bool IsDelimiter(char c) { return IsPDFDelimiter(static_cast<unsigned char>(c)); }

// The position after a literal string that opens at start, its nested parentheses and escapes included.
std::size_t SkipLiteralString(std::string_view text, std::size_t start) {
  int depth = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// The position after the data of an inline image whose "ID" ends just before start: the data runs to an
// "EI" that stands between white space and white space (or the end).
std::size_t SkipInlineImageData(std::string_view text, std::size_t start) {
  for (std::size_t at = text.find("EI", start); at != std::string_view::npos; at = text.find("EI", at + 1)) {
    const bool before = at > start && IsWhite(text[at - 1]);
    const bool after = at + 2 >= text.size() || IsWhite(text[at + 2]);
    if (before && after) return at + 2;
  }
  return text.size();
}

}  // namespace

TContentNesting MeasureContentNesting(std::string_view content) {
  TContentNesting nesting;
  std::int32_t depth = 0;
  std::size_t i = 0;
  while (i < content.size()) {
    const char c = content[i];
    if (IsWhite(c) || c == '%') {
      i = SkipWhiteSpaceAndComments(content, i);
    } else if (c == '(') {
      i = SkipLiteralString(content, i);
    } else if (c == '<' && i + 1 < content.size() && content[i + 1] == '<') {
      i += 2;  // a dictionary opens
    } else if (c == '<') {
      const std::size_t close = content.find('>', i + 1);
      i = close == std::string_view::npos ? content.size() : close + 1;
    } else if (IsDelimiter(c) && c != '/') {
      ++i;
    } else {
      // A name (its slash included), a number or an operator.
      const std::size_t start = i++;
      while (i < content.size() && !IsWhite(content[i]) && !IsDelimiter(content[i])) ++i;
      const std::string_view token = content.substr(start, i - start);
      if (token == "q") {
        ++depth;
      } else if (token == "Q") {
        --depth;
        nesting.Lowest = std::min(nesting.Lowest, depth);
      } else if (token == "ID") {
        i = SkipInlineImageData(content, i + 1);
      }
    }
  }
  nesting.Final = depth;
  return nesting;
}

TContentEnclosure EnclosureFor(const TContentNesting& nesting) {
  TContentEnclosure enclosure;
  enclosure.Opening = 1 - nesting.Lowest;
  enclosure.Closing = enclosure.Opening + nesting.Final;
  return enclosure;
}

}  // namespace pvx
