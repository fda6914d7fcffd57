// The GDI+ layer: loading by name, start-up, paths, clips, images in and out, metafile recording, and its
// answers to bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_library.h"
#include "tests/platform/gdiplus/gdiplus_pages.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using namespace gdiplus;
using test::GdiplusTest;
using test::RectPath;
using test::TPage;

TEST(GdiplusLibraryTest, OnlyGdiplusLoadsAndItCanBeSwitchedOff) {
  for (const char16_t* name : {u"gdiplus.dll", u"GDIPLUS.DLL", u"C:\\Windows\\gdiplus.dll", u"/opt/x/GdiPlus.dll"})
    EXPECT_NE(LoadLibraryW(name), nullptr);
  for (const char16_t* name : {u"gdiplus.dl", u"xgdiplus.dll", u"", u"gdiplus.dll/"}) EXPECT_EQ(LoadLibraryW(name), nullptr);
  HMODULE module = LoadLibraryW(u"gdiplus.dll");
  EXPECT_EQ(GetProcAddress(module, "GdipCreatePath"), reinterpret_cast<void*>(&GdipCreatePath));
  EXPECT_EQ(GetProcAddress(module, "GdipDoesNotExist"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "GdipCreatePath"), nullptr);
  SetGdiplusMissingExport("GdipCreatePath");
  EXPECT_EQ(GetProcAddress(module, "GdipCreatePath"), nullptr);
  SetGdiplusMissingExport("");
  SetGdiplusAvailable(false);
  EXPECT_EQ(LoadLibraryW(u"gdiplus.dll"), nullptr);
  SetGdiplusAvailable(true);
  setenv("PVX_GDIPLUS", "off", 1);
  EXPECT_EQ(LoadLibraryW(u"gdiplus.dll"), nullptr);
  unsetenv("PVX_GDIPLUS");
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(GdiplusStartupTest, ObjectsNeedTheLibraryStarted) {
  TBitmap page(4, 4, TPixelFormat::pf32bit);
  GpGraphics* graphics = nullptr;
  EXPECT_EQ(GdipCreateFromHDC(&page.Canvas().Handle(), &graphics), GdiplusNotInitialized);
  GdiplusStartupInput input;
  input.SuppressBackgroundThread = 1;
  std::uintptr_t token = 0;
  EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), InvalidParameter);  // who would run the hooks?
  GdiplusStartupOutput output;
  ASSERT_EQ(GdiplusStartup(&token, &input, &output), Ok);
  std::uintptr_t hookToken = 0;
  EXPECT_EQ(output.NotificationHook(&hookToken), Ok);
  ASSERT_EQ(GdipCreateFromHDC(&page.Canvas().Handle(), &graphics), Ok);
  EXPECT_EQ(GdipDeleteGraphics(graphics), Ok);
  output.NotificationUnhook(hookToken);
  GdiplusShutdown(token);
  EXPECT_EQ(GdipCreateFromHDC(&page.Canvas().Handle(), &graphics), GdiplusNotInitialized);
  input.GdiplusVersion = 7;
  EXPECT_EQ(GdiplusStartup(&token, &input, &output), InvalidParameter);
}

TEST_F(GdiplusTest, PathsCountTheirPointsAsGdiplusDoes) {
  GpPath* path = nullptr;
  ASSERT_EQ(GdipCreatePath(FillModeAlternate, &path), Ok);
  std::int32_t count = 0;
  const auto points = [&]() {
    GdipGetPointCount(path, &count);
    return count;
  };
  GdipAddPathLine(path, 0, 0, 10, 0);
  EXPECT_EQ(points(), 2);
  GdipAddPathLine(path, 10, 0, 10, 10);  // continues from the last point
  EXPECT_EQ(points(), 3);
  GdipAddPathLine(path, 20, 20, 30, 30);  // joined by a line to its start
  EXPECT_EQ(points(), 5);
  GdipStartPathFigure(path);
  GdipAddPathBezier(path, 0, 0, 1, 1, 2, 2, 3, 3);
  EXPECT_EQ(points(), 9);
  GdipClosePathFigure(path);
  GdipAddPathLine(path, 3, 3, 3, 3);  // a new figure, even of no length
  EXPECT_EQ(points(), 11);
  EXPECT_EQ(GdipSetPathFillMode(path, static_cast<GpFillMode>(7)), InvalidParameter);
  GdipDeletePath(path);
  EXPECT_EQ(GdipCreatePath(FillModeWinding, nullptr), InvalidParameter);
  EXPECT_EQ(GdipAddPathLine(nullptr, 0, 0, 1, 1), InvalidParameter);
}

TEST_F(GdiplusTest, ClipsAreKeptAsRegionsAndPutBack) {
  TPage page(100, 100);
  GpRegion* everything = nullptr;
  GdipCreateRegion(&everything);
  GdipGetClip(page.Graphics, everything);
  GpPath* clip = RectPath(10, 20, 30, 40);
  GdipSetClipPath(page.Graphics, clip, CombineModeIntersect);
  GpRectF bounds;
  GdipGetVisibleClipBounds(page.Graphics, &bounds);
  EXPECT_EQ(bounds.X, 10);
  EXPECT_EQ(bounds.Y, 20);
  EXPECT_EQ(bounds.Width, 30);
  EXPECT_EQ(bounds.Height, 40);
  GpRegion* clipped = nullptr;
  GdipCreateRegion(&clipped);
  GdipGetClip(page.Graphics, clipped);
  page.FillRect(0xFFFF0000, 0, 0, 100, 100);
  EXPECT_EQ(page.Bitmap.PixelColor(20, 30), 0x0000FFu);
  EXPECT_EQ(page.Bitmap.PixelColor(50, 30), 0xFFFFFFu);
  GdipSetClipRegion(page.Graphics, everything, CombineModeReplace);
  page.FillRect(0xFF0000FF, 0, 90, 100, 10);
  EXPECT_EQ(page.Bitmap.PixelColor(50, 95), 0xFF0000u);
  GdipSetClipRegion(page.Graphics, clipped, CombineModeReplace);
  page.FillRect(0xFF00FF00, 0, 0, 100, 100);
  EXPECT_EQ(page.Bitmap.PixelColor(20, 30), 0x00FF00u);
  EXPECT_EQ(page.Bitmap.PixelColor(50, 50), 0xFFFFFFu);
  EXPECT_EQ(GdipSetClipPath(page.Graphics, clip, CombineModeXor), NotImplemented);
  GdipDeletePath(clip);
  GdipDeleteRegion(everything);
  GdipDeleteRegion(clipped);
}

TEST_F(GdiplusTest, EachIntersectionNarrowsTheClipAndAReplacementWidensIt) {
  TPage page(100, 100);
  GpPath* left = RectPath(0, 0, 60, 100);
  GpPath* top = RectPath(0, 0, 100, 60);
  GpPath* bottom = RectPath(0, 50, 100, 50);
  GdipSetClipPath(page.Graphics, left, CombineModeIntersect);
  GdipSetClipPath(page.Graphics, top, CombineModeIntersect);
  page.FillRect(0xFFFF0000, 0, 0, 100, 100);
  EXPECT_EQ(page.Bitmap.PixelColor(30, 30), 0x0000FFu);
  EXPECT_EQ(page.Bitmap.PixelColor(80, 30), 0xFFFFFFu);
  EXPECT_EQ(page.Bitmap.PixelColor(30, 80), 0xFFFFFFu);
  GdipSetClipPath(page.Graphics, bottom, CombineModeReplace);
  page.FillRect(0xFF00FF00, 0, 0, 100, 100);
  EXPECT_EQ(page.Bitmap.PixelColor(80, 80), 0x00FF00u);
  EXPECT_EQ(page.Bitmap.PixelColor(80, 30), 0xFFFFFFu);
  GdipDeletePath(left);
  GdipDeletePath(top);
  GdipDeletePath(bottom);
}

// A coverage mask filled once and painted moved by whole pixels gives the pixels of filling the moved path,
// through a clip and with a translucent colour alike; a recording takes no masks.
TEST_F(GdiplusTest, CoverageMasksPaintAsTheirPathFills) {
  // A slanted quadrilateral with a curved side: edges at every fraction of a pixel.
  const auto shape = [](REAL dx, REAL dy) {
    GpPath* path = nullptr;
    GdipCreatePath(FillModeWinding, &path);
    GdipAddPathLine(path, 3.3F + dx, 2.6F + dy, 17.8F + dx, 4.1F + dy);
    GdipAddPathBezier(path, 17.8F + dx, 4.1F + dy, 24 + dx, 12 + dy, 12 + dx, 20 + dy, 15.2F + dx, 21.7F + dy);
    GdipAddPathLine(path, 15.2F + dx, 21.7F + dy, 1.4F + dx, 14.9F + dy);
    GdipClosePathFigure(path);
    return path;
  };
  GpPath* glyph = shape(0, 0);
  TPage sizing(4, 4);
  GpRect bounds;
  ASSERT_EQ(GdipGetPathCoverageBounds(sizing.Graphics, glyph, &bounds), Ok);
  // Whole pixels around every point, control points too: x from 1.4 to 24, y from 2.6 to 21.7.
  EXPECT_EQ(bounds.X, 1);
  EXPECT_EQ(bounds.Y, 2);
  EXPECT_EQ(bounds.Width, 23);
  EXPECT_EQ(bounds.Height, 20);
  const std::int32_t stride = (bounds.Width + 3) / 4 * 4;
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(stride * bounds.Height), 0);
  ASSERT_EQ(GdipFillPathCoverage(sizing.Graphics, glyph, &bounds, mask.data(), stride), Ok);
  EXPECT_EQ(mask[static_cast<std::size_t>(10 * stride + 10)], 255);  // inside
  EXPECT_EQ(mask[0], 0);

  struct TCase {
    const char* Name;
    ARGB Color;
    bool Clipped;
  };
  for (const TCase& c : {TCase{"opaque", 0xFF203040, false}, TCase{"translucent", 0x80C02010, false},
                         TCase{"clipped", 0xFF000000, true}}) {
    SCOPED_TRACE(c.Name);
    TPage byPath(60, 60), byMask(60, 60);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(c.Color, &brush);
    GpPath* clip = RectPath(0, 0, 60, 29.5F);
    for (TPage* page : {&byPath, &byMask})
      if (c.Clipped) GdipSetClipPath(page->Graphics, clip, CombineModeIntersect);
    for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{30, 5}, std::pair{7, 33}}) {
      GpPath* moved = shape(static_cast<REAL>(dx), static_cast<REAL>(dy));
      EXPECT_EQ(GdipFillPath(byPath.Graphics, brush, moved), Ok);
      GdipDeletePath(moved);
      const GpRect placed{bounds.X + dx, bounds.Y + dy, bounds.Width, bounds.Height};
      EXPECT_EQ(GdipFillCoverage(byMask.Graphics, brush, &placed, mask.data(), stride), Ok);
    }
    std::int32_t worst = 0;
    for (std::int32_t y = 0; y < 60; ++y)
      for (std::int32_t x = 0; x < 60; ++x)
        for (int shift = 0; shift < 24; shift += 8)
          worst = std::max(worst, std::abs(static_cast<std::int32_t>((byPath.Bitmap.PixelColor(x, y) >> shift) & 0xFF) -
                                           static_cast<std::int32_t>((byMask.Bitmap.PixelColor(x, y) >> shift) & 0xFF)));
    EXPECT_LE(worst, 2);
    EXPECT_EQ(byMask.Bitmap.PixelColor(40, 15) != 0xFFFFFFu, true);
    EXPECT_EQ(byMask.Bitmap.PixelColor(17, 45) == 0xFFFFFFu, c.Clipped);
    GdipDeletePath(clip);
    GdipDeleteBrush(brush);
  }

  GpPath* empty = nullptr;
  GdipCreatePath(FillModeWinding, &empty);
  ASSERT_EQ(GdipGetPathCoverageBounds(sizing.Graphics, empty, &bounds), Ok);
  EXPECT_EQ(bounds.Width, 0);
  EXPECT_EQ(GdipFillPathCoverage(sizing.Graphics, empty, &bounds, mask.data(), stride), InvalidParameter);
  GdipAddPathLine(empty, 0, 0, 1e30F, 1);
  EXPECT_EQ(GdipGetPathCoverageBounds(sizing.Graphics, empty, &bounds), ValueOverflow);
  GdipDeletePath(empty);
  EXPECT_EQ(GdipGetPathCoverageBounds(nullptr, glyph, &bounds), InvalidParameter);

  TMemoryStream stream;
  TComPtr<IStream> adapter(new TStreamAdapter(&stream, TStreamOwnership::soReference));
  adapter->AddRef();
  const GpRectF frame{0, 0, 50, 40};
  GpMetafile* metafile = nullptr;
  ASSERT_EQ(GdipRecordMetafileStream(adapter.get(), &sizing.Bitmap.Canvas().Handle(), EmfTypeEmfPlusOnly, &frame,
                                     MetafileFrameUnitPixel, nullptr, &metafile),
            Ok);
  GpGraphics* recording = nullptr;
  ASSERT_EQ(GdipGetImageGraphicsContext(metafile, &recording), Ok);
  GpSolidFill* brush = nullptr;
  GdipCreateSolidFill(0xFF000000, &brush);
  EXPECT_EQ(GdipGetPathCoverageBounds(recording, glyph, &bounds), NotImplemented);
  const GpRect some{0, 0, 4, 4};
  EXPECT_EQ(GdipFillCoverage(recording, brush, &some, mask.data(), stride), NotImplemented);
  GdipDeleteBrush(brush);
  GdipDeleteGraphics(recording);
  GdipDisposeImage(metafile);
  GdipDeletePath(glyph);
}

TEST_F(GdiplusTest, BrushesAndPensRefuseWhatGdiplusRefuses) {
  const GpPointF p{1, 1};
  GpLineGradient* gradient = nullptr;
  EXPECT_EQ(GdipCreateLineBrush(&p, &p, 0, 0, WrapModeTile, &gradient), OutOfMemory);
  const GpPointF q{5, 1};
  ASSERT_EQ(GdipCreateLineBrush(&p, &q, 0, 0, WrapModeTile, &gradient), Ok);
  const ARGB colors[3] = {0xFF000000, 0xFF808080, 0xFFFFFFFF};
  const REAL unordered[3] = {0, 0.7f, 0.5f};
  const REAL open[3] = {0.1f, 0.5f, 1};
  const REAL good[3] = {0, 0.5f, 1};
  EXPECT_EQ(GdipSetLinePresetBlend(gradient, colors, unordered, 3), InvalidParameter);
  EXPECT_EQ(GdipSetLinePresetBlend(gradient, colors, open, 3), InvalidParameter);
  EXPECT_EQ(GdipSetLinePresetBlend(gradient, colors, good, 3), Ok);
  GdipDeleteBrush(gradient);
  GpPen* pen = nullptr;
  EXPECT_EQ(GdipCreatePen1(0, -1, UnitPixel, &pen), InvalidParameter);
  ASSERT_EQ(GdipCreatePen1(0, 2, UnitPixel, &pen), Ok);
  const REAL zero[2] = {0, 1};
  EXPECT_EQ(GdipSetPenDashArray(pen, zero, 2), InvalidParameter);
  EXPECT_EQ(GdipSetPenDashArray(pen, good + 1, 0), InvalidParameter);
  EXPECT_EQ(GdipSetPenLineJoin(pen, static_cast<GpLineJoin>(9)), InvalidParameter);
  GdipDeletePen(pen);
  GpMatrix* matrix = nullptr;
  ASSERT_EQ(GdipCreateMatrix2(0, 0, 0, 0, 1, 1, &matrix), Ok);
  EXPECT_EQ(GdipInvertMatrix(matrix), InvalidParameter);
  GdipDeleteMatrix(matrix);
}

// The shading brushes paint through cairo: a radial ramp that stops at its outer circle or goes on, a
// triangle and a patch with their corner colours, a clamped texture, and a pen that strokes with a brush.
TEST_F(GdiplusTest, ShadingBrushesPaintTheirGeometry) {
  // Colour values read back are R + 256 G + 65536 B.
  const auto paint = [](GpBrush* brush) {
    auto page = std::make_unique<TPage>(100, 100);
    GpPath* all = RectPath(0, 0, 100, 100);
    GdipFillPath(page->Graphics, brush, all);
    GdipDeletePath(all);
    GdipDeleteBrush(brush);
    return page;
  };
  const GpPointF center{50, 50};
  const ARGB ramp[2] = {0xFFFF0000, 0xFF0000FF};
  const REAL ends[2] = {0, 1};
  for (const WINBOOL extend : {0, 1}) {
    GpRadialGradient* radial = nullptr;
    ASSERT_EQ(GdipCreateRadialGradient(&center, 0, &center, 20, ramp, ends, 2, extend, &radial), Ok);
    GpMatrix* doubled = nullptr;
    GdipCreateMatrix2(2, 0, 0, 2, -50, -50, &doubled);  // the circle of radius 20 becomes one of 40
    GdipSetRadialGradientTransform(radial, doubled);
    GdipDeleteMatrix(doubled);
    const auto page = paint(radial);
    EXPECT_NEAR(static_cast<double>(page->Bitmap.PixelColor(50, 50) & 0xFF), 255, 8);
    EXPECT_NEAR(static_cast<double>(page->Bitmap.PixelColor(50, 88) >> 16), 255, 16);
    EXPECT_EQ(page->Bitmap.PixelColor(3, 3), extend ? 0xFF0000u : 0xFFFFFFu);
  }

  GpMeshGradient* mesh = nullptr;
  ASSERT_EQ(GdipCreateMeshGradient(&mesh), Ok);
  const GpPointF triangle[3] = {{0, 0}, {60, 0}, {0, 60}};
  const ARGB red[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
  ASSERT_EQ(GdipAddMeshGradientPatch(mesh, triangle, 3, red), Ok);
  GpPointF square[12];
  for (int i = 0; i < 12; ++i) {
    // Corners (60, 60), (100, 60), (100, 100), (60, 100) with straight sides.
    const int side = i / 3, step = i % 3;
    const REAL along = 60 + 40.0f * step / 3;
    const GpPointF points[4] = {{along, 60}, {100, along}, {160 - along, 100}, {60, 160 - along}};
    square[i] = points[side];
  }
  const ARGB green[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
  ASSERT_EQ(GdipAddMeshGradientPatch(mesh, square, 12, green), Ok);
  const auto meshPage = paint(mesh);
  EXPECT_EQ(meshPage->Bitmap.PixelColor(10, 10), 0x0000FFu);
  EXPECT_EQ(meshPage->Bitmap.PixelColor(80, 80), 0x00FF00u);
  EXPECT_EQ(meshPage->Bitmap.PixelColor(55, 55), 0xFFFFFFu);

  // Four pixels, two red and two blue, stretched over the left 80 pixels and drawn nowhere else (smoothed
  // between the pixels' centres and towards nothing at the edges).
  const std::uint8_t pixels[16] = {0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  GpBitmap* picture = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(4, 1, 16, PixelFormat32bppARGB, const_cast<std::uint8_t*>(pixels), &picture), Ok);
  GpTexture* texture = nullptr;
  ASSERT_EQ(GdipCreateTexture(picture, WrapModeClamp, &texture), Ok);
  GdipDisposeImage(picture);  // the brush keeps its own copy
  GpMatrix* stretch = nullptr;
  GdipCreateMatrix2(20, 0, 0, 100, 0, 0, &stretch);
  GdipSetTextureTransform(texture, stretch);
  GdipDeleteMatrix(stretch);
  GpPen* pen = nullptr;
  ASSERT_EQ(GdipCreatePen2(texture, 10, UnitPixel, &pen), Ok);
  const auto texturePage = paint(texture);
  EXPECT_EQ(texturePage->Bitmap.PixelColor(29, 50), 0x0000FFu);
  EXPECT_EQ(texturePage->Bitmap.PixelColor(50, 50), 0xFF0000u);
  EXPECT_EQ(texturePage->Bitmap.PixelColor(95, 50), 0xFFFFFFu);
  // The pen strokes with the texture (the brush already gone), not black.
  TPage stroked(100, 100);
  GpPath* line = nullptr;
  GdipCreatePath(FillModeAlternate, &line);
  GdipAddPathLine(line, 0, 50, 100, 50);
  GdipDrawPath(stroked.Graphics, pen, line);
  GdipDeletePath(line);
  GdipDeletePen(pen);
  EXPECT_EQ(stroked.Bitmap.PixelColor(29, 50), 0x0000FFu);
  EXPECT_EQ(stroked.Bitmap.PixelColor(95, 50), 0xFFFFFFu);
}

TEST_F(GdiplusTest, ShadingBrushesRefuseBadGeometry) {
  const GpPointF p{1, 1};
  const ARGB colors[2] = {0xFF000000, 0xFFFFFFFF};
  const REAL good[2] = {0, 1};
  const REAL unordered[2] = {1, 0};
  GpRadialGradient* radial = nullptr;
  EXPECT_EQ(GdipCreateRadialGradient(&p, -1, &p, 1, colors, good, 2, 0, &radial), InvalidParameter);
  EXPECT_EQ(GdipCreateRadialGradient(&p, 0, &p, 1, colors, unordered, 2, 0, &radial), InvalidParameter);
  EXPECT_EQ(GdipCreateRadialGradient(&p, 0, &p, 1, colors, good, 0, 0, &radial), InvalidParameter);
  GpMeshGradient* mesh = nullptr;
  ASSERT_EQ(GdipCreateMeshGradient(&mesh), Ok);
  const GpPointF points[16] = {{0, 0}, {1, 0}, {0, std::numeric_limits<REAL>::infinity()}};
  const ARGB corners[4] = {};
  EXPECT_EQ(GdipAddMeshGradientPatch(mesh, points, 4, corners), InvalidParameter);
  EXPECT_EQ(GdipAddMeshGradientPatch(mesh, points, 3, corners), InvalidParameter);
  GdipDeleteBrush(mesh);
  GpTexture* texture = nullptr;
  EXPECT_EQ(GdipCreateTexture(nullptr, WrapModeClamp, &texture), InvalidParameter);
  GpPen* pen = nullptr;
  EXPECT_EQ(GdipCreatePen2(nullptr, 1, UnitPixel, &pen), InvalidParameter);
}

// A 2 x 1 picture, opaque red then transparent, repeated by a texture brush placed 3 times larger and moved
// by 30 pixels: a fill shows red and the page beneath in turns of 3 pixels, and so does a pen made from it,
// also after the brush is gone.
TEST_F(GdiplusTest, TextureBrushesRepeatTheirPictureThroughTheirTransform) {
  const std::uint8_t pixels[8] = {0, 0, 255, 255, 0, 0, 0, 0};
  GpBitmap* picture = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(2, 1, 8, PixelFormat32bppARGB, const_cast<std::uint8_t*>(pixels), &picture), Ok);
  GpTexture* texture = nullptr;
  EXPECT_EQ(GdipCreateTexture(nullptr, WrapModeTile, &texture), InvalidParameter);
  ASSERT_EQ(GdipCreateTexture(picture, WrapModeTile, &texture), Ok);
  GdipDisposeImage(picture);
  GpMatrix* placement = nullptr;
  GdipCreateMatrix2(3, 0, 0, 3, 30, 0, &placement);
  EXPECT_EQ(GdipSetTextureTransform(texture, placement), Ok);
  GdipDeleteMatrix(placement);
  TPage page(100, 100);
  GpPath* band = RectPath(0, 0, 100, 40);
  EXPECT_EQ(GdipFillPath(page.Graphics, texture, band), Ok);
  for (const auto& [x, expected] : {std::pair{31, 0x0000FFu}, {34, 0xFFFFFFu}, {37, 0x0000FFu}, {1, 0x0000FFu}, {4, 0xFFFFFFu}})
    EXPECT_EQ(page.Bitmap.PixelColor(x, 20), expected) << x;
  GpPen* pen = nullptr;
  EXPECT_EQ(GdipCreatePen2(nullptr, 10, UnitPixel, &pen), InvalidParameter);
  ASSERT_EQ(GdipCreatePen2(texture, 10, UnitPixel, &pen), Ok);
  GdipDeleteBrush(texture);
  GpPath* line = nullptr;
  GdipCreatePath(FillModeAlternate, &line);
  GdipAddPathLine(line, 0, 70, 100, 70);
  EXPECT_EQ(GdipDrawPath(page.Graphics, pen, line), Ok);
  EXPECT_EQ(page.Bitmap.PixelColor(31, 70), 0x0000FFu);
  EXPECT_EQ(page.Bitmap.PixelColor(34, 70), 0xFFFFFFu);
  EXPECT_EQ(page.Bitmap.PixelColor(31, 50), 0xFFFFFFu);
  GdipDeletePath(line);
  GdipDeletePath(band);
  GdipDeletePen(pen);
}

// A texture made with image attributes takes the part of the picture asked for, its opacity scaled by the
// colour matrix; clamped, it paints nothing beyond the picture (here 10 pixels from x = 20 on, and above
// y = 10).
TEST_F(GdiplusTest, TexturesWithAttributesScaleOpacityAndClampedOnesDoNotRepeat) {
  const std::uint8_t pixels[8] = {0, 255, 0, 255, 0, 0, 255, 255};  // green, red
  GpBitmap* picture = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(2, 1, 8, PixelFormat32bppARGB, const_cast<std::uint8_t*>(pixels), &picture), Ok);
  GpImageAttributes* attributes = nullptr;
  GdipCreateImageAttributes(&attributes);
  ColorMatrix half{};
  for (int i = 0; i < 5; ++i) half.m[i][i] = 1;
  half.m[3][3] = 0.5f;
  GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, 1, &half, nullptr, ColorMatrixFlagsDefault);
  GpTexture* texture = nullptr;
  EXPECT_EQ(GdipCreateTextureIA(picture, attributes, 1, 0, 2, 1, &texture), InvalidParameter);
  ASSERT_EQ(GdipCreateTextureIA(picture, attributes, 1, 0, 1, 1, &texture), Ok);
  GdipDisposeImageAttributes(attributes);
  GdipDisposeImage(picture);
  GpMatrix* placement = nullptr;
  GdipCreateMatrix2(10, 0, 0, 10, 20, 0, &placement);
  GdipSetTextureTransform(texture, placement);
  GdipDeleteMatrix(placement);
  TPage page(100, 100);
  GpPath* upper = RectPath(0, 0, 100, 40);
  GdipFillPath(page.Graphics, texture, upper);
  // Red at half opacity over white, repeated to either side.
  for (const int x : {5, 25, 45}) {
    const std::uint32_t blended = page.Bitmap.PixelColor(x, 20);
    EXPECT_EQ(blended & 0xFF, 0xFFu);
    EXPECT_NEAR(static_cast<int>((blended >> 8) & 0xFF), 128, 2);
    EXPECT_NEAR(static_cast<int>(blended >> 16), 128, 2);
  }
  EXPECT_EQ(GdipSetTextureWrapMode(texture, static_cast<GpWrapMode>(7)), InvalidParameter);
  ASSERT_EQ(GdipSetTextureWrapMode(texture, WrapModeClamp), Ok);
  GpPath* lower = RectPath(0, 50, 100, 40);
  GdipFillPath(page.Graphics, texture, lower);
  EXPECT_EQ(page.Bitmap.PixelColor(5, 70), 0xFFFFFFu);
  EXPECT_EQ(page.Bitmap.PixelColor(45, 70), 0xFFFFFFu);
  GdipDeletePath(upper);
  GdipDeletePath(lower);
  GdipDeleteBrush(texture);
}

// Encoded pictures made by ImageMagick decode to the pixels ImageMagick reads from them.
TEST_F(GdiplusTest, DecodersReadWhatImageMagickReads) {
  if (test::RunCommand("command -v convert >/dev/null 2>&1").Status != 0) GTEST_SKIP() << "ImageMagick is needed";
  test::TTempDir folder;
  const struct {
    const char* Name;
    const char* Options;
    PixelFormat Format;
    int Tolerance;
  } cases[] = {{"a.png", "-alpha set -channel A -fx 'i/w'", PixelFormat32bppARGB, 0},
               {"b.bmp", "-type Palette -colors 16", PixelFormat4bppIndexed, 0},
               {"c.jpg", "-quality 95", PixelFormat24bppRGB, 2},
               {"d.tif", "-compress lzw", PixelFormat24bppRGB, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder.File(c.Name);
    ASSERT_EQ(test::RunCommand(std::string("convert -size 13x7 plasma:red-blue -seed 1 -depth 8 ") + c.Options + " " +
                               test::ShellQuote(path))
                  .Status,
              0);
    const std::string pixels =
        test::RunCommand("convert " + test::ShellQuote(path) + " -depth 8 rgba:- 2>/dev/null").Output;
    ASSERT_EQ(pixels.size(), 13u * 7 * 4);
    TMemoryStream stream(test::ReadFileBytes(path));
    TComPtr<IStream> input(new TStreamAdapter(&stream, TStreamOwnership::soReference));
    input->AddRef();
    GpImage* image = nullptr;
    ASSERT_EQ(GdipLoadImageFromStream(input.get(), &image), Ok);
    PixelFormat format = 0;
    GdipGetImagePixelFormat(image, &format);
    EXPECT_EQ(format, c.Format);
    // Read back through a 32-bit ARGB bitmap that the image is drawn onto.
    GpBitmap* target = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(13, 7, 0, PixelFormat32bppARGB, nullptr, &target), Ok);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(target, &graphics), Ok);
    GdipSetCompositingMode(graphics, CompositingModeSourceCopy);
    GdipSetInterpolationMode(graphics, InterpolationModeNearestNeighbor);
    GdipSetPixelOffsetMode(graphics, PixelOffsetModeHalf);
    ASSERT_EQ(GdipDrawImageRectI(graphics, image, 0, 0, 13, 7), Ok);
    GdipDeleteGraphics(graphics);
    TMemoryStream encoded;
    TComPtr<IStream> output(new TStreamAdapter(&encoded, TStreamOwnership::soReference));
    output->AddRef();
    const CLSID bmp{0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    ASSERT_EQ(GdipSaveImageToStream(target, output.get(), &bmp, nullptr), Ok);
    encoded.SetPosition(0);
    TBitmap decoded;
    ASSERT_TRUE(decoded.LoadFromStream(encoded));
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) {
        const auto* p = reinterpret_cast<const unsigned char*>(pixels.data()) + (y * 13 + x) * 4;
        const std::uint8_t* ours = decoded.ScanLine(y) + x * 4;  // blue, green, red, alpha
        EXPECT_NEAR(ours[3], p[3], 1) << x << "," << y;
        if (p[3] < 8) continue;  // colours of nearly transparent pixels are not kept precisely
        for (int channel = 0; channel < 3; ++channel)
          EXPECT_NEAR(ours[2 - channel], p[channel], c.Tolerance + (p[3] < 255 ? 255 / p[3] + 1 : 0))
              << x << "," << y << " channel " << channel;
      }
    GdipDisposeImage(target);
    GdipDisposeImage(image);
  }
}

TEST_F(GdiplusTest, DamagedPicturesAreRefused) {
  TBitmap bitmap(4, 4, TPixelFormat::pf24bit);
  std::string bmp = bitmap.SaveToBytes();
  const std::string huge = bmp.substr(0, 18) + std::string("\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F", 8) + bmp.substr(26);
  const std::string inputs[] = {"",
                                "\x89PNG\r\n\x1A\n",
                                std::string("\xFF\xD8\xFF\xE0", 4) + std::string(20, '\0'),
                                std::string("II*\0\x08\0\0\0", 8) + std::string(10, '\xFF'),
                                huge,
                                "GIF89a"};
  for (const std::string& input : inputs) {
    TMemoryStream stream(input);
    TComPtr<IStream> adapter(new TStreamAdapter(&stream, TStreamOwnership::soReference));
    adapter->AddRef();
    GpImage* image = nullptr;
    EXPECT_NE(GdipLoadImageFromStream(adapter.get(), &image), Ok) << input.size();
    EXPECT_EQ(image, nullptr);
  }
}

TEST_F(GdiplusTest, RecordedMetafilesReachTheirStreamWhenDisposed) {
  TMemoryStream stream;
  TComPtr<IStream> adapter(new TStreamAdapter(&stream, TStreamOwnership::soReference));
  adapter->AddRef();
  TBitmap reference(1, 1, TPixelFormat::pf32bit);
  const GpRectF frame{0, 0, 50, 40};
  GpMetafile* metafile = nullptr;
  HDC dc = &reference.Canvas().Handle();
  EXPECT_EQ(GdipRecordMetafileStream(adapter.get(), dc, EmfTypeEmfOnly, &frame, MetafileFrameUnitPixel, nullptr,
                                     &metafile),
            NotImplemented);
  EXPECT_EQ(GdipRecordMetafileStream(adapter.get(), nullptr, EmfTypeEmfPlusOnly, &frame, MetafileFrameUnitPixel,
                                     nullptr, &metafile),
            InvalidParameter);
  ASSERT_EQ(GdipRecordMetafileStream(adapter.get(), dc, EmfTypeEmfPlusOnly, &frame, MetafileFrameUnitPixel, nullptr,
                                     &metafile),
            Ok);
  GpGraphics* graphics = nullptr;
  ASSERT_EQ(GdipGetImageGraphicsContext(metafile, &graphics), Ok);
  GpPath* path = RectPath(5, 5, 20, 20);
  GpSolidFill* brush = nullptr;
  GdipCreateSolidFill(0xFF102030, &brush);
  EXPECT_EQ(GdipFillPath(graphics, brush, path), Ok);
  EXPECT_EQ(stream.Size(), 0);
  GdipDisposeImage(metafile);
  const std::int64_t size = stream.Size();
  EXPECT_GT(size, 100);
  // The graphics outlives its metafile: what it draws now goes nowhere.
  EXPECT_EQ(GdipFillPath(graphics, brush, path), Ok);
  GdipDeleteGraphics(graphics);
  EXPECT_EQ(stream.Size(), size);
  const std::string& data = stream.Data();
  EXPECT_EQ(data.compare(0, 4, std::string("\x01\0\0\0", 4)), 0);  // EMR_HEADER
  EXPECT_NE(data.find("EMF+"), std::string::npos);
  // EMF+ only: no GDI fill of the path.
  EXPECT_EQ(data.find(std::string("\x3E\0\0\0", 4)), std::string::npos);
  GdipDeleteBrush(brush);
  GdipDeletePath(path);
}

// libtiff is loaded when a TIFF is first met; where it cannot be, TIFFs in and out fail with a status and the
// other formats carry on.
TEST_F(GdiplusTest, WithoutLibtiffTiffsFailAndOtherFormatsWork) {
  if (!test::InChildWithoutLibrary("libtiff.so.6")) return;
  const auto load = [](const std::string& bytes, GpImage*& image) {
    TMemoryStream stream(bytes);
    TComPtr<IStream> adapter(new TStreamAdapter(&stream, TStreamOwnership::soReference));
    adapter->AddRef();
    return GdipLoadImageFromStream(adapter.get(), &image);
  };
  GpImage* image = nullptr;
  EXPECT_EQ(load(std::string("II*\0\x08\0\0\0", 8) + std::string(16, '\0'), image), Win32Error);
  EXPECT_EQ(image, nullptr);
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(2, 2, 0, PixelFormat24bppRGB, nullptr, &bitmap), Ok);
  const CLSID tiff{0x557CF405, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
  const CLSID png{0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
  TMemoryStream encoded;
  TComPtr<IStream> output(new TStreamAdapter(&encoded, TStreamOwnership::soReference));
  output->AddRef();
  EXPECT_NE(GdipSaveImageToStream(bitmap, output.get(), &tiff, nullptr), Ok);
  EXPECT_EQ(encoded.Data(), "");
  ASSERT_EQ(GdipSaveImageToStream(bitmap, output.get(), &png, nullptr), Ok);
  EXPECT_EQ(load(encoded.Data(), image), Ok);
  GdipDisposeImage(image);
  GdipDisposeImage(bitmap);
}

TEST_F(GdiplusTest, EncoderListAndPropertiesKeepTheirLayout) {
  std::uint32_t count = 0, size = 0;
  ASSERT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
  std::vector<std::uint8_t> buffer(size);
  auto* encoders = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  EXPECT_EQ(GdipGetImageEncoders(count, size - 1, encoders), InvalidParameter);
  ASSERT_EQ(GdipGetImageEncoders(count, size, encoders), Ok);
  std::vector<std::u16string> types;
  for (std::uint32_t i = 0; i < count; ++i) {
    types.emplace_back(encoders[i].MimeType);
    // Every text lies inside the buffer.
    EXPECT_GE(reinterpret_cast<const std::uint8_t*>(encoders[i].MimeType), buffer.data());
    EXPECT_LT(reinterpret_cast<const std::uint8_t*>(encoders[i].MimeType), buffer.data() + size);
  }
  EXPECT_EQ(types, (std::vector<std::u16string>{u"image/bmp", u"image/tiff", u"image/png"}));
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(2, 2, 0, PixelFormat24bppRGB, nullptr, &bitmap), Ok);
  char value[] = "made here";
  PropertyItem item{0x0131, sizeof value, 2, value};
  ASSERT_EQ(GdipSetPropertyItem(bitmap, &item), Ok);
  std::uint32_t properties = 0;
  GdipGetPropertyCount(bitmap, &properties);
  EXPECT_EQ(properties, 1u);
  std::vector<std::uint8_t> read(sizeof(PropertyItem) + sizeof value);
  auto* got = reinterpret_cast<PropertyItem*>(read.data());
  EXPECT_EQ(GdipGetPropertyItem(bitmap, 0x0132, static_cast<std::uint32_t>(read.size()), got), PropertyNotFound);
  ASSERT_EQ(GdipGetPropertyItem(bitmap, 0x0131, static_cast<std::uint32_t>(read.size()), got), Ok);
  EXPECT_STREQ(static_cast<const char*>(got->value), "made here");
  GdipDisposeImage(bitmap);
}

}  // namespace
}  // namespace pvx
