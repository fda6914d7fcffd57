// The JBIG2 test bitstreams of the shared test data: their reference pictures, and the embedded form (and
// globals) that a PDF carries, made from the stand-alone files by a segment walker of the tests' own.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pvx::test {

// One byte per pixel, 1 = black.
struct TBilevelPicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint8_t> Pixels;
  bool operator==(const TBilevelPicture&) const = default;
};

struct TJBIG2TestSegment {
  std::uint32_t Number = 0;
  int Type = 0;
  std::string Header;
  std::string Data;
};

namespace detail {

inline std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
  return value;
}

inline std::uint32_t BigEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
  return value;
}

}  // namespace detail

// A 1-bit BMP file.
inline TBilevelPicture ReadBMP(const std::string& bytes) {
  TBilevelPicture picture;
  const std::uint32_t offset = detail::LittleEndian(bytes, 10, 4);
  picture.Width = static_cast<std::int32_t>(detail::LittleEndian(bytes, 18, 4));
  const auto height = static_cast<std::int32_t>(detail::LittleEndian(bytes, 22, 4));
  picture.Height = height < 0 ? -height : height;
  if (detail::LittleEndian(bytes, 28, 2) != 1) throw std::runtime_error("not a 1-bit BMP");
  const std::size_t paletteStart = 14 + detail::LittleEndian(bytes, 14, 4);
  // Pixel value 1 is black when palette entry 1 is the darker one.
  const bool oneIsBlack =
      static_cast<std::uint8_t>(bytes.at(paletteStart + 4)) < static_cast<std::uint8_t>(bytes.at(paletteStart));
  const std::size_t stride = (static_cast<std::size_t>(picture.Width) + 31) / 32 * 4;
  picture.Pixels.resize(static_cast<std::size_t>(picture.Width) * picture.Height);
  for (std::int32_t y = 0; y < picture.Height; ++y) {
    const std::size_t row = offset + stride * static_cast<std::size_t>(height > 0 ? picture.Height - 1 - y : y);
    for (std::int32_t x = 0; x < picture.Width; ++x) {
      const int bit = (static_cast<std::uint8_t>(bytes.at(row + x / 8)) >> (7 - x % 8)) & 1;
      picture.Pixels[static_cast<std::size_t>(y) * picture.Width + x] =
          static_cast<std::uint8_t>(oneIsBlack ? bit : 1 - bit);
    }
  }
  return picture;
}

// A PBM (P4) file.
inline TBilevelPicture ReadPBM(const std::string& bytes) {
  TBilevelPicture picture;
  std::size_t at = 0;
  std::vector<std::int64_t> numbers;
  if (bytes.compare(0, 2, "P4") != 0) throw std::runtime_error("not a PBM");
  at = 2;
  while (numbers.size() < 2) {
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t')) ++at;
    if (at < bytes.size() && bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
      continue;
    }
    std::int64_t number = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') number = number * 10 + (bytes[at++] - '0');
    numbers.push_back(number);
  }
  ++at;
  picture.Width = static_cast<std::int32_t>(numbers[0]);
  picture.Height = static_cast<std::int32_t>(numbers[1]);
  const std::size_t stride = (static_cast<std::size_t>(picture.Width) + 7) / 8;
  picture.Pixels.resize(static_cast<std::size_t>(picture.Width) * picture.Height);
  for (std::int32_t y = 0; y < picture.Height; ++y) {
    for (std::int32_t x = 0; x < picture.Width; ++x) {
      picture.Pixels[static_cast<std::size_t>(y) * picture.Width + x] =
          (static_cast<std::uint8_t>(bytes.at(at + stride * y + x / 8)) >> (7 - x % 8)) & 1;
    }
  }
  return picture;
}

// The segments of a stand-alone JBIG2 file, each header with its own data, in stream order.
inline std::vector<TJBIG2TestSegment> SplitJBIG2File(const std::string& file) {
  const std::uint8_t flags = static_cast<std::uint8_t>(file.at(8));
  const bool randomAccess = (flags & 1) == 0;
  std::size_t at = (flags & 2) == 0 ? 13 : 9;
  std::vector<TJBIG2TestSegment> segments;
  while (at < file.size()) {
    TJBIG2TestSegment segment;
    const std::size_t start = at;
    segment.Number = detail::BigEndian(file, at, 4);
    const std::uint8_t headerFlags = static_cast<std::uint8_t>(file.at(at + 4));
    segment.Type = headerFlags & 0x3F;
    at += 5;
    std::uint32_t count = static_cast<std::uint8_t>(file.at(at)) >> 5;
    if (count == 7) {
      count = detail::BigEndian(file, at, 4) & 0x1FFFFFFF;
      at += 4 + (count + 8) / 8;
    } else {
      at += 1;
    }
    at += count * (segment.Number <= 256 ? 1 : segment.Number <= 65536 ? 2 : 4);
    at += (headerFlags & 0x40) != 0 ? 4 : 1;
    const std::uint32_t length = detail::BigEndian(file, at, 4);
    at += 4;
    segment.Header = file.substr(start, at - start);
    if (!randomAccess) {
      segment.Data = file.substr(at, length);
      at += length;
    } else {
      segment.Data.resize(length);
    }
    segments.push_back(segment);
    if (segment.Type == 51) break;
  }
  if (randomAccess) {
    for (TJBIG2TestSegment& segment : segments) {
      segment.Data = file.substr(at, segment.Data.size());
      at += segment.Data.size();
    }
  }
  return segments;
}

// Segment headers each followed by its data, without file header or end-of-file segment.
inline std::string EmbeddedJBIG2(const std::vector<TJBIG2TestSegment>& segments) {
  std::string stream;
  for (const TJBIG2TestSegment& segment : segments) {
    if (segment.Type != 51) stream += segment.Header + segment.Data;
  }
  return stream;
}

}  // namespace pvx::test
