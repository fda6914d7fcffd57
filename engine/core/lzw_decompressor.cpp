#include "engine/core/lzw_decompressor.h"

#include <algorithm>
#include <vector>

namespace pvx {

namespace {

constexpr int kMaxCodeWidth = 12;
constexpr int kTableSize = 1 << kMaxCodeWidth;

// Reads codes most significant bit first; a code needs all its bits, so padding at the end is no code.
class TCodeReader {
public:
  explicit TCodeReader(std::string_view data)
      : fData(data), fBitCount(static_cast<std::int64_t>(data.size()) * 8) {}

  // The next code of width bits, or -1 when fewer bits remain.
  int Next(int width) {
    if (fBitCount - fBit < width) return -1;
    unsigned code = 0;
    for (int need = width; need > 0;) {
      const int available = 8 - static_cast<int>(fBit & 7);
      const int take = std::min(available, need);
      const unsigned byte = static_cast<unsigned char>(fData[static_cast<std::size_t>(fBit >> 3)]);
      code = (code << take) | ((byte >> (available - take)) & ((1u << take) - 1));
      fBit += take;
      need -= take;
    }
    return static_cast<int>(code);
  }

private:
  std::string_view fData;
  std::int64_t fBitCount;
  std::int64_t fBit = 0;
};

// A table entry is a run of the output already written: each new entry is the previous code's run plus the
// byte that follows it, so every entry can be copied from the output instead of being stored.
struct TRun {
  std::size_t start = 0;
  std::size_t length = 0;
};

}  // namespace

void TPDFLZWDecompressor::Decode(std::string_view data, std::string& decoded, std::int64_t outputLimit) const {
  decoded.clear();
  if (fInitialCodeWidth < 2 || fInitialCodeWidth > 9 || outputLimit <= 0) return;
  const auto limit = static_cast<std::size_t>(outputLimit);
  const int clearCode = 1 << (fInitialCodeWidth - 1);
  const int endOfDataCode = clearCode + 1;
  const auto switchCode = [this](int width) { return (1 << width) - (fEarlyChange ? 2 : 1); };

  std::vector<TRun> table(kTableSize);
  int width = fInitialCodeWidth;
  int nextFree = clearCode + 2;
  int switchAt = switchCode(width);
  TRun previous;
  bool hasPrevious = false;
  TCodeReader reader(data);
  for (;;) {
    const int code = reader.Next(width);
    if (code < 0 || code == endOfDataCode) break;
    if (code == clearCode) {
      width = fInitialCodeWidth;
      nextFree = clearCode + 2;
      switchAt = switchCode(width);
      hasPrevious = false;
      continue;
    }
    const std::size_t start = decoded.size();
    if (code < clearCode) {
      decoded.push_back(static_cast<char>(code));
    } else if (!hasPrevious || code > nextFree) {
      break;  // no entry can stand for this code: the data is damaged
    } else if (code < nextFree) {
      const TRun run = table[code];
      decoded.resize(start + run.length);
      std::copy_n(decoded.data() + run.start, run.length, decoded.data() + start);
    } else {
      // The code being defined right now: the previous run followed by its own first byte.
      decoded.resize(start + previous.length + 1);
      std::copy_n(decoded.data() + previous.start, previous.length, decoded.data() + start);
      decoded.back() = decoded[previous.start];
    }
    if (hasPrevious && nextFree < kTableSize) {
      table[nextFree] = TRun{previous.start, previous.length + 1};
      if (nextFree == switchAt && width < kMaxCodeWidth) switchAt = switchCode(++width);
      ++nextFree;
    }
    previous = TRun{start, decoded.size() - start};
    hasPrevious = true;
    if (decoded.size() >= limit) {
      decoded.resize(limit);
      break;
    }
  }
}

void TPDFLZWDecompressor::DecodeWithParms(std::string_view data, const TPDFLZWParms& parms, std::string& decoded,
                                          std::int64_t outputLimit) const {
  Decode(data, decoded, outputLimit);
  decoded = UndoPredictor(std::move(decoded), parms);
}

}  // namespace pvx
