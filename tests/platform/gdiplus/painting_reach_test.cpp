// What a painting costs under a soft mask and under a clip of many figures: only the device pixels it can
// reach are composited through the mask, only the clip's figures near it are honoured, and the pixels come
// out as they would without either narrowing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gdiplus/gdiplus_objects.h"
#include "tests/platform/gdiplus/gdiplus_pages.h"

namespace pvx {
namespace {

using namespace gdiplus;
using test::GdiplusTest;
using test::RectPath;
using test::TPage;

// A soft mask of the whole 200 x 200 page: opaque on the left half, hiding on the right.
GpBitmap* HalfMask() {
  std::vector<ARGB> pixels(200 * 200, 0);
  for (std::int32_t y = 0; y < 200; ++y)
    for (std::int32_t x = 0; x < 100; ++x) pixels[static_cast<std::size_t>(y * 200 + x)] = 0xFF000000;
  GpBitmap* mask = nullptr;
  GdipCreateBitmapFromScan0(200, 200, 200 * 4, PixelFormat32bppARGB, reinterpret_cast<std::uint8_t*>(pixels.data()),
                            &mask);
  return mask;
}

TEST_F(GdiplusTest, SmallPaintingsUnderAMaskOfThePageCompositeTheirOwnPixels) {
  TPage page(200, 200);
  GdipSetSmoothingMode(page.Graphics, SmoothingModeAntiAlias);
  GpBitmap* mask = HalfMask();
  ASSERT_EQ(GdipSetSoftMask(page.Graphics, mask, 0, 0), Ok);
  // Ten squares of 4 x 4 pixels each side of the mask's edge, filled and stroked.
  GpPen* pen = nullptr;
  GdipCreatePen1(0xFF00FF00, 2, UnitPixel, &pen);
  for (REAL x : {10.0F, 150.0F}) {
    for (REAL y = 10; y < 200; y += 40) {
      page.FillRect(0xFFFF0000, x, y, 4, 4);
      GpPath* square = RectPath(x + 20, y, 4, 4);
      GdipDrawPath(page.Graphics, pen, square);
      GdipDeletePath(square);
    }
  }
  // Each painting reaches its square and a pixel or two around it, not the mask's 40,000 pixels.
  EXPECT_LE(page.Graphics->MaskedPixels, 20 * 10 * 10);
  EXPECT_EQ(page.Bitmap.PixelColor(12, 12), 0x0000FFu);
  EXPECT_EQ(page.Bitmap.PixelColor(152, 12), 0xFFFFFFu);
  EXPECT_EQ(page.Bitmap.PixelColor(30, 12), 0x00FF00u);
  EXPECT_EQ(page.Bitmap.PixelColor(170, 12), 0xFFFFFFu);
  GdipDeletePen(pen);
  GdipSetSoftMask(page.Graphics, nullptr, 0, 0);
  GdipDisposeImage(mask);
}

// A clip of 100 squares of 6 x 6 pixels in one path, as a page clips to many small shapes, and a red square
// filled over each: each fill honours the few clip figures near it, and paints what the whole clip lets through.
TEST_F(GdiplusTest, FillsUnderAClipOfManyFiguresHonourTheFiguresNearThem) {
  TPage page(200, 200);
  GdipSetSmoothingMode(page.Graphics, SmoothingModeAntiAlias);
  GpPath* clip = nullptr;
  GdipCreatePath(FillModeWinding, &clip);
  for (REAL y = 0; y < 200; y += 20) {
    for (REAL x = 0; x < 200; x += 20) {
      GdipAddPathLine(clip, x + 2, y + 2, x + 8, y + 2);
      GdipAddPathLine(clip, x + 8, y + 2, x + 8, y + 8);
      GdipAddPathLine(clip, x + 8, y + 8, x + 2, y + 8);
      GdipClosePathFigure(clip);
    }
  }
  ASSERT_EQ(GdipSetClipPath(page.Graphics, clip, CombineModeReplace), Ok);
  const std::int64_t before = page.Graphics->PaintedClipPoints;
  for (REAL y = 0; y < 200; y += 20)
    for (REAL x = 0; x < 200; x += 20) page.FillRect(0xFFFF0000, x, y, 10, 10);
  // 100 fills of a clip of 400 points would honour 40,000 points.
  EXPECT_LE(page.Graphics->PaintedClipPoints - before, 100 * 4 * 4);
  for (std::int32_t y = 0; y < 200; y += 20) {
    for (std::int32_t x = 0; x < 200; x += 20) {
      EXPECT_EQ(page.Bitmap.PixelColor(x + 5, y + 5), 0x0000FFu) << x << ", " << y;
      EXPECT_EQ(page.Bitmap.PixelColor(x + 9, y + 5), 0xFFFFFFu) << x << ", " << y;
      EXPECT_EQ(page.Bitmap.PixelColor(x + 1, y + 1), 0xFFFFFFu) << x << ", " << y;
    }
  }
  // A fill that reaches no figure paints nothing; the clip holds for what follows.
  GdipSetClipPath(page.Graphics, clip, CombineModeReplace);
  page.FillRect(0xFF00FF00, 9, 9, 11, 11);
  EXPECT_EQ(page.Bitmap.PixelColor(15, 15), 0xFFFFFFu);
  page.FillRect(0xFF00FF00, 0, 0, 200, 200);
  EXPECT_EQ(page.Bitmap.PixelColor(25, 25), 0x00FF00u);
  EXPECT_EQ(page.Bitmap.PixelColor(35, 35), 0xFFFFFFu);
  GdipDeletePath(clip);
}

}  // namespace
}  // namespace pvx
