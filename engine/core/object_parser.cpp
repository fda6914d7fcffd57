// Reading PDF objects from text. Malformed input never raises out of here: what cannot be read is a null.
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "engine/core/ascii_filters.h"
#include "engine/core/pdf_chars.h"
#include "engine/core/pdf_structure.h"

namespace pvx {

namespace {

bool IsOctalDigit(unsigned char c) { return c >= '0' && c <= '7'; }

// Decodes the body of a literal string (without its outer parentheses).
std::string DecodeLiteralBody(std::string_view body, bool keepTrailingBackslash) {
  std::string out;
  out.reserve(body.size());
  const std::size_t n = body.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(body[i]);
    if (c == '\r') {
      out += '\n';
      if (i + 1 < n && body[i + 1] == '\n') ++i;
      continue;
    }
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (i + 1 >= n) {
      if (keepTrailingBackslash) out += '\\';
      break;
    }
    const unsigned char d = static_cast<unsigned char>(body[++i]);
    if (IsOctalDigit(d)) {
      unsigned value = d - '0';
      for (int digits = 1; digits < 3 && i + 1 < n && IsOctalDigit(static_cast<unsigned char>(body[i + 1])); ++digits)
        value = value * 8 + static_cast<unsigned char>(body[++i]) - '0';
      out += static_cast<char>(value & 0xFF);
      continue;
    }
    switch (d) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case '\n': break;
      case '\r':
        if (i + 1 < n && body[i + 1] == '\n') ++i;
        break;
      default: out += static_cast<char>(d);
    }
  }
  return out;
}

// Reals are read with full precision so that what the engine writes reads back to the same value.
double TokenToDouble(std::string_view token) {
  std::string text(token);
  if (text.empty() || text == "-") return 0;
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  if (text.front() == '.') text.insert(0, "0");
  if (text.back() == '.') text += '0';
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value)) return 0;
  return negative ? -value : value;
}

class ObjectParser {
public:
  ObjectParser(TPDFStructure& structure, std::string_view text) : fStructure(structure), fText(text) {}

  std::size_t Position() const { return fPos; }

  void Skip() {
    while (fPos < fText.size()) {
      const unsigned char c = Byte(fPos);
      if (IsPDFWhiteSpace(c)) {
        ++fPos;
      } else if (c == '%') {
        while (fPos < fText.size() && fText[fPos] != '\r' && fText[fPos] != '\n') ++fPos;
      } else {
        break;
      }
    }
  }

  // The value at the position, or nullptr (position unchanged) when there is none.
  TPDFObject* ReadValue() {
    const std::size_t remaining = fText.size() - fPos;
    if (remaining == 0) return nullptr;
    const unsigned char c = Byte(fPos);
    if (remaining >= 4 && c == '<' && fText[fPos + 1] == '<') return ReadDictionary();
    if (remaining >= 2 && c == '[') return ReadArray();
    if (TPDFObject* keyword = ReadKeyword()) return keyword;
    if (c == '-' || c == '.' || IsDigitChar(c)) return ReadNumberOrReference();
    if (remaining >= 2 && c == '(') return ReadLiteralString();
    if (remaining >= 2 && c == '<') return ReadHexString();
    if (remaining >= 2 && c == '/') return ReadName();
    return nullptr;
  }

private:
  unsigned char Byte(std::size_t i) const { return static_cast<unsigned char>(fText[i]); }

  // Values nested deeper than the object model holds are passed over whole and read as null, so that the
  // object around them, a page with a junk key say, still reads.
  bool TooDeep() const { return fDepth >= kMaxObjectNesting; }

  TPDFObject* SkipNestedValue() {
    std::size_t depth = 0;
    const std::size_t n = fText.size();
    while (fPos < n) {
      const char c = fText[fPos];
      if (c == '[' || (c == '<' && fPos + 1 < n && fText[fPos + 1] == '<')) {
        ++depth;
        fPos += c == '[' ? 1 : 2;
      } else if (c == ']' || (c == '>' && fPos + 1 < n && fText[fPos + 1] == '>')) {
        fPos += c == ']' ? 1 : 2;
        if (--depth == 0) break;
      } else if (c == '(') {
        if (!ReadLiteralString()) fPos = n;
      } else if (c == '<') {
        ReadHexString();
      } else if (c == '%') {
        Skip();
      } else {
        ++fPos;
      }
    }
    return fStructure.NewNull();
  }

  TPDFObject* ReadDictionary() {
    if (TooDeep()) return SkipNestedValue();
    ++fDepth;
    fPos += 2;
    TPDFDictionary* dictionary = fStructure.NewDictionary();
    for (;;) {
      Skip();
      TPDFObject* key = ReadValue();
      TPDFName* name = pdf_cast<TPDFName>(key);
      // A key that is no name (the stray "0 R" of a doubled reference, say) is passed over, as other
      // readers pass it, so that the entries after it still count.
      if (!name) {
        if (key || SkipStrayWord()) continue;
        break;
      }
      Skip();
      TPDFObject* value = ReadValue();
      if (!value) break;
      dictionary->PutEntry(name, value);
    }
    if (fText.substr(fPos, 2) == ">>") fPos += 2;
    --fDepth;
    return dictionary;
  }

  // Passes over a word that is no value ("R" alone); false, with the position unchanged, at a delimiter and
  // at the keywords that end an object, which end an unterminated dictionary instead.
  bool SkipStrayWord() {
    std::size_t end = fPos;
    while (end < fText.size() && !IsPDFWhiteSpace(Byte(end)) && !IsPDFDelimiter(Byte(end))) ++end;
    const std::string_view word = fText.substr(fPos, end - fPos);
    if (word.empty() || word == "obj" || word == "endobj" || word == "stream" || word == "endstream" ||
        word == "xref" || word == "trailer" || word == "startxref")
      return false;
    fPos = end;
    return true;
  }

  TPDFObject* ReadArray() {
    if (TooDeep()) return SkipNestedValue();
    ++fDepth;
    ++fPos;
    TPDFArray* array = fStructure.NewArray();
    for (;;) {
      Skip();
      TPDFObject* item = ReadValue();
      if (!item) break;
      array->Add(item);
    }
    if (fPos < fText.size() && fText[fPos] == ']') ++fPos;
    --fDepth;
    return array;
  }

  TPDFObject* ReadKeyword() {
    for (std::string_view keyword : {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
      if (fText.substr(fPos, keyword.size()) != keyword) continue;
      const std::size_t end = fPos + keyword.size();
      if (end < fText.size() && !IsPDFWhiteSpace(Byte(end)) && !IsPDFDelimiter(Byte(end))) return nullptr;
      fPos = end;
      if (keyword == "null") return fStructure.NewNull();
      return fStructure.NewBoolean(keyword == "true");
    }
    return nullptr;
  }

  // A number token: a sign, digit or point, then digits and at most one point.
  std::string_view ReadNumberToken() {
    const std::size_t start = fPos;
    bool point = fText[fPos] == '.';
    ++fPos;
    while (fPos < fText.size()) {
      const unsigned char c = Byte(fPos);
      if (IsDigitChar(c)) {
        ++fPos;
      } else if (c == '.' && !point) {
        point = true;
        ++fPos;
      } else {
        break;
      }
    }
    return fText.substr(start, fPos - start);
  }

  static double TokenValue(std::string_view token) {
    if (token.find('.') == std::string_view::npos && token.size() < 9) {
      std::int32_t value = 0;
      const char* first = token.data() + (token[0] == '-' ? 1 : 0);
      std::from_chars(first, token.data() + token.size(), value);
      return token[0] == '-' ? -static_cast<double>(value) : value;
    }
    return TokenToDouble(token);
  }

  static bool FitsInt32(double value) { return value >= -2147483648.0 && value < 2147483648.0; }

  TPDFObject* ReadNumberOrReference() {
    const std::string_view first = ReadNumberToken();
    const double number = TokenValue(first);
    const std::size_t afterFirst = fPos;
    if (first.find('.') == std::string_view::npos) {
      Skip();
      if (fPos < fText.size() && IsDigitChar(Byte(fPos))) {
        const double generation = TokenValue(ReadNumberToken());
        Skip();
        if (fPos < fText.size() && fText[fPos] == 'R' && FitsInt32(number) && FitsInt32(generation)) {
          ++fPos;
          return fStructure.NewIndRef(static_cast<std::int32_t>(number), static_cast<std::int32_t>(generation));
        }
      }
      fPos = afterFirst;
    }
    return fStructure.NewNumeric(number);
  }

  TPDFObject* ReadLiteralString() {
    int depth = 1;
    std::size_t i = fPos + 1;
    const std::size_t n = fText.size();
    for (; i < n; ++i) {
      const char c = fText[i];
      if (c == '\\') {
        if (i + 1 < n - 1 && (fText[i + 1] == '(' || fText[i + 1] == ')' || fText[i + 1] == '\\')) ++i;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        break;
      }
    }
    if (i >= n) return nullptr;
    const std::string_view body = fText.substr(fPos + 1, i - fPos - 1);
    fPos = i + 1;
    return fStructure.NewString(DecodeLiteralBody(body, true), TPDFString::kLiteral);
  }

  TPDFObject* ReadHexString() {
    const std::size_t close = fText.find('>', fPos + 1);
    std::string_view body;
    if (close == std::string_view::npos) {
      body = fText.substr(fPos + 1, fText.size() - fPos - 2);
      fPos = fText.size();
    } else {
      body = fText.substr(fPos + 1, close - fPos - 1);
      fPos = close + 1;
    }
    while (!body.empty() && static_cast<unsigned char>(body.front()) <= 32) body.remove_prefix(1);
    while (!body.empty() && static_cast<unsigned char>(body.back()) <= 32) body.remove_suffix(1);
    std::string bytes;
    bytes.reserve(body.size() / 2 + 1);
    int high = -1;
    for (unsigned char c : body) {
      if (!IsHexDigitChar(c)) continue;
      if (high < 0) {
        high = HexDigitValue(c);
      } else {
        bytes += static_cast<char>(high * 16 + HexDigitValue(c));
        high = -1;
      }
    }
    if (high >= 0) bytes += static_cast<char>(high * 16);
    return fStructure.NewString(std::move(bytes), TPDFString::kHexadecimal);
  }

  TPDFObject* ReadName() {
    std::size_t end = fPos + 1;
    while (end < fText.size() && !IsPDFWhiteSpace(Byte(end)) && !IsPDFDelimiter(Byte(end))) ++end;
    const std::string_view raw = fText.substr(fPos + 1, end - fPos - 1);
    fPos = end;
    std::string text = TPDFStructure::DecodeName(raw);
    return fStructure.NewName(std::move(text));
  }

  TPDFStructure& fStructure;
  std::string_view fText;
  std::size_t fPos = 0;
  int fDepth = 0;
};

}  // namespace

TPDFObject* TPDFStructure::ParseObjectAt(std::string_view text, std::size_t& consumed) {
  consumed = 0;
  try {
    ObjectParser parser(*this, text);
    parser.Skip();
    TPDFObject* value = parser.ReadValue();
    consumed = parser.Position();
    if (value) return value;
  } catch (const std::exception&) {
    consumed = 0;
  }
  return NewNull();
}

TPDFObject* TPDFStructure::ParseObject(std::string_view text) {
  std::size_t consumed = 0;
  return ParseObjectAt(text, consumed);
}

std::string TPDFStructure::DecodeLiteralString(std::string_view text) {
  if (text.size() < 2) return {};
  return DecodeLiteralBody(text.substr(1, text.size() - 2), false);
}

std::string TPDFStructure::DecodeHexString(std::string_view text) { return ASCIIHexDecodeText(text); }

std::string TPDFStructure::DecodeName(std::string_view text) {
  std::string name;
  name.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '#' && i + 2 < text.size() && IsHexDigitChar(static_cast<unsigned char>(text[i + 1])) &&
        IsHexDigitChar(static_cast<unsigned char>(text[i + 2]))) {
      name += static_cast<char>(HexDigitValue(static_cast<unsigned char>(text[i + 1])) * 16 +
                                HexDigitValue(static_cast<unsigned char>(text[i + 2])));
      i += 2;
    } else {
      name += static_cast<char>(c);
    }
  }
  return name;
}

}  // namespace pvx
