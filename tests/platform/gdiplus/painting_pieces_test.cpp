// Long paintings on a graphics with an abort to ask (GdipGraphicsSetAbort): a mesh of many patches, a fill with
// a finely tiled picture and a large picture drawn turned are painted piece by piece, come out as painted at
// once (to a level or three of rounding) while the abort lets them go on, and stop between pieces, answering
// Aborted, once it says stop.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdiplus/gdiplus_objects.h"
#include "tests/platform/gdiplus/gdiplus_pages.h"

namespace pvx {
namespace {

using namespace gdiplus;
using test::GdiplusTest;
using test::TPage;

constexpr std::int32_t kSide = 720;

// Says stop from its stopAt-th question on, and counts the questions.
class TCountingAbort final : public GdiplusAbort {
public:
  explicit TCountingAbort(int stopAt) : fStopAt(stopAt) {}
  std::int32_t Abort() override { return ++Asked >= fStopAt ? 1 : 0; }
  int Asked = 0;

private:
  int fStopAt;
};

// An octagon with corners off the pixel grid, so that its edges are antialiased.
GpPath* Octagon(REAL inset) {
  GpPath* path = nullptr;
  GdipCreatePath(FillModeAlternate, &path);
  std::vector<GpPointF> corners;
  for (int i = 0; i < 8; ++i) {
    const double angle = (i + 0.5) * M_PI / 4;
    const double radius = kSide / 2.0 - inset;
    corners.push_back({static_cast<REAL>(kSide / 2.0 + 0.3 + radius * std::cos(angle)),
                       static_cast<REAL>(kSide / 2.0 + 0.7 + radius * std::sin(angle))});
  }
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const GpPointF& a = corners[i];
    const GpPointF& b = corners[(i + 1) % corners.size()];
    GdipAddPathLine(path, a.X, a.Y, b.X, b.Y);
  }
  GdipClosePathFigure(path);
  return path;
}

// A lattice of n x n squares over the page, two triangles each, in colours that change across it, every
// corner at the alpha given.
GpMeshGradient* TriangleMesh(int n, ARGB alpha) {
  GpMeshGradient* mesh = nullptr;
  GdipCreateMeshGradient(&mesh);
  const auto at = [n](int i) { return static_cast<REAL>(-3.25 + i * (kSide + 6.5) / n); };
  const auto color = [n, alpha](int i, int j) {
    return (alpha << 24) | static_cast<ARGB>(i * 255 / n) << 16 | static_cast<ARGB>(j * 255 / n) << 8 |
           static_cast<ARGB>((i * 7 + j * 13) % 256);
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const GpPointF first[3] = {{at(i), at(j)}, {at(i + 1), at(j)}, {at(i), at(j + 1)}};
      const ARGB firstColors[4] = {color(i, j), color(i + 1, j), color(i, j + 1), 0};
      GdipAddMeshGradientPatch(mesh, first, 3, firstColors);
      const GpPointF second[3] = {{at(i + 1), at(j)}, {at(i + 1), at(j + 1)}, {at(i), at(j + 1)}};
      const ARGB secondColors[4] = {color(i + 1, j), color(i + 1, j + 1), color(i, j + 1), 0};
      GdipAddMeshGradientPatch(mesh, second, 3, secondColors);
    }
  return mesh;
}

// Coons patches in a grid, their sides bowed, overlapping their neighbours.
GpMeshGradient* PatchMesh(int n) {
  GpMeshGradient* mesh = nullptr;
  GdipCreateMeshGradient(&mesh);
  const REAL size = static_cast<REAL>(kSide) / n;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const REAL x = i * size, y = j * size, s = size * 1.4F, bow = size * 0.3F;
      const GpPointF points[12] = {{x, y},         {x + s / 3, y - bow},     {x + 2 * s / 3, y + bow},
                                   {x + s, y},     {x + s + bow, y + s / 3}, {x + s - bow, y + 2 * s / 3},
                                   {x + s, y + s}, {x + 2 * s / 3, y + s},   {x + s / 3, y + s + bow},
                                   {x, y + s},     {x - bow, y + 2 * s / 3}, {x + bow, y + s / 3}};
      const ARGB shade = static_cast<ARGB>((i * 37 + j * 91) % 256);
      const ARGB colors[4] = {0xFF000000 | shade << 16, 0xFF00FF00 | shade, 0xFF0000FF | shade << 8, 0xFFFFFF00};
      GdipAddMeshGradientPatch(mesh, points, 12, colors);
    }
  return mesh;
}

// A 5 x 3 picture of distinct colours.
GpBitmap* SmallPicture() {
  std::vector<ARGB> pixels;
  for (ARGB i = 0; i < 15; ++i) pixels.push_back(0xFF000000 | (i * 17) << 16 | (255 - i * 13) << 8 | (i * 53) % 256);
  GpBitmap* picture = nullptr;
  GdipCreateBitmapFromScan0(5, 3, 5 * 4, PixelFormat32bppARGB, reinterpret_cast<std::uint8_t*>(pixels.data()),
                            &picture);
  return picture;
}

struct TLongPainting {
  std::string Name;
  std::function<GpStatus(GpGraphics*)> Paint;
};

GpStatus FillOctagon(GpGraphics* graphics, GpBrush* brush) {
  GpPath* path = Octagon(4);
  const GpStatus status = GdipFillPath(graphics, brush, path);
  GdipDeletePath(path);
  GdipDeleteBrush(brush);
  return status;
}

std::vector<TLongPainting> LongPaintings() {
  return {
      {"a mesh of 5,000 triangles", [](GpGraphics* g) { return FillOctagon(g, TriangleMesh(50, 0xFF)); }},
      {"a mesh at half alpha", [](GpGraphics* g) { return FillOctagon(g, TriangleMesh(50, 0x80)); }},
      {"a mesh of 400 bowed patches", [](GpGraphics* g) { return FillOctagon(g, PatchMesh(20)); }},
      {"a picture tiled finely and turned",
       [](GpGraphics* g) {
         GpBitmap* picture = SmallPicture();
         GpTexture* texture = nullptr;
         GdipCreateTexture(picture, WrapModeTile, &texture);
         GdipDisposeImage(picture);
         GpMatrix* placement = nullptr;
         GdipCreateMatrix2(0.31F, 0.18F, -0.18F, 0.31F, 7.3F, 2.1F, &placement);
         GdipSetTextureTransform(texture, placement);
         GdipDeleteMatrix(placement);
         return FillOctagon(g, texture);
       }},
      {"a large picture drawn turned",
       [](GpGraphics* g) {
         std::vector<ARGB> pixels(800 * 700);
         for (std::size_t i = 0; i < pixels.size(); ++i)
           pixels[i] = 0xFF000000 | static_cast<ARGB>((i * 2654435761u) >> 8 & 0xFFFFFF);
         GpBitmap* picture = nullptr;
         GdipCreateBitmapFromScan0(800, 700, 800 * 4, PixelFormat32bppARGB,
                                   reinterpret_cast<std::uint8_t*>(pixels.data()), &picture);
         const GpPointF corners[3] = {{50.5F, 24.25F}, {708.75F, 108.5F}, {12.25F, 672.5F}};
         const GpStatus status = GdipDrawImagePoints(g, picture, corners, 3);
         GdipDisposeImage(picture);
         return status;
       }},
  };
}

// A white page, antialiased, clipped to an octagon a little inside the one filled.
struct TClippedPage : TPage {
  TClippedPage() : TPage(kSide, kSide) {
    GdipSetSmoothingMode(Graphics, SmoothingModeAntiAlias);
    GdipSetInterpolationMode(Graphics, InterpolationModeBicubic);
    GpPath* clip = Octagon(37.4F);
    GdipSetClipPath(Graphics, clip, CombineModeReplace);
    GdipDeletePath(clip);
  }
};

// The largest difference of a channel between the two pages, and the count of pixels that differ at all.
std::pair<int, int> Differences(const TBitmap& a, const TBitmap& b) {
  int largest = 0, count = 0;
  for (std::int32_t y = 0; y < kSide; ++y)
    for (std::int32_t x = 0; x < kSide; ++x) {
      const std::uint32_t p = a.PixelColor(x, y), q = b.PixelColor(x, y);
      if (p == q) continue;
      ++count;
      for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((p >> shift) & 0xFF), b = static_cast<int>((q >> shift) & 0xFF);
        largest = std::max(largest, std::abs(a - b));
      }
    }
  return {largest, count};
}

TEST_F(GdiplusTest, LongPaintingsInPiecesComeOutAsPaintedAtOnce) {
  for (const TLongPainting& painting : LongPaintings()) {
    SCOPED_TRACE(painting.Name);
    TClippedPage once, pieced;
    ASSERT_EQ(painting.Paint(once.Graphics), Ok);
    TCountingAbort goOn(INT_MAX);
    ASSERT_EQ(GdipGraphicsSetAbort(pieced.Graphics, &goOn), Ok);
    ASSERT_EQ(painting.Paint(pieced.Graphics), Ok);
    // It was painted in pieces, asking before each.
    EXPECT_GT(goOn.Asked, 1);
    // Cutting the painting up can round a level or three the other way where cairo takes another way to the
    // same pixels: nothing more.
    EXPECT_LE(Differences(once.Bitmap, pieced.Bitmap).first, 3);
    // And it painted something: the page's centre is no longer white.
    EXPECT_NE(pieced.Bitmap.PixelColor(kSide / 2, kSide / 2), 0xFFFFFFu);
  }
}

TEST_F(GdiplusTest, AnAbortStopsALongPaintingBetweenPieces) {
  for (const TLongPainting& painting : LongPaintings()) {
    SCOPED_TRACE(painting.Name);
    TClippedPage whole, stopped;
    ASSERT_EQ(painting.Paint(whole.Graphics), Ok);
    TCountingAbort stop(2);
    GdipGraphicsSetAbort(stopped.Graphics, &stop);
    EXPECT_EQ(painting.Paint(stopped.Graphics), Aborted);
    EXPECT_EQ(stop.Asked, 2);
    // Only what came before the stop is painted: most of the picture is not.
    EXPECT_GT(Differences(whole.Bitmap, stopped.Bitmap).second, kSide * kSide / 4);
    // The graphics paints as before afterwards (its clip and state are what they were), with the abort taken
    // away.
    GdipGraphicsSetAbort(stopped.Graphics, nullptr);
    GdipGraphicsClear(stopped.Graphics, 0xFFFFFFFF);
    EXPECT_EQ(painting.Paint(stopped.Graphics), Ok);
    EXPECT_EQ(Differences(whole.Bitmap, stopped.Bitmap).second, 0);
  }
}

// Small fills are painted at once, without a question: cutting them up would cost more than it could save.
TEST_F(GdiplusTest, SmallFillsAreNotCutIntoPieces) {
  TClippedPage page;
  TCountingAbort abort(INT_MAX);
  GdipGraphicsSetAbort(page.Graphics, &abort);
  GpMeshGradient* mesh = TriangleMesh(50, 0xFF);
  GpPath* small = test::RectPath(100, 100, 200, 200);
  EXPECT_EQ(GdipFillPath(page.Graphics, mesh, small), Ok);
  GdipDeletePath(small);
  GdipDeleteBrush(mesh);
  EXPECT_EQ(abort.Asked, 0);
  EXPECT_NE(page.Bitmap.PixelColor(200, 200), 0xFFFFFFu);
}

}  // namespace
}  // namespace pvx
