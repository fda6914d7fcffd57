// Character classes of PDF syntax.
#pragma once

#include <cstddef>
#include <string_view>

namespace pvx {

constexpr bool IsPDFWhiteSpace(unsigned char c) {
  return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

constexpr bool IsPDFDelimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

constexpr bool IsDigitChar(unsigned char c) { return c >= '0' && c <= '9'; }

constexpr bool IsHexDigitChar(unsigned char c) {
  return IsDigitChar(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The position of the first character at or after at that is neither white space nor inside a comment, which
// runs from "%" to the end of its line. Lexers call it between tokens only, so a "%" in a string or in stream
// data is never taken for a comment.
constexpr std::size_t SkipWhiteSpaceAndComments(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    if (text[at] == '%') {
      while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
    } else if (IsPDFWhiteSpace(static_cast<unsigned char>(text[at]))) {
      ++at;
    } else {
      break;
    }
  }
  return at;
}

// Value of a hexadecimal digit; callers check IsHexDigitChar first.
constexpr int HexDigitValue(unsigned char c) {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

}  // namespace pvx
