// PDF syntax of every object kind. The layout is part of every file the engine writes and of the
// comparisons by text, so it is kept byte for byte.
#include <charconv>
#include <cmath>

#include "engine/core/pdf_numbers.h"
#include "engine/core/pdf_object.h"
#include "engine/core/pdf_structure.h"

namespace pvx {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& out, unsigned char byte) {
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 15];
}

bool NameByteNeedsEscape(unsigned char byte) {
  if (byte <= 32 || byte >= 127) return true;
  switch (byte) {
    case '#': case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

}  // namespace

// Numbers are written in the shortest form that reads back to the same value, without exponent:
// 612 stays "612", 0.5 "0.5", and a font matrix entry 0.00048828 is not rounded away.
void AppendPDFNumber(std::string& out, double value) {
  if (!std::isfinite(value) || value == 0) {
    out += '0';
    return;
  }
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  out.append(buffer, result.ptr);
}

void TPDFBoolean::WriteTo(std::string& out, int) const { out += fValue ? "true" : "false"; }

void TPDFNumeric::WriteTo(std::string& out, int) const {
  const std::int32_t precision = Structure() ? Structure()->NumberPrecision : TPDFStructure::kShortestNumbers;
  if (precision < 0)
    AppendPDFNumber(out, fValue);
  else
    out += FloatToPDFText(precision, fValue);
}

void TPDFString::WriteTo(std::string& out, int) const {
  if (fWriteMode == kHexadecimal) {
    out += '<';
    for (unsigned char byte : fValue) AppendHexByte(out, byte);
    out += '>';
    return;
  }
  out += '(';
  for (char c : fValue) {
    switch (c) {
      case 8: out += "\\b"; break;
      case 9: out += "\\t"; break;
      case 10: out += "\\n"; break;
      case 12: out += "\\f"; break;
      case 13: out += "\\r"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  out += ')';
}

void TPDFName::WriteTo(std::string& out, int) const {
  out += '/';
  for (unsigned char byte : fText) {
    if (NameByteNeedsEscape(byte)) {
      out += '#';
      AppendHexByte(out, byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
}

void TPDFArray::WriteTo(std::string& out, int depth) const {
  if (depth >= kMaxObjectNesting) {
    out += "null";
    return;
  }
  std::size_t lineStart = out.size();
  out += "[ ";
  for (const TPDFObject* item : fItems) {
    item->WriteTo(out, depth + 1);
    if (out.back() != '\n') out += ' ';
    // Long arrays are broken into lines of a little over 80 bytes.
    if (out.size() - lineStart > 80) {
      out += '\n';
      lineStart = out.size();
    }
  }
  out += ']';
}

void TPDFDictionary::WriteTo(std::string& out, int depth) const {
  if (depth >= kMaxObjectNesting) {
    out += "null";
    return;
  }
  out += "<<\n";
  for (const TPDFDictionaryEntry& entry : fEntries) {
    const std::size_t entryStart = out.size();
    try {
      entry.Key->WriteTo(out, depth + 1);
      out += ' ';
      if (entry.Value) entry.Value->WriteTo(out, depth + 1);
      if (out.back() != '\n') out += '\n';
    } catch (...) {
      // One entry that cannot be written must not lose the rest of the dictionary.
      out.resize(entryStart);
      out += "% bug \n";
    }
  }
  out += ">>\n";
}

void TPDFStream::WriteTo(std::string& out, int depth) const {
  fDictionary->WriteTo(out, depth);
  out += "stream\n";
  out += fRawData;
  out += "\nendstream";
}

void TPDFIndRef::WriteTo(std::string& out, int) const {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, fObjectNumber);
  *result.ptr++ = ' ';
  result = std::to_chars(result.ptr, buffer + sizeof buffer, fGeneration);
  out.append(buffer, result.ptr);
  out += " R";
}

void TPDFNull::WriteTo(std::string& out, int) const { out += "null"; }

}  // namespace pvx
