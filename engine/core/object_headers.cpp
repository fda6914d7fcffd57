#include "engine/core/object_headers.h"

#include <algorithm>

#include "engine/core/pdf_chars.h"
#include "engine/core/pdf_numbers.h"

namespace pvx {

namespace {

// A header number has at most this many digits; object numbers stay below 8388608 and generations below 65536.
constexpr std::size_t kMaxDigits = 10;

std::int64_t Key(std::int32_t number, std::int32_t generation) {
  return (static_cast<std::int64_t>(number) << 32) | static_cast<std::uint32_t>(generation);
}

bool ReadNumber(std::string_view bytes, std::size_t& position, std::int32_t& value) {
  const std::size_t start = position;
  while (position < bytes.size() && IsDigitChar(static_cast<unsigned char>(bytes[position])) &&
         position - start <= kMaxDigits)
    ++position;
  if (position == start || position - start > kMaxDigits) return false;
  value = TextToIntDef(bytes.substr(start, position - start), -1);
  return value >= 0;
}

void SkipWhiteSpace(std::string_view bytes, std::size_t& position) {
  while (position < bytes.size() && IsPDFWhiteSpace(static_cast<unsigned char>(bytes[position]))) ++position;
}

}  // namespace

std::optional<TObjectHeader> ObjectHeaderAt(std::string_view bytes, std::size_t offset) {
  std::size_t position = offset;
  SkipWhiteSpace(bytes, position);
  if (position > 0 && position < bytes.size() && IsDigitChar(static_cast<unsigned char>(bytes[position - 1])))
    return std::nullopt;
  TObjectHeader header;
  header.Start = position;
  if (!ReadNumber(bytes, position, header.Number)) return std::nullopt;
  const std::size_t afterNumber = position;
  SkipWhiteSpace(bytes, position);
  if (position == afterNumber || !ReadNumber(bytes, position, header.Generation)) return std::nullopt;
  SkipWhiteSpace(bytes, position);
  if (bytes.substr(position, 3) != "obj") return std::nullopt;
  header.End = position + 3;
  // "obj" must end there: "object" or "objfoo" is no keyword.
  if (header.End < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[header.End]);
    if (!IsPDFWhiteSpace(next) && !IsPDFDelimiter(next)) return std::nullopt;
  }
  return header;
}

void TObjectHeaderIndex::Build(std::string_view bytes) {
  fBuilt = true;
  for (std::size_t at = bytes.find("obj"); at != std::string_view::npos; at = bytes.find("obj", at + 3)) {
    // Back over the white space, the generation, the white space and the number before the keyword.
    std::size_t start = at;
    while (start > 0 && IsPDFWhiteSpace(static_cast<unsigned char>(bytes[start - 1]))) --start;
    while (start > 0 && IsDigitChar(static_cast<unsigned char>(bytes[start - 1]))) --start;
    while (start > 0 && IsPDFWhiteSpace(static_cast<unsigned char>(bytes[start - 1]))) --start;
    while (start > 0 && IsDigitChar(static_cast<unsigned char>(bytes[start - 1]))) --start;
    const std::optional<TObjectHeader> header = ObjectHeaderAt(bytes, start);
    if (!header || header->End != at + 3) continue;
    fLast[Key(header->Number, header->Generation)] = fHeaders.size();
    fHeaders.push_back(*header);
  }
}

std::optional<TObjectHeader> TObjectHeaderIndex::Find(std::string_view bytes, std::int32_t number,
                                                      std::int32_t generation) {
  if (!fBuilt) Build(bytes);
  const auto found = fLast.find(Key(number, generation));
  if (found == fLast.end()) return std::nullopt;
  return fHeaders[found->second];
}

std::size_t TObjectHeaderIndex::NextHeaderAfter(std::string_view bytes, std::size_t offset) {
  if (!fBuilt) Build(bytes);
  const auto next = std::upper_bound(fHeaders.begin(), fHeaders.end(), offset,
                                     [](std::size_t value, const TObjectHeader& header) { return value < header.Start; });
  return next == fHeaders.end() ? bytes.size() : next->Start;
}

}  // namespace pvx
