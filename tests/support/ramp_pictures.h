// Files of large grey pictures made in memory: a ramp from black at the left to white at the right, crossed by a
// black bar over the middle eighth of its rows, at sizes whose samples pass the pixel budget of a picture held
// whole (16,400 x 16,400 is 269 MB decoded), coded so that the file stays small.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pvx::test {

enum class TRampCoding { Flate, RunLength };

struct TRampPicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TRampCoding Coding = TRampCoding::Flate;
  // The rows the data holds, from the top (0: all): a picture claimed larger than its data.
  std::int32_t Rows = 0;
};

// A file of one 100 x 100 point page per picture, which draws its picture over the whole page and then a red
// square of 10 points at its bottom left. The picture of page n (from 1) is object 3n + 2.
std::string RampPicturesPdf(const std::vector<TRampPicture>& pictures);

// The grey level the ramp has at a share x (0..1) of its width.
inline std::uint32_t RampLevel(double x) { return static_cast<std::uint32_t>(x * 256); }

}  // namespace pvx::test
