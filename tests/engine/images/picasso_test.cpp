// The drawing back-end's paths, painting, clipping, shading brushes and GDI+ start-up, observed in the
// pixels it paints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "engine/core/pdf_structure.h"
#include "engine/images/axial_pattern.h"
#include "engine/images/color_manager.h"
#include "engine/images/gdiplus_binding.h"
#include "engine/images/picasso.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/gdiplus/gdiplus_library.h"
#include "platform/os/stream.h"

namespace pvx {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kBlue = 0xFF0000;

TGDIPlusSettings Settings(bool antiAlias = false) {
  TGDIPlusSettings settings = DefaultGDIPlusSettings();
  settings.AntiAlias = antiAlias;
  return settings;
}

// A white 32-bit page painted by a back-end on its canvas.
TBitmap Paint(std::int32_t width, std::int32_t height, const std::function<void(TPDFPicasso&)>& draw,
              const TGDIPlusSettings& settings = Settings(), bool gdi = false) {
  TBitmap page(width, height, TPixelFormat::pf32bit);
  page.Fill(kWhite);
  TPDFPicasso canvas;
  if (gdi) canvas.BeginGDI(&page.Canvas());
  else canvas.BeginGDIPlus(&page.Canvas(), settings);
  draw(canvas);
  return page;
}

void Rectangle(TPDFPicasso& canvas, double x, double y, double width, double height) {
  canvas.MoveTo(x, y);
  canvas.LineTo(x + width, y);
  canvas.LineTo(x + width, y + height);
  canvas.LineTo(x, y + height);
  canvas.ClosePath();
}

void FillRect(TPDFPicasso& canvas, std::int32_t color, double x, double y, double width, double height) {
  canvas.SetFillColor(color);
  canvas.BeginPath();
  Rectangle(canvas, x, y, width, height);
  canvas.FillPath();
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  for (std::int32_t y = 0; y < a.Height(); ++y)
    for (std::int32_t x = 0; x < a.Width(); ++x)
      if (a.PixelColor(x, y) != b.PixelColor(x, y)) return false;
  return true;
}

// Restores the library after a test that switched it off or broke it.
class GDIPlusSwitches : public ::testing::Test {
protected:
  void TearDown() override {
    SetGdiplusAvailable(true);
    SetGdiplusMissingExport("");
    unsetenv("PVX_GDIPLUS");
    UnloadGDIPlus();
  }
};

TEST(PicassoTest, QuadraticsBecomeTheCubicsWithTwoThirdsControlPoints) {
  // (0, 0) through (3, 3) to (6, 0) is the cubic with control points (2, 2) and (4, 2); scaled by 20.
  const auto curve = [](const std::function<void(TPDFPicasso&)>& segment) {
    return Paint(140, 80, [&](TPDFPicasso& canvas) {
      canvas.SetLineWidth(3);
      canvas.SetStrokeColor(0);
      canvas.BeginPath();
      canvas.MoveTo(10, 10);
      segment(canvas);
      canvas.StrokePath();
    }, Settings(true));
  };
  const TBitmap quadratic = curve([](TPDFPicasso& canvas) { canvas.QuadCurveTo(70, 70, 130, 10); });
  const TBitmap cubic = curve([](TPDFPicasso& canvas) { canvas.CurveTo(50, 50, 90, 50, 130, 10); });
  const TBitmap wrong = curve([](TPDFPicasso& canvas) { canvas.CurveTo(70, 70, 70, 70, 130, 10); });
  EXPECT_TRUE(SamePixels(quadratic, cubic));
  EXPECT_FALSE(SamePixels(quadratic, wrong));
}

TEST(PicassoTest, PathsOfOneSegmentStillPaint) {
  const TBitmap page = Paint(100, 40, [](TPDFPicasso& canvas) {
    canvas.SetLineWidth(4);
    canvas.SetStrokeColor(kRed);
    canvas.BeginPath();
    canvas.MoveTo(10, 20);
    canvas.LineTo(90, 20);
    canvas.StrokePath();
  });
  EXPECT_EQ(page.PixelColor(50, 20), static_cast<std::uint32_t>(kRed));
  EXPECT_EQ(page.PixelColor(50, 30), kWhite);
}

TEST(PicassoTest, ALineAfterClosePathStartsWhereTheLastSegmentEnded) {
  const TBitmap page = Paint(100, 100, [](TPDFPicasso& canvas) {
    canvas.SetLineWidth(2);
    canvas.SetStrokeColor(kRed);
    canvas.BeginPath();
    canvas.MoveTo(10, 10);
    canvas.LineTo(90, 10);
    canvas.ClosePath();
    canvas.LineTo(90, 90);
    canvas.StrokePath();
  });
  EXPECT_EQ(page.PixelColor(90, 50), static_cast<std::uint32_t>(kRed));  // (90, 10) to (90, 90)
  EXPECT_EQ(page.PixelColor(50, 50), kWhite);                            // not from (10, 10)
}

TEST(PicassoTest, FillRulesChooseWhatAStarLeavesOpen) {
  const auto star = [](std::uint8_t rule, bool gdi) {
    return Paint(100, 100, [rule](TPDFPicasso& canvas) {
      canvas.SetFillRule(rule);
      canvas.SetFillColor(kBlue);
      canvas.BeginPath();
      const double points[5][2] = {{50, 5}, {76, 86}, {7, 36}, {93, 36}, {24, 86}};
      canvas.MoveTo(points[0][0], points[0][1]);
      for (int i = 1; i < 5; ++i) canvas.LineTo(points[i][0], points[i][1]);
      canvas.ClosePath();
      canvas.FillPath();
    }, Settings(), gdi);
  };
  for (const bool gdi : {false, true}) {
    SCOPED_TRACE(gdi ? "GDI" : "GDI+");
    EXPECT_EQ(star(1, gdi).PixelColor(50, 50), static_cast<std::uint32_t>(kBlue));
    EXPECT_EQ(star(2, gdi).PixelColor(50, 50), kWhite);
  }
}

TEST(PicassoTest, DashLengthsArePixelsWhateverTheLineWidth) {
  const TBitmap page = Paint(200, 20, [](TPDFPicasso& canvas) {
    canvas.SetLineWidth(6);
    canvas.SetStrokeColor(0);
    canvas.SetDash({10, 10}, 0);
    canvas.BeginPath();
    canvas.MoveTo(0, 10);
    canvas.LineTo(200, 10);
    canvas.StrokePath();
  });
  // Dashes on 0..10, 20..30, ...; gaps between.
  for (int start = 0; start < 200; start += 20) {
    EXPECT_EQ(page.PixelColor(start + 5, 10), 0u) << start;
    EXPECT_EQ(page.PixelColor(start + 15, 10), kWhite) << start;
  }
}

TEST(PicassoTest, ColoursCarryTheirAlphas) {
  TPDFPicasso canvas;
  canvas.SetFillColor(0x3380FF);  // red FF, green 80, blue 33
  canvas.SetFillAlpha(0.5);
  canvas.SetStrokeColor(kBlue);
  EXPECT_EQ(canvas.FillARGB(), 0x80FF8033u);
  EXPECT_EQ(canvas.StrokeARGB(), 0xFF0000FFu);
  // Out-of-range alphas are limited, not carried into the colour bits.
  canvas.SetFillAlpha(2);
  canvas.SetStrokeAlpha(-1);
  EXPECT_EQ(canvas.FillARGB(), 0xFFFF8033u);
  EXPECT_EQ(canvas.StrokeARGB(), 0x000000FFu);
}

// Lighten keeps the larger of each channel: red over blue gives magenta, not red.
TEST(PicassoTest, BlendModesAreKeptAndPainted) {
  std::uint8_t kept = 0;
  const TBitmap page = Paint(20, 20, [&kept](TPDFPicasso& canvas) {
    FillRect(canvas, kBlue, 0, 0, 20, 20);
    canvas.SetBlendMode(5);
    kept = canvas.BlendMode();
    FillRect(canvas, kRed, 0, 0, 20, 20);
  });
  EXPECT_EQ(kept, 5);
  EXPECT_EQ(page.PixelColor(10, 10), static_cast<std::uint32_t>(kRed | kBlue));
}

TEST(PicassoTest, ClipsNestAndRestore) {
  std::size_t kept = 0;
  GpRegion* first = nullptr;
  GpRegion* second = nullptr;
  const TBitmap page = Paint(100, 100, [&](TPDFPicasso& canvas) {
    first = canvas.SaveClip();
    second = canvas.SaveClip();
    kept = canvas.KeptRegionCount();
    canvas.BeginPath();
    Rectangle(canvas, 20, 20, 60, 60);
    canvas.MarkClip(1);
    canvas.EndPath();
    GpRegion* inner = canvas.SaveClip();
    canvas.BeginPath();
    Rectangle(canvas, 0, 0, 50, 100);
    canvas.MarkClip(1);
    canvas.EndPath();
    FillRect(canvas, kRed, 0, 0, 100, 100);  // only 20..50 x 20..80
    canvas.RestoreClip(inner);
    FillRect(canvas, kBlue, 0, 90, 100, 10);  // outside the first clip: nothing
    FillRect(canvas, kBlue, 60, 0, 10, 100);  // 60..70 x 20..80
    canvas.RestoreClip(first);
    FillRect(canvas, kBlue, 0, 95, 100, 5);   // no clip any more
  });
  EXPECT_EQ(first, second);
  EXPECT_EQ(kept, 1u);
  EXPECT_EQ(page.PixelColor(30, 30), static_cast<std::uint32_t>(kRed));
  EXPECT_EQ(page.PixelColor(55, 30), kWhite);
  EXPECT_EQ(page.PixelColor(10, 30), kWhite);
  EXPECT_EQ(page.PixelColor(65, 50), static_cast<std::uint32_t>(kBlue));
  EXPECT_EQ(page.PixelColor(65, 10), kWhite);
  EXPECT_EQ(page.PixelColor(50, 92), kWhite);
  EXPECT_EQ(page.PixelColor(50, 97), static_cast<std::uint32_t>(kBlue));
}

TEST(PicassoTest, WithoutClipPathsOnlyPaintingCallsClip) {
  TGDIPlusSettings settings = Settings();
  settings.ClipPaths = false;
  const TBitmap page = Paint(100, 100, [](TPDFPicasso& canvas) {
    // W n: dropped.
    canvas.BeginPath();
    Rectangle(canvas, 0, 0, 50, 50);
    canvas.MarkClip(1);
    canvas.EndPath();
    FillRect(canvas, kBlue, 0, 0, 100, 100);
    // W f: still clips.
    canvas.SetFillColor(kRed);
    canvas.BeginPath();
    Rectangle(canvas, 0, 0, 50, 50);
    canvas.MarkClip(1);
    canvas.FillPath();
    FillRect(canvas, 0, 0, 0, 100, 100);
  }, settings);
  EXPECT_EQ(page.PixelColor(25, 25), 0u);
  EXPECT_EQ(page.PixelColor(75, 75), static_cast<std::uint32_t>(kBlue));
}

class ShadingTest : public ::testing::Test {
protected:
  TPVXPattern* Load(const std::string& shading) {
    fPatterns.push_back(std::make_unique<TPVXPattern>(fManager));
    fPatterns.back()->LoadFromObject(fStructure.ParseObject(shading));
    return fPatterns.back().get();
  }
  // Fills a 200 x 20 page with the pattern.
  TBitmap Fill(TPVXPattern* pattern, bool gdi = false) {
    return Paint(200, 20, [pattern](TPDFPicasso& canvas) {
      canvas.SetFillColor(0x808080);
      canvas.SetFillPattern(pattern);
      canvas.BeginPath();
      Rectangle(canvas, 0, 0, 200, 20);
      canvas.FillPath();
    }, Settings(), gdi);
  }
  TPDFStructure fStructure;
  TPDFSimpleColorManager fManager;
  std::vector<std::unique_ptr<TPVXPattern>> fPatterns;
};

std::string Axial(const std::string& coords, const std::string& extend, const std::string& function) {
  return "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [" + coords + "] /Extend [" + extend + "] /Function " +
         function + " >>";
}

TEST_F(ShadingTest, RampsRunAlongTheAxisAndStopWhereExtendSaysSo) {
  const std::string redToBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
  const TBitmap plain = Fill(Load(Axial("50 0 150 0", "false false", redToBlue)));
  EXPECT_EQ(plain.PixelColor(25, 10), kWhite);
  EXPECT_EQ(plain.PixelColor(175, 10), kWhite);
  EXPECT_NEAR(plain.PixelColor(50, 10) & 0xFF, 255, 3);
  EXPECT_NEAR((plain.PixelColor(149, 10) >> 16) & 0xFF, 255, 3);
  EXPECT_NEAR(plain.PixelColor(100, 10) & 0xFF, 128, 3);
  const TBitmap extended = Fill(Load(Axial("50 0 150 0", "true true", redToBlue)));
  EXPECT_EQ(extended.PixelColor(5, 10), static_cast<std::uint32_t>(kRed));
  EXPECT_EQ(extended.PixelColor(195, 10), static_cast<std::uint32_t>(kBlue));
  // A sampled ramp whose red falls as the square of the distance keeps its bend (256 stops, not two).
  std::string samples;
  for (int i = 0; i < 256; ++i) {
    const double t = i / 255.0;
    samples += static_cast<char>(std::lround(255 * (1 - t * t)));
    samples += '\0';
    samples += '\0';
  }
  TPDFDictionary* shading = pdf_cast<TPDFDictionary>(fStructure.ParseObject(Axial("0 0 200 0", "false false", "0")));
  TPDFDictionary* function = pdf_cast<TPDFDictionary>(
      fStructure.ParseObject("<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [256] /BitsPerSample 8 >>"));
  shading->SetValue("Function", fStructure.NewStreamFrom(samples, function));
  fPatterns.push_back(std::make_unique<TPVXPattern>(fManager));
  fPatterns.back()->LoadFromObject(shading);
  ASSERT_EQ(fPatterns.back()->GetSampleCount(), 256);
  const TBitmap sampled = Fill(fPatterns.back().get());
  EXPECT_NEAR(sampled.PixelColor(100, 10) & 0xFF, 191, 3);  // 1 - 0.5^2, where a straight ramp gives 128
}

TEST_F(ShadingTest, ShadingsThatCannotBePaintedFillWithTheColour) {
  // A shading in a pattern space has no colours of its own.
  TPVXPattern* pattern = Load("<< /ShadingType 2 /ColorSpace /Pattern /Coords [0 0 200 0] "
                              "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>");
  EXPECT_EQ(Fill(pattern).PixelColor(20, 10), 0x808080u);
  // GDI paints no shading at all.
  TPVXPattern* ramp = Load(Axial("0 0 200 0", "true true", "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"));
  EXPECT_EQ(Fill(ramp, true).PixelColor(20, 10), 0x808080u);
}

TEST_F(GDIPlusSwitches, WithoutTheLibraryGDIPaintsWithoutAlphaOrDashes) {
  const auto paint = []() {
    TBitmap page(100, 40, TPixelFormat::pf32bit);
    page.Fill(kWhite);
    TPDFPicasso canvas;
    canvas.BeginGDIPlus(&page.Canvas(), Settings(true));
    canvas.SetFillAlpha(0.5);
    FillRect(canvas, kRed, 0, 0, 100, 20);
    canvas.SetDash({5, 5}, 0);
    canvas.SetLineWidth(4);
    canvas.SetStrokeColor(kBlue);
    canvas.BeginPath();
    canvas.MoveTo(0, 30);
    canvas.LineTo(100, 30);
    canvas.StrokePath();
    return std::pair{canvas.TargetKind(), page};
  };
  const auto checkGDI = [&](const char* how) {
    SCOPED_TRACE(how);
    UnloadGDIPlus();
    const auto [target, page] = paint();
    EXPECT_EQ(target, TPicassoTarget::GDI);
    EXPECT_EQ(page.PixelColor(50, 10), static_cast<std::uint32_t>(kRed));  // opaque
    for (int x = 2; x < 98; ++x) ASSERT_EQ(page.PixelColor(x, 30), static_cast<std::uint32_t>(kBlue)) << x;
  };
  SetGdiplusAvailable(false);
  checkGDI("switched off");
  EXPECT_EQ(GDIPlusState(), kGDIPlusLoadFailed);
  SetGdiplusAvailable(true);
  setenv("PVX_GDIPLUS", "off", 1);
  checkGDI("switched off by the environment");
  unsetenv("PVX_GDIPLUS");
  SetGdiplusMissingExport("GdipSetPenDashCap197819");
  checkGDI("an early library");
  EXPECT_EQ(GDIPlusState(), kGDIPlusFunctionMissing);
  SetGdiplusMissingExport("");
  UnloadGDIPlus();
  const auto [target, page] = paint();
  EXPECT_EQ(target, TPicassoTarget::GDIPlus);
  EXPECT_NE(page.PixelColor(50, 10), static_cast<std::uint32_t>(kRed));  // blended with white
}

TEST_F(GDIPlusSwitches, AnEMFPlusRecordingWithoutTheLibraryHasNothingToPaintOn) {
  TMemoryStream stream;
  SetGdiplusAvailable(false);
  {
    TPDFPicasso canvas;
    canvas.BeginEMFPlus(100, 100, &stream);
    canvas.BeginGDIPlus(nullptr, Settings());
    EXPECT_EQ(canvas.TargetKind(), TPicassoTarget::GDI);
    FillRect(canvas, kRed, 0, 0, 10, 10);
  }
  EXPECT_EQ(stream.Size(), 0);
  SetGdiplusAvailable(true);
  UnloadGDIPlus();
  {
    TPDFPicasso canvas;
    canvas.BeginEMFPlus(100, 100, &stream);
    canvas.BeginGDIPlus(nullptr, Settings());
    EXPECT_EQ(canvas.TargetKind(), TPicassoTarget::GDIPlus);
    FillRect(canvas, kRed, 0, 0, 10, 10);
    EXPECT_EQ(stream.Size(), 0);  // written when the recording ends
  }
  EXPECT_EQ(stream.Data().compare(0, 4, std::string("\x01\0\0\0", 4)), 0);
}

TEST_F(GDIPlusSwitches, AnUnknownLibraryNameIsTriedAgainBesideTheProgram) {
  TBitmap page(10, 10, TPixelFormat::pf32bit);
  TGDIPlusSettings settings = Settings();
  settings.LibraryName = u"elsewhere/nosuch.dll";
  TPDFPicasso canvas;
  canvas.BeginGDIPlus(&page.Canvas(), settings);
  EXPECT_EQ(canvas.TargetKind(), TPicassoTarget::GDIPlus);
  EXPECT_EQ(GDIPlusState(), kGDIPlusLoaded);
}

TEST_F(GDIPlusSwitches, LazyInitDrawsOnlyWhereSomeoneElseStartedGDIPlus) {
  TBitmap page(10, 10, TPixelFormat::pf32bit);
  TGDIPlusSettings lazy = Settings();
  lazy.LibraryName = u"LazyInit";
  {
    TPDFPicasso alone;
    alone.BeginGDIPlus(&page.Canvas(), lazy);
    EXPECT_EQ(alone.TargetKind(), TPicassoTarget::GDI);
  }
  TPDFPicasso owner;
  owner.BeginGDIPlus(&page.Canvas(), Settings());
  ASSERT_EQ(owner.TargetKind(), TPicassoTarget::GDIPlus);
  {
    TPDFPicasso guest;
    guest.BeginGDIPlus(&page.Canvas(), lazy);
    EXPECT_EQ(guest.TargetKind(), TPicassoTarget::GDIPlus);
  }
  // The guest shut nothing down: the owner still draws.
  FillRect(owner, kRed, 0, 0, 10, 10);
  EXPECT_EQ(page.PixelColor(5, 5), static_cast<std::uint32_t>(kRed));
}

TEST(PicassoTest, NothingHappensWithoutATarget) {
  TPDFPicasso canvas;
  canvas.BeginPath();
  canvas.MoveTo(1, 1);
  canvas.QuadCurveTo(2, 2, 3, 1);
  canvas.FillStrokePath();
  canvas.MarkClip(1);
  canvas.EndPath();
  canvas.FillClipArea();
  EXPECT_EQ(canvas.SaveClip(), nullptr);
  EXPECT_EQ(canvas.TargetKind(), TPicassoTarget::None);
  EXPECT_EQ(canvas.CreateShadingBrush(nullptr, 1, TPDFMatrix{1, 0, 0, 1, 0, 0}), nullptr);
}

}  // namespace
}  // namespace pvx
