#include "engine/core/range_digest.h"

#include <algorithm>

namespace pvx {

namespace {

// Hashes length bytes from start; false when the stream cannot seek there or ends early.
bool HashRange(TStream& stream, TDCP_hash& hash, std::int64_t start, std::int64_t length) {
  constexpr std::int64_t kPieceSize = 8000;
  if (length == 0) return true;
  if (stream.Seek(start, TSeekOrigin::Beginning) != start) return false;
  std::string piece;
  for (std::int64_t left = length; left > 0; left -= kPieceSize) {
    const std::int64_t want = std::min(left, kPieceSize);
    piece = stream.ReadString(want);
    if (static_cast<std::int64_t>(piece.size()) != want) return false;
    hash.Update(piece);
  }
  return true;
}

}  // namespace

std::string DigestOfRanges(TDCP_hash& hash, TStream& stream, std::int64_t range1Length, std::int64_t range2Start,
                           std::int64_t range2Length) {
  if (range1Length < 0 || range2Start < 0 || range2Length < 0) return {};
  hash.Init();
  if (!HashRange(stream, hash, 0, range1Length) || !HashRange(stream, hash, range2Start, range2Length)) return {};
  return hash.Final();
}

}  // namespace pvx
