#include "engine/images/sample_decimation.h"

#include <algorithm>
#include <array>
#include <bit>

namespace pvx {

TSampleThinner::TSampleThinner(std::int64_t width, std::int64_t height, std::int32_t bitsPerPixel,
                               std::int64_t newWidth, std::int64_t newHeight, TMode mode)
    : fWidth(width), fHeight(height), fNewWidth(newWidth), fNewHeight(newHeight), fBitsPerPixel(bitsPerPixel) {
  if (width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0 || bitsPerPixel <= 0) {
    fNewHeight = 0;
    return;
  }
  fRowBytes = (width * bitsPerPixel + 7) / 8;
  fAverage = mode == TMode::Average && (bitsPerPixel % 8 == 0 || bitsPerPixel == 1) && newWidth <= width &&
             newHeight <= height;
  // Averaged bits come out as levels of a byte each.
  fNewRowBytes = fAverage && bitsPerPixel == 1 ? newWidth : (newWidth * bitsPerPixel + 7) / 8;
  fOut.assign(static_cast<std::size_t>(fNewRowBytes * newHeight), '\0');
  if (!fAverage) return;
  fSums.assign(static_cast<std::size_t>(fNewRowBytes), 0);
  fBlockEnds.resize(static_cast<std::size_t>(newWidth));
  for (std::int64_t x = 0; x < newWidth; ++x) fBlockEnds[static_cast<std::size_t>(x)] = BlockStart(x + 1, width, newWidth);
}

namespace {

// Adds the samples of one row to the sums of the blocks they lie in (blocks ending at the pixels given), Bytes
// bytes to a pixel; with Bytes 0, bytesPerPixel of them. The common depths get a loop of their own.
template <std::int64_t Bytes>
void SumBlocks(const std::uint8_t* samples, const std::vector<std::int64_t>& ends, std::int64_t bytesPerPixel,
               std::uint32_t* sums) {
  const std::int64_t n = Bytes != 0 ? Bytes : bytesPerPixel;
  std::int64_t from = 0;
  for (const std::int64_t end : ends) {
    for (; from < end; ++from)
      for (std::int64_t k = 0; k < n; ++k) sums[k] += samples[from * n + k];
    sums += n;
  }
}

// The set bits of each byte value: a table, since the processors built for need not count them in one step.
constexpr std::array<std::uint8_t, 256> kSetBits = [] {
  std::array<std::uint8_t, 256> counts{};
  for (unsigned value = 0; value < 256; ++value) counts[value] = static_cast<std::uint8_t>(std::popcount(value));
  return counts;
}();

// The set bits of a row of bits from bit from up to bit to (from < to), bit 0 the high bit of byte 0.
std::uint32_t SetBits(const std::uint8_t* bits, std::int64_t from, std::int64_t to) {
  const std::int64_t first = from >> 3, last = (to - 1) >> 3;
  const unsigned head = 0xFFu >> (from & 7);
  const unsigned tail = (0xFFu << (7 - ((to - 1) & 7))) & 0xFFu;
  if (first == last) return kSetBits[bits[first] & head & tail];
  std::uint32_t count = kSetBits[bits[first] & head] + kSetBits[bits[last] & tail];
  for (std::int64_t i = first + 1; i < last; ++i) count += kSetBits[bits[i]];
  return count;
}

}  // namespace

void TSampleThinner::AverageFrom(const char* row) {
  const std::int64_t bytesPerPixel = fBitsPerPixel / 8;
  const auto* samples = reinterpret_cast<const std::uint8_t*>(row);
  if (fBitsPerPixel == 1) {
    std::int64_t from = 0;
    for (std::size_t x = 0; x < fBlockEnds.size(); ++x) {
      fSums[x] += SetBits(samples, from, fBlockEnds[x]);
      from = fBlockEnds[x];
    }
  } else {
    switch (bytesPerPixel) {
      case 1: SumBlocks<1>(samples, fBlockEnds, 1, fSums.data()); break;
      case 3: SumBlocks<3>(samples, fBlockEnds, 3, fSums.data()); break;
      case 4: SumBlocks<4>(samples, fBlockEnds, 4, fSums.data()); break;
      default: SumBlocks<0>(samples, fBlockEnds, bytesPerPixel, fSums.data());
    }
  }
  ++fRowsSummed;
  if (fSourceRow + 1 == BlockStart(fNextRow + 1, fHeight, fNewHeight)) WriteAverages();
}

void TSampleThinner::WriteAverages() {
  const std::int64_t bytesPerPixel = std::max(fBitsPerPixel / 8, 1);
  // A set bit counts as the whole of a byte's levels.
  const std::uint32_t level = fBitsPerPixel == 1 ? 255 : 1;
  auto* target = reinterpret_cast<std::uint8_t*>(fOut.data() + fNextRow * fNewRowBytes);
  std::int64_t blockStart = 0;
  for (std::int64_t x = 0; x < fNewWidth; ++x) {
    const std::int64_t blockEnd = fBlockEnds[static_cast<std::size_t>(x)];
    const auto count = static_cast<std::uint32_t>((blockEnd - blockStart) * fRowsSummed);
    blockStart = blockEnd;
    for (std::int64_t k = 0; k < bytesPerPixel; ++k) {
      std::uint32_t& sum = fSums[static_cast<std::size_t>(x * bytesPerPixel + k)];
      target[x * bytesPerPixel + k] = static_cast<std::uint8_t>((std::uint64_t{sum} * level + count / 2) / count);
      sum = 0;
    }
  }
  fRowsSummed = 0;
  ++fNextRow;
}

// Fills every output row that picks the current source row from its first available bytes (the rest reads
// as zeros).
void TSampleThinner::PickFrom(const char* row, std::int64_t available) {
  for (; fNextRow < fNewHeight && fNextRow * fHeight / fNewHeight == fSourceRow; ++fNextRow) {
    char* target = fOut.data() + fNextRow * fNewRowBytes;
    for (std::int64_t x = 0; x < fNewWidth; ++x) {
      const std::int64_t sourceBit = x * fWidth / fNewWidth * fBitsPerPixel;
      const std::int64_t targetBit = x * fBitsPerPixel;
      if (fBitsPerPixel % 8 == 0) {
        // Whole bytes: copied as they are, as far as the data reaches.
        const std::int64_t from = sourceBit / 8;
        for (std::int32_t k = 0; k < fBitsPerPixel / 8 && from + k < available; ++k) target[targetBit / 8 + k] = row[from + k];
        continue;
      }
      for (std::int32_t k = 0; k < fBitsPerPixel; ++k) {
        const std::int64_t bit = sourceBit + k;
        if (bit / 8 < available && ((static_cast<std::uint8_t>(row[bit / 8]) >> (7 - bit % 8)) & 1) != 0)
          target[(targetBit + k) / 8] = static_cast<char>(target[(targetBit + k) / 8] | (0x80 >> ((targetBit + k) % 8)));
      }
    }
  }
}

void TSampleThinner::Add(std::string_view bytes) {
  while (!bytes.empty() && Wanting()) {
    // The first output row still to come names the next source row worth keeping; averaging keeps them all.
    const bool picked = fAverage || fNextRow * fHeight / fNewHeight == fSourceRow;
    const std::int64_t missing = fRowBytes - fFilled;
    const auto take = static_cast<std::size_t>(std::min<std::int64_t>(missing, std::ssize(bytes)));
    const auto use = [this](const char* row) {
      if (fAverage) AverageFrom(row);
      else PickFrom(row, fRowBytes);
    };
    if (picked) {
      // A whole row in the piece is read where it lies; one split between pieces is gathered first.
      if (fFilled == 0 && std::ssize(bytes) >= missing) {
        use(bytes.data());
      } else {
        fPartial.append(bytes.substr(0, take));
        if (std::ssize(fPartial) == fRowBytes) use(fPartial.data());
      }
    }
    fFilled += static_cast<std::int64_t>(take);
    if (fFilled == fRowBytes) {
      fFilled = 0;
      fPartial.clear();
      ++fSourceRow;
    }
    bytes.remove_prefix(take);
  }
}

std::string TSampleThinner::Finish() {
  // A row the data only began still gives its pixels (the rest of it zeros); the rows after it stay zeros,
  // and a block the data ends in averages the rows that came.
  if (Wanting() && !fPartial.empty()) {
    if (fAverage) {
      fPartial.resize(static_cast<std::size_t>(fRowBytes), '\0');
      AverageFrom(fPartial.data());
    } else {
      PickFrom(fPartial.data(), static_cast<std::int64_t>(fPartial.size()));
    }
  }
  if (Wanting() && fAverage && fRowsSummed > 0) WriteAverages();
  fNextRow = fNewHeight;
  return std::move(fOut);
}

std::string DecimateSamples(std::string_view data, std::int64_t width, std::int64_t height, std::int32_t bitsPerPixel,
                            std::int64_t newWidth, std::int64_t newHeight, TSampleThinner::TMode mode) {
  TSampleThinner thinner(width, height, bitsPerPixel, newWidth, newHeight, mode);
  thinner.Add(data);
  return thinner.Finish();
}

}  // namespace pvx
