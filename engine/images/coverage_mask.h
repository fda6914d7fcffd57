// An 8-bit coverage mask in device pixels: how much of each pixel a filled outline covers (0 none, 255 all),
// made once and painted as often as the outline is drawn again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pvx {

struct TPDFCoverageMask {
  // The device pixel of the first byte.
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // Bytes from one row to the next: the width rounded up to a multiple of 4, as the back-end reads rows.
  std::int32_t Stride = 0;
  std::vector<std::uint8_t> Coverage;

  bool Empty() const { return Width <= 0 || Height <= 0; }
  static std::int32_t StrideOf(std::int32_t width) { return (width + 3) & ~3; }
  // Sized to width x height, every byte 0.
  void Reset(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    Left = left;
    Top = top;
    Width = width;
    Height = height;
    Stride = StrideOf(width);
    Coverage.assign(static_cast<std::size_t>(Stride) * static_cast<std::size_t>(height), 0);
  }
};

}  // namespace pvx
