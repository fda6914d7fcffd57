// Outside painters and judges for the drawing tests: Ghostscript paints PostScript, headless Chromium paints
// HTML and SVG pages, emf2svg and libwmf turn metafiles into SVG, and ImageMagick counts differing pixels and
// reads pictures back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace pvx::test {

inline bool HaveCommand(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null 2>&1").Status == 0;
}

// Paints a PostScript program on a width x height page of 72 dpi into a PNG; the program may use
// Ghostscript's transparency operators. Anti-aliased pictures are painted at eight times the resolution and
// averaged down, so that an edge pixel gets the share of it that the shape covers.
inline bool RenderPostScript(const std::string& program, const std::string& png, int width, int height,
                             bool antiAlias) {
  TTempDir folder;
  WriteFileBytes(folder.File("page.ps"), program);
  const int scale = antiAlias ? 8 : 1;
  const std::string painted = antiAlias ? folder.File("large.png") : png;
  const std::string command = "gs -q -dSAFER -dALLOWPSTRANSPARENCY -dNOPAUSE -dBATCH -sDEVICE=png16m -r" +
                              std::to_string(72 * scale) + " -g" + std::to_string(width * scale) + "x" +
                              std::to_string(height * scale) + " -sOutputFile=" + ShellQuote(painted) + " " +
                              ShellQuote(folder.File("page.ps")) + " 2>&1";
  if (RunCommand(command).Status != 0) return false;
  if (!antiAlias) return true;
  return RunCommand("convert " + ShellQuote(painted) + " -filter Box -resize " + std::to_string(width) + "x" +
                    std::to_string(height) + "! " + ShellQuote(png))
             .Status == 0;
}

// Pixels that differ by more than 10% in some channel; -1 when the pictures cannot be compared.
inline long DifferingPixels(const std::string& first, const std::string& second) {
  const TCommandResult result =
      RunCommand("compare -metric AE -fuzz 10% " + ShellQuote(first) + " " + ShellQuote(second) + " null: 2>&1");
  if (result.Status > 1 || result.Output.empty()) return -1;
  return std::stol(result.Output);
}

// Headless Chromium's screenshot of a page (HTML or SVG) at one device pixel per CSS pixel, white behind, cut
// to width x height from the page's left, top corner plus the offset (an HTML body's margin).
inline bool Screenshot(const std::string& page, const std::string& png, int width, int height, int offset) {
  TTempDir profile;
  const std::string shot = profile.File("shot.png");
  const std::string command =
      "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync --user-data-dir=" +
      ShellQuote(profile.File("profile")) +
      " --hide-scrollbars --force-device-scale-factor=1 --default-background-color=FFFFFFFF --window-size=" +
      std::to_string(width + 2 * offset) + "," + std::to_string(height + 2 * offset) +
      " --screenshot=" + ShellQuote(shot) + " " + ShellQuote("file://" + page) + " >/dev/null 2>&1";
  if (RunCommand(command).Status != 0) return false;
  return RunCommand("convert " + ShellQuote(shot) + " -crop " + std::to_string(width) + "x" + std::to_string(height) +
                    "+" + std::to_string(offset) + "+" + std::to_string(offset) + " +repage -alpha off " +
                    ShellQuote(png))
             .Status == 0;
}

// The RGB pixels of any picture ImageMagick reads, top row first, three bytes each.
struct TRgbPicture {
  int Width = 0;
  int Height = 0;
  std::string Pixels;
  std::uint32_t Color(int x, int y) const {  // R + 256 G + 65536 B
    const auto* p = reinterpret_cast<const unsigned char*>(Pixels.data()) + (static_cast<std::size_t>(y) * Width + x) * 3;
    return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
  }
};

inline TRgbPicture ReadWithImageMagick(const std::string& path) {
  TRgbPicture picture;
  const TCommandResult size = RunCommand("identify -format '%w %h' " + ShellQuote(path) + " 2>/dev/null");
  if (size.Status != 0 || std::sscanf(size.Output.c_str(), "%d %d", &picture.Width, &picture.Height) != 2) return {};
  const TCommandResult pixels = RunCommand("convert " + ShellQuote(path) + " -depth 8 rgb:- 2>/dev/null");
  if (pixels.Status != 0 || pixels.Output.size() != static_cast<std::size_t>(picture.Width) * picture.Height * 3)
    return {};
  picture.Pixels = pixels.Output;
  return picture;
}

}  // namespace pvx::test
