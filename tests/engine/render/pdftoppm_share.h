// Our rendering of a page set beside pdftoppm's: the share of pixels whose colour differs strongly.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/engine/images/outside_tools.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/test_support.h"

namespace pvx::test {

inline bool HaveRenderOracles() { return HaveTool("pdftoppm") && HaveTool("ps2pdf") && HaveTool("pdftocairo"); }

// Renders the page of the file (opened with the password) and returns the share of its pixels that differ
// strongly from pdftoppm's (with byMutool, mutool's) rendering of reference (the file itself when empty); -1
// when the other renderer fails.
inline double DifferentShare(const std::string& path, std::int32_t page, int dpi, const std::u16string& password = u"",
                             const std::string& reference = "", bool byMutool = false) {
  TRenderedDocument ours("");
  EXPECT_EQ(ours.Document.LoadFromString(ReadFileBytes(path), password), TPDFDocument::kLoaded);
  ours.Document.GetOCGStates(ours.Renderer.OCGStates);
  ours.Render(page, dpi);
  EXPECT_EQ(ours.Renderer.LastError, "");
  const TRenderedPage theirs(reference.empty() ? path : reference, page, dpi, byMutool);
  if (theirs.Width == 0) return -1;
  const TBitmap& bitmap = *ours.Renderer.Bitmap;
  // pdftoppm rounds the page size; we take its ceiling.
  EXPECT_NEAR(bitmap.Width(), theirs.Width, 1);
  EXPECT_NEAR(bitmap.Height(), theirs.Height, 1);
  const int width = std::min(bitmap.Width(), theirs.Width);
  const int height = std::min(bitmap.Height(), theirs.Height);
  const double share = StronglyDifferentShare(
      width, height,
      [&ours](int x, int y, int channel) { return static_cast<int>((ours.Pixel(x, y) >> (8 * channel)) & 0xFF); },
      theirs);
  std::printf("%s page %d: %.4f of the pixels differ\n", path.c_str(), page, share);
  return share;
}

}  // namespace pvx::test
