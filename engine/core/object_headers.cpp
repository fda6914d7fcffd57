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

void TObjectHeaderIndex::Build(TStream& stream) {
  fBuilt = true;
  fSize = stream.Size();
  // The file is read in pieces; the tail of each piece is read again with the next, so that a header cut
  // by the boundary is seen whole (one with more white space inside than the tail holds is not).
  constexpr std::int64_t kPiece = 1 << 20;
  constexpr std::size_t kTail = 256;
  std::int64_t base = 0;  // stream position of bytes[0]
  std::size_t from = 0;   // where the search for "obj" goes on in bytes
  std::string bytes;
  for (std::int64_t next = 0; next < fSize;) {
    stream.SetPosition(next);
    bytes += stream.ReadString(std::min(kPiece, fSize - next));
    next = base + static_cast<std::int64_t>(bytes.size());
    const bool last = next >= fSize;
    // A keyword cut by the end of the piece is searched for again with the next.
    std::size_t resume = bytes.size() >= 2 ? bytes.size() - 2 : 0;
    for (std::size_t at = bytes.find("obj", from); at != std::string::npos; at = bytes.find("obj", at + 3)) {
      // The byte after the keyword decides whether it ends there: it must be in the piece.
      if (!last && at + 3 >= bytes.size()) {
        resume = at;
        break;
      }
      // Back over the white space, the generation, the white space and the number before the keyword.
      std::size_t start = at;
      while (start > 0 && IsPDFWhiteSpace(static_cast<unsigned char>(bytes[start - 1]))) --start;
      while (start > 0 && IsDigitChar(static_cast<unsigned char>(bytes[start - 1]))) --start;
      while (start > 0 && IsPDFWhiteSpace(static_cast<unsigned char>(bytes[start - 1]))) --start;
      while (start > 0 && IsDigitChar(static_cast<unsigned char>(bytes[start - 1]))) --start;
      if (start == 0 && base > 0) continue;  // the header began before the bytes kept
      std::optional<TObjectHeader> header = ObjectHeaderAt(bytes, start);
      if (!header || header->End != at + 3) continue;
      header->Start += static_cast<std::size_t>(base);
      header->End += static_cast<std::size_t>(base);
      fLast[Key(header->Number, header->Generation)] = fHeaders.size();
      fHeaders.push_back(*header);
    }
    const std::size_t drop = bytes.size() > kTail ? bytes.size() - kTail : 0;
    bytes.erase(0, drop);
    base += static_cast<std::int64_t>(drop);
    from = resume - drop;
  }
}

const std::vector<TObjectHeader>& TObjectHeaderIndex::Headers(TStream& stream) {
  if (!fBuilt) Build(stream);
  return fHeaders;
}

std::optional<TObjectSpan> TObjectHeaderIndex::Locate(TStream& stream, std::int32_t number, std::int32_t generation) {
  if (!fBuilt) Build(stream);
  const auto found = fLast.find(Key(number, generation));
  if (found == fLast.end()) return std::nullopt;
  const std::size_t index = found->second;
  return TObjectSpan{static_cast<std::int64_t>(fHeaders[index].Start), TextEnd(index)};
}

std::int64_t TObjectHeaderIndex::TextEnd(std::size_t index) const {
  return index + 1 < fHeaders.size() ? static_cast<std::int64_t>(fHeaders[index + 1].Start) : fSize;
}

}  // namespace pvx
