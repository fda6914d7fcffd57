// Pictures for the codec tests: test bitmaps, their PPM form for outside tools, the PNM files those tools
// write, and the commands that run them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/os/stream.h"
#include "tests/support/test_support.h"

namespace pvx::test {

inline bool HaveTools(const std::string& names) {
  std::string command = "true";
  std::size_t start = 0;
  while (start < names.size()) {
    const std::size_t end = std::min(names.find(' ', start), names.size());
    command += " && command -v " + names.substr(start, end - start) + " >/dev/null 2>&1";
    start = end + 1;
  }
  return RunCommand(command).Status == 0;
}

#define PVX_REQUIRE_TOOLS(names) \
  if (!::pvx::test::HaveTools(names)) GTEST_SKIP() << "needs " << (names)

// Runs a command, its error output dropped; true when it exits 0.
inline bool Succeeds(const std::string& command) { return RunCommand(command + " 2>/dev/null").Status == 0; }

// A 24-bit bitmap with smooth ramps in every channel and a few sharp edges, different in each row.
inline TBitmap PatternBitmap(std::int32_t width, std::int32_t height) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t r = static_cast<std::uint32_t>(x * 255 / std::max(width - 1, 1));
      const std::uint32_t g = static_cast<std::uint32_t>(y * 255 / std::max(height - 1, 1));
      const std::uint32_t b = ((x / 7 + y / 5) % 2) ? 40u : 210u;
      bitmap.SetPixelColor(x, y, r | g << 8 | b << 16);
    }
  return bitmap;
}

// A 24-bit bitmap of pseudo-random pixels drawn from colors distinct colours (all 2^24 when 0).
inline TBitmap NoiseBitmap(std::int32_t width, std::int32_t height, std::uint32_t colors, std::uint32_t seed = 1) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  std::uint32_t state = seed;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const std::uint32_t pick = state >> 8;
      // Spread the picks over the colour cube so that neighbours in the list are far apart.
      bitmap.SetPixelColor(x, y, colors == 0 ? pick : (pick % colors) * 2654435761u >> 8);
    }
  return bitmap;
}

inline std::string PPMBytes(const TBitmap& bitmap) {
  std::string out = "P6\n" + std::to_string(bitmap.Width()) + " " + std::to_string(bitmap.Height()) + "\n255\n";
  for (std::int32_t y = 0; y < bitmap.Height(); ++y)
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t color = bitmap.PixelColor(x, y);
      out += static_cast<char>(color & 0xFF);
      out += static_cast<char>((color >> 8) & 0xFF);
      out += static_cast<char>((color >> 16) & 0xFF);
    }
  return out;
}

// A binary PNM file (P5 gray or P6 colour, samples of one or two bytes).
struct TPNMPicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Channels = 0;
  std::int32_t MaxValue = 0;
  std::vector<std::int32_t> Samples;

  std::int32_t Sample(std::int32_t x, std::int32_t y, std::int32_t channel = 0) const {
    return Samples[(static_cast<std::size_t>(y) * Width + x) * Channels + channel];
  }
  // R + 256 G + 65536 B of an 8-bit picture.
  std::uint32_t Color(std::int32_t x, std::int32_t y) const {
    if (Channels == 1) return static_cast<std::uint32_t>(Sample(x, y)) * 0x010101u;
    return static_cast<std::uint32_t>(Sample(x, y, 0) | Sample(x, y, 1) << 8 | Sample(x, y, 2) << 16);
  }
};

inline TPNMPicture ReadPNM(const std::string& bytes) {
  TPNMPicture picture;
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return picture;
  std::size_t at = 2;
  const auto number = [&]() {
    while (at < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
      if (bytes[at] == '#')
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      else
        ++at;
    }
    std::int32_t value = 0;
    at = static_cast<std::size_t>(std::from_chars(bytes.data() + at, bytes.data() + bytes.size(), value).ptr - bytes.data());
    return value;
  };
  const std::int32_t channels = bytes[1] == '6' ? 3 : 1;
  const std::int32_t width = number(), height = number(), maximum = number();
  ++at;
  const std::size_t sampleBytes = maximum > 255 ? 2 : 1;
  const std::size_t count = static_cast<std::size_t>(width) * height * channels;
  if (width <= 0 || height <= 0 || bytes.size() < at + count * sampleBytes) return picture;
  picture = {width, height, channels, maximum, {}};
  picture.Samples.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + i * sampleBytes + k]); };
    picture.Samples[i] = sampleBytes == 2 ? byte(0) << 8 | byte(1) : byte(0);
  }
  return picture;
}

// Runs a command in which $IN and $OUT stand for the quoted paths in and out, and gives the bytes it wrote
// to out (none when it fails).
inline std::string MakeWith(const std::string& command, const std::string& in, const std::string& out) {
  std::string line = command;
  for (const auto& [key, value] : {std::pair{std::string("$IN"), ShellQuote(in)}, std::pair{std::string("$OUT"), ShellQuote(out)}})
    for (std::size_t at = line.find(key); at != std::string::npos; at = line.find(key)) line.replace(at, key.size(), value);
  EXPECT_TRUE(Succeeds(line + " >/dev/null")) << line;
  return ReadFileBytes(out);
}

// The file converted by a command such as "djpeg" or "convert IN ppm:-" into a PNM picture.
inline TPNMPicture PNMFrom(const std::string& command) {
  return ReadPNM(RunCommand(command + " 2>/dev/null").Output);
}

inline TBitmap ReadBMPFile(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  TByteViewStream stream(bytes);
  TBitmap bitmap;
  bitmap.LoadFromStream(stream);
  return bitmap;
}

inline std::string StreamBytes(const std::function<void(TStream&)>& write) {
  TMemoryStream stream;
  write(stream);
  return stream.Data();
}

// How many pixels of the picture differ from the bitmap by more than tolerance in some channel.
inline std::int64_t DifferingPixels(const TPNMPicture& picture, const TBitmap& bitmap, int tolerance = 0) {
  if (picture.Width != bitmap.Width() || picture.Height != bitmap.Height()) return -1;
  std::int64_t differing = 0;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y)
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t a = picture.Color(x, y), b = bitmap.PixelColor(x, y);
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
          ++differing;
          break;
        }
    }
  return differing;
}

// Copies of data cut short at several lengths, and copies with bits flipped at pseudo-random places.
inline std::vector<std::string> DamagedCopies(const std::string& data, int flips = 40) {
  std::vector<std::string> copies;
  for (const std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{20}, data.size() / 4,
                                 data.size() / 2, data.size() - 1})
    if (keep < data.size()) copies.push_back(data.substr(0, keep));
  std::uint32_t state = 12345;
  for (int i = 0; i < flips; ++i) {
    std::string copy = data;
    for (int bit = 0; bit < 1 + i % 4; ++bit) {
      state = state * 1664525u + 1013904223u;
      // Damage the headers more often than the body: they steer the decoders.
      const std::size_t span = i % 2 ? data.size() : std::min<std::size_t>(data.size(), 400);
      const std::size_t at = (state >> 8) % span;
      copy[at] = static_cast<char>(copy[at] ^ (1 << (state % 8)));
    }
    copies.push_back(std::move(copy));
  }
  return copies;
}

}  // namespace pvx::test
