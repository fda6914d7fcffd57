// Image drawing and re-encoding through GDI+: images on rectangles and parallelograms, colour keys, frames,
// colour management, and the encoders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <glob.h>

#include "engine/images/gdiplus_binding.h"
#include "engine/images/image_bytes_stream_adapter.h"
#include "engine/images/picasso.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/metafile.h"
#include "platform/gdiplus/gdiplus_library.h"
#include "tests/engine/images/raster_oracles.h"

namespace pvx {
namespace {

using test::HaveCommand;
using test::ReadFileBytes;
using test::RunCommand;
using test::ShellQuote;
using test::TTempDir;
using test::WriteFileBytes;

constexpr std::uint32_t kGreen = 0x00FF00;

// A green page painted by a GDI+ back-end (or the target asked for).
TBitmap Paint(std::int32_t width, std::int32_t height, const std::function<void(TPDFPicasso&)>& draw,
              TPicassoTarget target = TPicassoTarget::GDIPlus) {
  TBitmap page(width, height, TPixelFormat::pf32bit);
  page.Fill(kGreen);
  TPDFPicasso canvas;
  TGDIPlusSettings settings = DefaultGDIPlusSettings();
  settings.AntiAlias = false;
  if (target == TPicassoTarget::GDI) canvas.BeginGDI(&page.Canvas());
  else canvas.BeginGDIPlus(&page.Canvas(), settings);
  draw(canvas);
  return page;
}

TBitmap Row(std::initializer_list<std::uint32_t> colors) {
  TBitmap bitmap(static_cast<std::int32_t>(colors.size()), 1, TPixelFormat::pf24bit);
  std::int32_t x = 0;
  for (std::uint32_t color : colors) bitmap.SetPixelColor(x++, 0, color);
  return bitmap;
}

TEST(PicassoImagesTest, ColourKeysLeaveOutExactlyThePixelsBetweenThem) {
  const TBitmap source = Row({0xFFFFFF, 0x0000FF, 0xFFFFFE, 0xFF0000});
  TMemoryStream stream(source.SaveToBytes());
  const TBitmap page = Paint(40, 10, [&](TPDFPicasso& canvas) {
    canvas.DrawColorKeyedImage(stream, 4, 1, 0, 0, 40, 0, 0, 10, 0xFFFFFFFF, 0xFFFFFFFF);
  });
  EXPECT_EQ(page.PixelColor(5, 5), kGreen);
  EXPECT_EQ(page.PixelColor(15, 5), 0x0000FFu);
  EXPECT_EQ(page.PixelColor(25, 5), 0xFFFFFEu);
  EXPECT_EQ(page.PixelColor(35, 5), 0xFF0000u);
}

TEST(PicassoImagesTest, PicturesLandOnTheirParallelograms) {
  const TBitmap source = Row({0x0000FF, 0xFF0000});
  TMemoryStream stream(source.SaveToBytes());
  // Top-left corner at (40, 0), top-right at (40, 40), bottom-left at (0, 0): turned a quarter.
  const TBitmap turned = Paint(40, 40, [&](TPDFPicasso& canvas) {
    canvas.DrawPNGStream(stream, 40, 0, 40, 40, 0, 0);
  });
  EXPECT_EQ(turned.PixelColor(20, 10), 0x0000FFu);
  EXPECT_EQ(turned.PixelColor(20, 30), 0xFF0000u);
  const TBitmap graphic = Paint(40, 20, [&](TPDFPicasso& canvas) {
    canvas.DrawGraphic(const_cast<TBitmap*>(&source), 0, 0, 40, 0, 0, 20);
    canvas.DrawGraphic(nullptr, 0, 0, 1, 0, 0, 1);
  });
  EXPECT_EQ(graphic.PixelColor(10, 10), 0x0000FFu);
  EXPECT_EQ(graphic.PixelColor(30, 10), 0xFF0000u);
}

TEST(PicassoImagesTest, OnGDIOnlyBitmapsPaint) {
  const TBitmap source = Row({0x0000FF, 0xFF0000});
  TMemoryStream stream(source.SaveToBytes());
  const TBitmap page = Paint(40, 40, [&](TPDFPicasso& canvas) {
    canvas.DrawPNGStream(stream, 0, 20, 40, 20, 0, 40);
    canvas.DrawImageStream(stream, 1, 0, 20, 40, 20, false);
    canvas.DrawGraphic(const_cast<TBitmap*>(&source), 0, 20, 40, 20, 0, 40);
    canvas.DrawColorKeyedImage(stream, 2, 1, 0, 20, 40, 20, 0, 40, 0, 0);
    canvas.DrawBitmap(source, 0, 0, 40, 20);
  }, TPicassoTarget::GDI);
  EXPECT_EQ(page.PixelColor(10, 10), 0x0000FFu);
  EXPECT_EQ(page.PixelColor(30, 10), 0xFF0000u);
  EXPECT_EQ(page.PixelColor(10, 30), kGreen);
  EXPECT_EQ(page.PixelColor(30, 30), kGreen);
}

TEST(PicassoImagesTest, UnreadableImagesDrawNothing) {
  TMemoryStream garbage(std::string("\x89PNG\r\n\x1A\n garbage", 17));
  TMemoryStream empty;
  TMetafile metafile;
  metafile.SetSize(10, 10);
  const TBitmap page = Paint(10, 10, [&](TPDFPicasso& canvas) {
    canvas.DrawPNGStream(garbage, 0, 0, 10, 0, 0, 10);
    canvas.DrawImageStream(empty, 1, 0, 0, 10, 10, true);
    canvas.DrawColorKeyedImage(garbage, 1, 1, 0, 0, 10, 0, 0, 10, 0, 0);
    canvas.DrawGraphic(&metafile, 0, 0, 10, 0, 0, 10);
    TMemoryStream out;
    EXPECT_FALSE(canvas.SaveWithEncoder(garbage, out, canvas.PNGEncoder()));
    EXPECT_EQ(out.Size(), 0);
  });
  EXPECT_EQ(page.PixelColor(5, 5), kGreen);
}

TEST(PicassoImagesTest, FramesOfAMultiPageTIFF) {
  if (!HaveCommand("convert")) GTEST_SKIP() << "ImageMagick is needed";
  TTempDir folder;
  const std::string tiff = folder.File("two.tif");
  ASSERT_EQ(RunCommand("convert -size 4x4 xc:red xc:blue " + ShellQuote(tiff)).Status, 0);
  const std::string bytes = ReadFileBytes(tiff);
  const auto frame = [&bytes](std::int32_t number) {
    TMemoryStream stream(bytes);
    return Paint(10, 10, [&](TPDFPicasso& canvas) { canvas.DrawImageStream(stream, number, 0, 0, 10, 10, false); })
        .PixelColor(5, 5);
  };
  EXPECT_EQ(frame(1), 0x0000FFu);
  EXPECT_EQ(frame(2), 0xFF0000u);
  EXPECT_EQ(frame(3), kGreen);
}

std::string GhostscriptProfile(const char* name) {
  glob_t found{};
  std::string path;
  if (glob(("/usr/share/ghostscript/*/iccprofiles/" + std::string(name)).c_str(), 0, nullptr, &found) == 0 &&
      found.gl_pathc > 0)
    path = found.gl_pathv[0];
  globfree(&found);
  return path;
}

TEST(PicassoImagesTest, ColourManagementAppliesTheEmbeddedProfile) {
  const std::string adobeRGB = GhostscriptProfile("a98.icc");
  if (!HaveCommand("convert") || !HaveCommand("jpgicc") || adobeRGB.empty())
    GTEST_SKIP() << "ImageMagick, jpgicc and Ghostscript's profiles are needed";
  TTempDir folder;
  const std::string jpeg = folder.File("green.jpg"), converted = folder.File("srgb.jpg");
  // Pure green in Adobe RGB lies outside sRGB; its sRGB rendering is a different green.
  ASSERT_EQ(RunCommand("convert -size 8x8 xc:'rgb(40,200,60)' -quality 100 -profile " + ShellQuote(adobeRGB) + " " +
                       ShellQuote(jpeg))
                .Status,
            0);
  ASSERT_EQ(RunCommand("jpgicc -q 100 " + ShellQuote(jpeg) + " " + ShellQuote(converted) + " >/dev/null 2>&1").Status, 0);
  const test::TRgbPicture expected = test::ReadWithImageMagick(converted);
  ASSERT_EQ(expected.Width, 8);
  const std::string bytes = ReadFileBytes(jpeg);
  const auto draw = [&bytes](bool managed) {
    TMemoryStream stream(bytes);
    return Paint(8, 8, [&](TPDFPicasso& canvas) { canvas.DrawImageStream(stream, 1, 0, 0, 8, 8, managed); })
        .PixelColor(4, 4);
  };
  const std::uint32_t plain = draw(false), managed = draw(true), oracle = expected.Color(4, 4);
  for (int shift = 0; shift <= 16; shift += 8) {
    EXPECT_NEAR(static_cast<int>((managed >> shift) & 0xFF), static_cast<int>((oracle >> shift) & 0xFF), 3) << shift;
  }
  EXPECT_GT(std::abs(static_cast<int>(plain & 0xFF) - static_cast<int>(managed & 0xFF)), 10);
}

// A started GDI+ on a scratch bitmap, as the image decoder and the TIFF savers use it.
class EncoderTest : public ::testing::Test {
protected:
  void SetUp() override {
    fCanvas.BeginGDIPlus(&fScratch.Canvas(), DefaultGDIPlusSettings());
    ASSERT_EQ(fCanvas.TargetKind(), TPicassoTarget::GDIPlus);
  }
  TBitmap fScratch{1, 1, TPixelFormat::pf32bit};
  TPDFPicasso fCanvas;
  TTempDir fFolder;
};

TBitmap Stripes() {
  TBitmap bitmap(6, 2, TPixelFormat::pf24bit);
  const std::uint32_t colors[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x204080};
  for (std::int32_t y = 0; y < 2; ++y)
    for (std::int32_t x = 0; x < 6; ++x) bitmap.SetPixelColor(x, y, colors[(x + y) % 6]);
  return bitmap;
}

TEST_F(EncoderTest, BitmapsBecomePNGAndBMPPicturesOfTheSamePixels) {
  if (!HaveCommand("convert")) GTEST_SKIP() << "ImageMagick is needed";
  const TBitmap source = Stripes();
  for (const CLSID* encoder : {&fCanvas.PNGEncoder(), &fCanvas.BMPEncoder()}) {
    TMemoryStream input(source.SaveToBytes());
    TMemoryStream output;
    ASSERT_TRUE(fCanvas.SaveWithEncoder(input, output, *encoder));
    const std::string path = fFolder.File("picture");
    WriteFileBytes(path, output.Data());
    const test::TRgbPicture read = test::ReadWithImageMagick(path);
    ASSERT_EQ(read.Width, 6);
    for (std::int32_t y = 0; y < 2; ++y)
      for (std::int32_t x = 0; x < 6; ++x) EXPECT_EQ(read.Color(x, y), source.PixelColor(x, y));
  }
  EXPECT_EQ(fCanvas.PNGEncoder().Data1, 0x557CF406u);
  EXPECT_EQ(fCanvas.BMPEncoder().Data1, 0x557CF400u);
}

TEST_F(EncoderTest, BilevelTIFFIsOneBitGroupFour) {
  if (!HaveCommand("tiffinfo") || !HaveCommand("convert")) GTEST_SKIP() << "libtiff tools and ImageMagick are needed";
  TMemoryStream bmp(Stripes().SaveToBytes());
  TMemoryStream png;
  ASSERT_TRUE(fCanvas.SaveWithEncoder(bmp, png, fCanvas.PNGEncoder()));
  png.SetPosition(0);
  TMemoryStream tiff;
  ASSERT_TRUE(fCanvas.SaveAsBilevelTIFF(png, tiff));
  const std::string path = fFolder.File("bilevel.tif");
  WriteFileBytes(path, tiff.Data());
  const std::string info = RunCommand("tiffinfo " + ShellQuote(path) + " 2>&1").Output;
  EXPECT_NE(info.find("Compression Scheme: CCITT Group 4"), std::string::npos) << info;
  EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
  const test::TRgbPicture read = test::ReadWithImageMagick(path);
  ASSERT_EQ(read.Width, 6);
  // Dark colours ink, light ones stay white.
  EXPECT_EQ(read.Color(3, 0), 0x000000u);  // black
  EXPECT_EQ(read.Color(4, 0), 0xFFFFFFu);  // white
  EXPECT_EQ(read.Color(2, 0), 0x000000u);  // blue
  EXPECT_EQ(read.Color(1, 0), 0xFFFFFFu);  // green
}

TEST(ImageBytesAdapterTest, LocksReadAtTheirOffsetAndStayUntilUnlocked) {
  TMemoryStream stream(std::string("0123456789"));
  stream.SetPosition(7);
  TComPtr<TImageBytesStreamAdapter> adapter = MakeImageBytesAdapter(&stream);
  std::uint32_t count = 0;
  adapter->CountBytes(&count);
  EXPECT_EQ(count, 10u);
  const void* first = nullptr;
  const void* second = nullptr;
  adapter->LockBytes(3, 2, &first);
  adapter->LockBytes(4, 8, &second);  // past the end: the missing bytes stay zero
  for (int i = 0; i < 40; ++i) {
    const void* more = nullptr;
    adapter->LockBytes(1, 0, &more);
  }
  EXPECT_EQ(std::string(static_cast<const char*>(first), 3), "234");
  EXPECT_EQ(std::string(static_cast<const char*>(second), 4), std::string("89\0\0", 4));
  adapter->UnlockBytes(first, 3, 2);
  adapter->UnlockBytes(&count, 1, 0);  // unknown: nothing changes
  EXPECT_EQ(std::string(static_cast<const char*>(second), 2), "89");
  // Bytes of a memory stream are lent where they lie; only the lock reaching past the end needed a buffer.
  EXPECT_EQ(first, stream.Data().data() + 2);
  EXPECT_EQ(adapter->HeldBufferCount(), 1u);
  // The interfaces it answers.
  void* bytes = nullptr;
  void* streamInterface = nullptr;
  void* other = nullptr;
  EXPECT_EQ(adapter->QueryInterface(IID_IImageBytes, &bytes), S_OK);
  EXPECT_EQ(adapter->QueryInterface(IID_IStream, &streamInterface), S_OK);
  EXPECT_EQ(adapter->QueryInterface(FrameDimensionPage, &other), E_NOINTERFACE);
  static_cast<IImageBytes*>(bytes)->Release();
  static_cast<IStream*>(streamInterface)->Release();
  EXPECT_EQ(stream.Size(), 10);  // the adapter never owns the stream
}

class BindingTest : public ::testing::Test {
protected:
  void TearDown() override {
    SetGdiplusMissingExport("");
    UnloadGDIPlus();
  }
};

TEST_F(BindingTest, LoadingBindsEveryFunctionOrReportsTheGap) {
  EXPECT_EQ(LoadGDIPlus(nullptr), kGDIPlusLoaded);
  const TGDIPlusEntryPoints& entries = GDIPlus();
#define PVX_EXPECT_BOUND(name) EXPECT_NE(entries.name, nullptr) << #name;
  PVX_GDIPLUS_BOUND_FUNCTIONS(PVX_EXPECT_BOUND)
#undef PVX_EXPECT_BOUND
  SetGdiplusMissingExport("GdipGetVisibleClipBounds");
  EXPECT_EQ(LoadGDIPlus(nullptr), kGDIPlusFunctionMissing);
  EXPECT_EQ(GDIPlus().GdipGetVisibleClipBounds, nullptr);
  EXPECT_NE(GDIPlus().GdipCreatePath, nullptr);  // binding went on
  const std::u16string other = u"other.dll";
  EXPECT_EQ(LoadGDIPlus(&other), kGDIPlusLoadFailed);
  UnloadGDIPlus();
  EXPECT_EQ(GDIPlusState(), kGDIPlusNotTried);
  EXPECT_EQ(GDIPlus().GdipCreatePath, nullptr);
}

TEST_F(BindingTest, EncodersAreFoundByTheirExactMimeType) {
  CLSID encoder;
  EXPECT_FALSE(FindImageEncoder(u"image/png", encoder));  // not loaded
  ASSERT_EQ(LoadGDIPlus(nullptr), kGDIPlusLoaded);
  for (const char16_t* mime : {u"image/bmp", u"image/png", u"image/tiff"}) EXPECT_TRUE(FindImageEncoder(mime, encoder));
  EXPECT_FALSE(FindImageEncoder(u"image/TIFF", encoder));
  EXPECT_FALSE(FindImageEncoder(u"image/gif", encoder));
}

TEST_F(BindingTest, FramesAreSelectedOnlyWithinTheImage) {
  ASSERT_EQ(LoadGDIPlus(nullptr), kGDIPlusLoaded);
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  std::uintptr_t token = 0;
  GdiplusStartupInput input;
  ASSERT_EQ(gdiPlus.GdiplusStartup(&token, &input, nullptr), Ok);
  TMemoryStream stream(Row({0, 0xFFFFFF}).SaveToBytes());
  TComPtr<TImageBytesStreamAdapter> adapter = MakeImageBytesAdapter(&stream);
  GpImage* image = nullptr;
  ASSERT_EQ(gdiPlus.GdipLoadImageFromStream(adapter.get(), &image), Ok);
  EXPECT_EQ(SelectImageFrame(image, 1), Ok);
  EXPECT_EQ(SelectImageFrame(image, 0), GenericError);
  EXPECT_EQ(SelectImageFrame(image, 2), GenericError);
  gdiPlus.GdipDisposeImage(image);
  gdiPlus.GdiplusShutdown(token);
}

}  // namespace
}  // namespace pvx
