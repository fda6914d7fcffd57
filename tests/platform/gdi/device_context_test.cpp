// GDI device contexts on bitmaps: the path bracket, pens, brushes, fill modes, bitmap copies, all painted
// without anti-aliasing.
#include <gtest/gtest.h>

#include <set>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/device_context.h"

namespace pvx {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;

class DeviceContextTest : public ::testing::Test {
protected:
  void SetUp() override { fPage.Fill(kWhite); }
  TDeviceContext& Context() { return fPage.Canvas().Handle(); }
  void Select(TLogPen pen, TLogBrush brush) {
    fPage.Canvas().Pen = pen;
    fPage.Canvas().Brush = brush;
  }
  TBitmap fPage{100, 100, TPixelFormat::pf32bit};
};

TEST_F(DeviceContextTest, PaintingNeedsAClosedBracketAndUsesThePathOnce) {
  Select({0, 1, TPenStyle::psClear}, {kRed, TBrushStyle::bsSolid});
  TDeviceContext& dc = Context();
  EXPECT_FALSE(dc.FillPath());  // no path
  dc.BeginPath();
  dc.MoveToEx(10, 10);
  dc.LineTo(60, 10);
  dc.LineTo(60, 60);
  dc.LineTo(10, 60);
  EXPECT_FALSE(dc.FillPath());  // still open
  EXPECT_EQ(fPage.PixelColor(30, 30), kWhite);
  EXPECT_TRUE(dc.EndPath());
  EXPECT_TRUE(dc.FillPath());  // closes the open figure
  EXPECT_FALSE(dc.FillPath());  // the path is gone
  EXPECT_EQ(fPage.PixelColor(30, 30), static_cast<std::uint32_t>(kRed));
  // The polygon covers pixels 10..59 in both directions.
  EXPECT_EQ(fPage.PixelColor(59, 59), static_cast<std::uint32_t>(kRed));
  EXPECT_EQ(fPage.PixelColor(60, 30), kWhite);
}

TEST_F(DeviceContextTest, EdgesAreNotAntiAliased) {
  Select({kBlue, 7, TPenStyle::psSolid}, {kRed, TBrushStyle::bsSolid});
  TDeviceContext& dc = Context();
  dc.BeginPath();
  dc.MoveToEx(5, 5);
  dc.LineTo(95, 30);
  const TGdiPoint curve[3] = {{80, 90}, {20, 90}, {5, 60}};
  dc.PolyBezierTo(curve);
  dc.CloseFigure();
  dc.EndPath();
  dc.StrokeAndFillPath();
  std::set<std::uint32_t> colours;
  for (std::int32_t y = 0; y < 100; ++y)
    for (std::int32_t x = 0; x < 100; ++x) colours.insert(fPage.PixelColor(x, y));
  EXPECT_EQ(colours, (std::set<std::uint32_t>{kWhite, static_cast<std::uint32_t>(kRed), static_cast<std::uint32_t>(kBlue)}));
}

TEST_F(DeviceContextTest, FillModesDecideOverlaps) {
  for (const auto& [mode, middle] : {std::pair{TPolyFillMode::pfmAlternate, kWhite},
                                    std::pair{TPolyFillMode::pfmWinding, static_cast<std::uint32_t>(kRed)}}) {
    fPage.Fill(kWhite);
    Select({0, 1, TPenStyle::psClear}, {kRed, TBrushStyle::bsSolid});
    TDeviceContext& dc = Context();
    dc.SetPolyFillMode(mode);
    dc.BeginPath();
    for (const std::int32_t inset : {10, 30}) {  // two squares, same direction
      dc.MoveToEx(inset, inset);
      dc.LineTo(100 - inset, inset);
      dc.LineTo(100 - inset, 100 - inset);
      dc.LineTo(inset, 100 - inset);
      dc.CloseFigure();
    }
    dc.EndPath();
    dc.FillPath();
    EXPECT_EQ(fPage.PixelColor(50, 50), middle);
    EXPECT_EQ(fPage.PixelColor(20, 50), static_cast<std::uint32_t>(kRed));
  }
}

TEST_F(DeviceContextTest, PensOutsideABracketDrawAtOnceWithRoundEnds) {
  Select({kBlue, 10, TPenStyle::psSolid}, {0, TBrushStyle::bsClear});
  TDeviceContext& dc = Context();
  dc.MoveToEx(20, 50);
  dc.LineTo(80, 50);
  EXPECT_EQ(fPage.PixelColor(50, 50), static_cast<std::uint32_t>(kBlue));
  EXPECT_EQ(fPage.PixelColor(17, 50), static_cast<std::uint32_t>(kBlue));  // the round end reaches back
  EXPECT_EQ(fPage.PixelColor(20, 46), static_cast<std::uint32_t>(kBlue));
  EXPECT_EQ(fPage.PixelColor(50, 44), kWhite);  // ten pixels wide: rows 45 to 55
  EXPECT_EQ(fPage.PixelColor(13, 50), kWhite);
  // A pen of width 0 draws one pixel wide.
  Select({kRed, 0, TPenStyle::psSolid}, {0, TBrushStyle::bsClear});
  TDeviceContext& thin = Context();
  thin.MoveToEx(10, 90);
  thin.LineTo(90, 90);
  EXPECT_EQ(fPage.PixelColor(50, 90), static_cast<std::uint32_t>(kRed));
  EXPECT_EQ(fPage.PixelColor(50, 89), kWhite);
  EXPECT_EQ(fPage.PixelColor(50, 91), kWhite);
}

TEST_F(DeviceContextTest, BitmapsAreStretchedByNearestPixels) {
  TBitmap source(2, 1, TPixelFormat::pf8bit);
  source.SetPalette({{255, 0, 0, 0}, {0, 0, 255, 0}});
  source.ScanLine(0)[1] = 1;
  fPage.Canvas().CopyRect({10, 10, 50, 30}, source, {0, 0, 2, 1});
  EXPECT_EQ(fPage.PixelColor(10, 10), static_cast<std::uint32_t>(kRed));
  EXPECT_EQ(fPage.PixelColor(29, 29), static_cast<std::uint32_t>(kRed));
  EXPECT_EQ(fPage.PixelColor(30, 10), static_cast<std::uint32_t>(kBlue));
  EXPECT_EQ(fPage.PixelColor(49, 29), static_cast<std::uint32_t>(kBlue));
  EXPECT_EQ(fPage.PixelColor(50, 20), kWhite);
  EXPECT_EQ(fPage.PixelColor(20, 30), kWhite);
}

TEST(BitmapCanvasTest, DrawingWorksOnEveryDepthAndSurvivesResizingAndCopies) {
  TBitmap bitmap(10, 10, TPixelFormat::pf24bit);
  bitmap.Fill(kWhite);
  TCanvas& canvas = bitmap.Canvas();
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf32bit);  // converted to draw
  EXPECT_EQ(bitmap.PixelColor(5, 5), kWhite);
  TBitmap copy = bitmap;
  canvas.Pen = {kRed, 1, TPenStyle::psSolid};
  canvas.Handle().MoveToEx(0, 5);
  canvas.Handle().LineTo(10, 5);
  EXPECT_EQ(bitmap.PixelColor(5, 5), static_cast<std::uint32_t>(kRed));
  EXPECT_EQ(copy.PixelColor(5, 5), kWhite);
  // A new size ends the old canvas; the next one paints the new pixels.
  bitmap.SetSize(40, 40);
  TCanvas& again = bitmap.Canvas();
  again.Pen = {kBlue, 1, TPenStyle::psSolid};
  again.Handle().MoveToEx(0, 30);
  again.Handle().LineTo(40, 30);
  EXPECT_EQ(bitmap.PixelColor(35, 30), static_cast<std::uint32_t>(kBlue));
  EXPECT_NE(CreateCompatibleDC()->Bitmap(), nullptr);
}

}  // namespace
}  // namespace pvx
