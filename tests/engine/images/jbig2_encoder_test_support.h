// A JBIG2 generic region coder of the tests' own (T.88 Annex E's encoder, template 3 with typical
// prediction), for streams that the bundled test files do not cover.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/images/jbig2_arithmetic_decoder.h"

namespace pvx::test {

class TArithmeticEncoder {
public:
  explicit TArithmeticEncoder(std::size_t contexts = std::size_t{1} << 10) : fStates(contexts, 0) {}

  void Encode(std::uint32_t context, int decision) {
    std::uint8_t& state = fStates[context];
    const TArithmeticProbability& probability = kArithmeticProbabilities[state >> 1];
    const int mps = state & 1;
    const std::uint32_t qe = probability.Qe;
    fA -= qe;
    if (decision == mps) {
      if ((fA & 0x8000) != 0) {
        fC += qe;
        return;
      }
      if (fA < qe) fA = qe;
      else fC += qe;
      state = static_cast<std::uint8_t>(probability.NextMPS << 1 | mps);
    } else {
      if (fA < qe) fC += qe;
      else fA = qe;
      state = static_cast<std::uint8_t>(probability.NextLPS << 1 | (probability.Switch ? 1 - mps : mps));
    }
    do {
      fA <<= 1;
      fC <<= 1;
      if (--fCT == 0) ByteOut();
    } while ((fA & 0x8000) == 0);
  }

  // The coded bytes, flushed and ended with the 0xFF 0xAC marker.
  std::string Finish() {
    const std::uint32_t top = fC + fA;
    fC |= 0xFFFF;
    if (fC >= top) fC -= 0x8000;
    fC <<= fCT;
    ByteOut();
    fC <<= fCT;
    ByteOut();
    if (fBytes.back() != '\xFF') fBytes += '\xFF';
    fBytes += '\xAC';
    std::string coded = fBytes.substr(1);
    // Ready for the next piece of coded data, which starts from the contexts as they stand.
    fA = 0x8000;
    fC = 0;
    fCT = 12;
    fBytes = std::string(1, '\0');
    return coded;
  }

private:
  void ByteOut() {
    auto b = static_cast<std::uint8_t>(fBytes.back());
    if (b != 0xFF && fC >= 0x8000000) {
      ++b;
      fBytes.back() = static_cast<char>(b);
      if (b == 0xFF) fC &= 0x7FFFFFF;
    }
    if (b == 0xFF) {
      fBytes += static_cast<char>(fC >> 20);
      fC &= 0xFFFFF;
      fCT = 7;
    } else {
      fBytes += static_cast<char>(fC >> 19);
      fC &= 0x7FFFF;
      fCT = 8;
    }
  }

  std::vector<std::uint8_t> fStates;
  std::uint32_t fA = 0x8000;
  std::uint32_t fC = 0;
  int fCT = 12;
  std::string fBytes = std::string(1, '\0');  // the byte before the first, never written out
};

inline std::string JBIG2Number32(std::uint32_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
  return bytes;
}

// A segment of an embedded stream on page 1: its header (segment numbers below 256) and data.
// dataLength stands in the header, the data's own length unless given (0xFFFFFFFF: unknown).
inline std::string JBIG2Segment(std::uint32_t number, int type, const std::vector<std::uint32_t>& referred,
                                const std::string& data, std::uint32_t dataLength) {
  std::string header = JBIG2Number32(number) + static_cast<char>(type);
  if (referred.size() <= 4) {
    header += static_cast<char>(referred.size() << 5);
  } else {
    // The long form: a 29-bit count, then retention flags for the segment and each one it refers to.
    header += JBIG2Number32(0xE0000000u | static_cast<std::uint32_t>(referred.size()));
    header += std::string((referred.size() + 8) / 8, '\0');
  }
  for (const std::uint32_t segment : referred) header += static_cast<char>(segment);
  return header + '\x01' + JBIG2Number32(dataLength) + data;
}
inline std::string JBIG2Segment(std::uint32_t number, int type, const std::vector<std::uint32_t>& referred,
                                const std::string& data) {
  return JBIG2Segment(number, type, referred, data, static_cast<std::uint32_t>(data.size()));
}

// A page information segment: no resolution, default pixel 0, operator OR.
inline std::string JBIG2PageInformation(std::uint32_t number, std::uint32_t width, std::uint32_t height,
                                        std::uint16_t striping = 0) {
  return JBIG2Segment(number, 48, {},
                      JBIG2Number32(width) + JBIG2Number32(height) + std::string(9, '\0') +
                          static_cast<char>(striping >> 8) + static_cast<char>(striping & 0xFF));
}

// The region segment information field: size, origin and operator OR.
inline std::string JBIG2RegionInformation(std::uint32_t width, std::uint32_t height, std::uint32_t x = 0,
                                          std::uint32_t y = 0) {
  return JBIG2Number32(width) + JBIG2Number32(height) + JBIG2Number32(x) + JBIG2Number32(y) + '\0';
}

// The data of a generic region after its region information: the flags and adaptive pixel of template 3 with
// typical prediction, then the picture (rows of 0 and 1, 1 black) coded, ending with the 0xFF 0xAC marker.
// The context of the typical-prediction bit is T.88's 0x0195, 0x018B in the order used here: the five pixels of
// the row above first, then the four to the left, then the adaptive pixel, at (2, -1). With codedBytes the coded
// data is cut after that many bytes and ended at once, leaving the rest to the decoder's fill.
inline std::string JBIG2Template3Data(const std::vector<std::vector<std::uint8_t>>& rows,
                                      std::size_t codedBytes = std::string::npos) {
  constexpr std::uint32_t sltpContext = 0x018B;
  const auto height = static_cast<std::int32_t>(rows.size());
  const auto width = static_cast<std::int32_t>(rows.front().size());
  const auto pixel = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
    return x >= 0 && y >= 0 && x < width ? rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] : 0;
  };
  TArithmeticEncoder encoder;
  bool typical = false;
  for (std::int32_t y = 0; y < height; ++y) {
    const bool same = y > 0 ? rows[static_cast<std::size_t>(y)] == rows[static_cast<std::size_t>(y - 1)]
                            : std::all_of(rows[0].begin(), rows[0].end(), [](std::uint8_t p) { return p == 0; });
    encoder.Encode(sltpContext, same != typical ? 1 : 0);
    typical = same;
    if (typical) continue;
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint32_t context = 0;
      for (std::int32_t dx = -3; dx <= 1; ++dx) context = context << 1 | pixel(x + dx, y - 1);
      for (std::int32_t dx = -4; dx <= -1; ++dx) context = context << 1 | pixel(x + dx, y);
      context = context << 1 | pixel(x + 2, y - 1);
      encoder.Encode(context, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    }
  }
  std::string coded = encoder.Finish();
  if (coded.size() > codedBytes) coded = coded.substr(0, codedBytes) + "\xFF\xAC";
  return std::string("\x0e\x02\xff", 3) + coded;
}

// An embedded JBIG2 stream (page information, one immediate generic region, end of page) of the picture coded
// as JBIG2Template3Data codes it.
inline std::string JBIG2Template3Page(const std::vector<std::vector<std::uint8_t>>& rows,
                                      std::size_t codedBytes = std::string::npos) {
  const auto height = static_cast<std::uint32_t>(rows.size());
  const auto width = static_cast<std::uint32_t>(rows.front().size());
  return JBIG2PageInformation(0, width, height) +
         JBIG2Segment(1, 38, {}, JBIG2RegionInformation(width, height) + JBIG2Template3Data(rows, codedBytes)) +
         JBIG2Segment(2, 49, {}, "");
}

}  // namespace pvx::test
