// What the GDI+ layer's tests share: GDI+ started for a test's life, rectangle paths and white pages with
// a graphics on them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/gdiplus/gdiplus_flat.h"

namespace pvx::test {

using namespace gdiplus;

// GDI+ started for the test's life.
class GdiplusTest : public ::testing::Test {
protected:
  void SetUp() override {
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&fToken, &input, nullptr), Ok);
  }
  void TearDown() override { GdiplusShutdown(fToken); }
  std::uintptr_t fToken = 0;
};

inline GpPath* RectPath(REAL x, REAL y, REAL width, REAL height) {
  GpPath* path = nullptr;
  GdipCreatePath(FillModeAlternate, &path);
  GdipAddPathLine(path, x, y, x + width, y);
  GdipAddPathLine(path, x + width, y, x + width, y + height);
  GdipAddPathLine(path, x + width, y + height, x, y + height);
  GdipClosePathFigure(path);
  return path;
}

// A white 32-bit page with a graphics on it.
struct TPage {
  TPage(std::int32_t width, std::int32_t height) : Bitmap(width, height, TPixelFormat::pf32bit) {
    Bitmap.Fill(0xFFFFFF);
    GdipCreateFromHDC(&Bitmap.Canvas().Handle(), &Graphics);
    GdipSetPixelOffsetMode(Graphics, PixelOffsetModeHalf);
  }
  ~TPage() { GdipDeleteGraphics(Graphics); }
  void FillRect(ARGB color, REAL x, REAL y, REAL width, REAL height) {
    GpPath* path = RectPath(x, y, width, height);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(color, &brush);
    GdipFillPath(Graphics, brush, path);
    GdipDeleteBrush(brush);
    GdipDeletePath(path);
  }
  TBitmap Bitmap;
  GpGraphics* Graphics = nullptr;
};

}  // namespace pvx::test
