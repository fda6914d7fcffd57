/*
 * Turns each kind of PDF object into its text. Containers write their children by calling the same
 * virtual Write, so one call on a registered object emits everything nested in it, while other
 * registered objects appear only as references. Streams also manage where their data lives, in
 * memory or in a temporary file, until they are written.
 */
#include "workbench/image_pdf/pdf_objects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "workbench/image_pdf/pdf_file_layout.h"

namespace pvx {

namespace {

// At most 15 significant digits, trailing zeros dropped, never an exponent (PDF numbers have none) and
// never the locale's separator. A value PDF cannot hold (NaN, infinity) is written as 0.
std::string NumberText(double value) {
  // Zero is handled here too because its logarithm below would be minus infinity.
  if (!std::isfinite(value) || value == 0) return "0";
  char buffer[128];
  // The digits before the point decide how many are left for the fraction.
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  // For 595 the magnitude is 2, leaving 12 decimals that are all stripped again; for 0.1 it is -1,
  // leaving 15. From 1e15 upwards no decimals remain.
  const int decimals = std::clamp(14 - magnitude, 0, 40);
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  // Only a fraction may lose its zeros; without this test a whole number such as 1e15 would be cut
  // down to 1.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A tiny negative value such as -1e-50 rounds to zero at 40 decimals but keeps its sign.
  return text == "-0" ? "0" : text;
}

// Escapes what would end or alter a literal string: a(b becomes a\(b. Other bytes pass through
// unchanged.
std::string EscapedString(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size() + 2);
  for (const char c : text) {
    switch (c) {
      case '\b': escaped += "\\b"; break;
      case '\t': escaped += "\\t"; break;
      case '\n': escaped += "\\n"; break;
      case '\f': escaped += "\\f"; break;
      // Left raw, a carriage return inside a literal string would be read back as a line feed.
      case '\r': escaped += "\\r"; break;
      case '(': escaped += "\\("; break;
      case ')': escaped += "\\)"; break;
      case '\\': escaped += "\\\\"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Writes bytes outside the printable range, and the space, as # and two hex digits: "A B" becomes
// A#20B.
std::string EscapedName(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : name) {
    // Where char is signed, bytes above 127 would be negative and give a wrong index into the
    // digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E) {
      escaped += '#';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

void TIEPDFRefObject::Write(TStream& stream) {
  Position = stream.Position();
  WritePDFText(stream, std::to_string(ReferencedNumber) + " " + std::to_string(Generation) + " R");
}

void TIEPDFBooleanObject::Write(TStream& stream) {
  Position = stream.Position();
  WritePDFText(stream, Value ? "true" : "false");
}

void TIEPDFNumericObject::Write(TStream& stream) {
  Position = stream.Position();
  WritePDFText(stream, NumberText(Value));
}

void TIEPDFStringObject::Write(TStream& stream) {
  Position = stream.Position();
  WritePDFText(stream, "(" + EscapedString(Text) + ")");
}

void TIEPDFNameObject::Write(TStream& stream) {
  Position = stream.Position();
  WritePDFText(stream, "/" + EscapedName(Name));
}

void TIEPDFArrayObject::Write(TStream& stream) {
  Position = stream.Position();
  WritePDFText(stream, "[");
  for (const auto& item : Items) {
    item->Write(stream);
    // The space separates neighbours that have no delimiter of their own, such as numbers; one
    // also follows the last item, as in [0 0 595 842 ].
    WritePDFText(stream, " ");
  }
  WritePDFText(stream, "]");
}

void TIEPDFDictionaryObject::Write(TStream& stream) {
  Position = stream.Position();
  WritePDFText(stream, "<< ");
  for (const auto& [key, value] : Entries) {
    WritePDFText(stream, "/" + key + " ");
    value->Write(stream);
    WritePDFText(stream, "\n");
  }
  WritePDFText(stream, ">>");
}

void TIEPDFDictionaryObject::AddEntry(std::string key, std::unique_ptr<TIEPDFObject> value) {
  Entries.emplace_back(std::move(key), std::move(value));
}

void TIEPDFDictionaryObject::InsertEntry(std::size_t index, std::string key, std::unique_ptr<TIEPDFObject> value) {
  const auto place = Entries.begin() + static_cast<std::ptrdiff_t>(std::min(index, Entries.size()));
  Entries.emplace(place, std::move(key), std::move(value));
}

TIEPDFObject* TIEPDFDictionaryObject::Find(const std::string& key) const {
  for (const auto& entry : Entries)
    if (entry.first == key) return entry.second.get();
  return nullptr;
}

void TIEPDFDictionaryObject::ReplaceEntry(const std::string& key, std::unique_ptr<TIEPDFObject> value) {
  for (auto& entry : Entries) {
    if (entry.first == key) {
      // Overwriting in place keeps the entry's position in the dictionary.
      entry.second = std::move(value);
      return;
    }
  }
  AddEntry(key, std::move(value));
}

TIEPDFStreamObject::TIEPDFStreamObject() : TIEPDFStreamObject(std::string()) {}

// The length is taken from fData after the move into it, which relies on fData being declared
// first. It is kept separately because fData is emptied once the data goes to a file.
TIEPDFStreamObject::TIEPDFStreamObject(std::string data)
    : fData(std::move(data)),
      fDataLength(static_cast<std::int64_t>(fData.size())),
      fDictionary(std::make_unique<TIEPDFDictionaryObject>()) {
  // A placeholder that reserves the place; Write puts in the real length.
  fDictionary->AddEntry("Length", std::make_unique<TIEPDFNumericObject>(0));
}

void TIEPDFStreamObject::MoveDataToTempFile() {
  auto file = std::make_unique<TTempFileStream>("ietemp");
  WritePDFText(*file, fData);
  // Stored only after the write succeeded, so a failure leaves the data in memory and WriteData
  // still uses it.
  fTempFile = std::move(file);
  // Swapping with an empty string releases the buffer, which clear() need not do.
  std::string().swap(fData);
}

void TIEPDFStreamObject::WriteData(TStream& stream) {
  if (!fTempFile) {
    WritePDFText(stream, fData);
    return;
  }
  constexpr std::int64_t kChunk = 1 << 16;
  // The file is still positioned at its end from being written.
  fTempFile->SetPosition(0);
  // Copies in pieces so that a large image is not loaded whole again: 150000 bytes go as 65536,
  // 65536 and 18928.
  for (std::int64_t left = fDataLength; left > 0;) {
    const std::string chunk = fTempFile->ReadString(std::min(left, kChunk));
    // An empty read would leave the remaining count unchanged and the loop would not end.
    if (chunk.empty()) throw std::runtime_error("the temporary copy of an image ended early");
    WritePDFText(stream, chunk);
    left -= static_cast<std::int64_t>(chunk.size());
  }
}

void TIEPDFStreamObject::Write(TStream& stream) {
  Position = stream.Position();
  fDictionary->ReplaceEntry("Length", std::make_unique<TIEPDFNumericObject>(static_cast<double>(fDataLength)));
  fDictionary->Write(stream);
  WritePDFText(stream, "\n");
  WritePDFLine(stream, "stream");
  WriteData(stream);
  // The line feed before endstream is a separator and is not counted in Length.
  WritePDFText(stream, "\nendstream");
}

}  // namespace pvx
