// The clipboard and screen layer with the Qt desktop on the offscreen platform.
#include "platform/clipboard/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <thread>

#include "platform/clipboard/qt/qt_clipboard.h"
#include "tests/support/offscreen_clipboard.h"

namespace pvx {
namespace {

constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

TEST(Clipboard, BitmapsOfEveryDepthComeBackAs24BitsWithTheirColours) {
  test::OffscreenClipboard();
  TBitmap colour(3, 2, TPixelFormat::pf32bit);
  colour.Fill(kWhite);
  colour.SetPixelColor(0, 0, kRed);
  colour.SetPixelColor(1, 0, kGreen);
  colour.SetPixelColor(2, 1, kBlue);
  TBitmap palette(3, 2, TPixelFormat::pf8bit);
  palette.SetPalette({{0, 0, 0, 0}, {255, 0, 0, 0}});
  palette.ScanLine(0)[1] = 1;
  TBitmap bilevel(9, 1, TPixelFormat::pf1bit);
  bilevel.SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  bilevel.ScanLine(0)[0] = 0x80;
  bilevel.ScanLine(0)[1] = 0x80;
  for (const TBitmap* original : {&colour, &palette, &bilevel}) {
    ASSERT_TRUE(SetClipboardBitmap(*original));
    TBitmap pasted;
    ASSERT_TRUE(GetClipboardBitmap(pasted));
    EXPECT_EQ(pasted.PixelFormat(), TPixelFormat::pf24bit);
    ASSERT_EQ(pasted.Width(), original->Width());
    ASSERT_EQ(pasted.Height(), original->Height());
    for (std::int32_t y = 0; y < pasted.Height(); ++y)
      for (std::int32_t x = 0; x < pasted.Width(); ++x)
        EXPECT_EQ(pasted.PixelColor(x, y), original->PixelColor(x, y)) << x << "," << y;
  }
  EXPECT_FALSE(SetClipboardBitmap(TBitmap()));
}

TEST(Clipboard, PicturesFromOtherProgramsAndNoPicture) {
  test::OffscreenClipboard();
  // A picture put there by another program may be transparent: it reads over white.
  QImage transparent(2, 1, QImage::Format_ARGB32);
  transparent.setPixel(0, 0, qRgba(0, 0, 255, 255));
  transparent.setPixel(1, 0, qRgba(0, 0, 0, 0));
  QGuiApplication::clipboard()->setImage(transparent);
  TBitmap pasted;
  ASSERT_TRUE(GetClipboardBitmap(pasted));
  EXPECT_EQ(pasted.PixelColor(0, 0), kBlue);
  EXPECT_EQ(pasted.PixelColor(1, 0), kWhite);
  // Without a picture the bitmap stays as it was.
  QGuiApplication::clipboard()->setText("text");
  TBitmap kept(4, 4, TPixelFormat::pf24bit);
  EXPECT_FALSE(GetClipboardBitmap(kept));
  EXPECT_EQ(kept.Width(), 4);
}

TEST(Clipboard, TheScreenHasAColourDepth) {
  test::OffscreenClipboard();
  EXPECT_GT(ScreenColorDepth(), 8);
}

TEST(Clipboard, OtherThreadsHaveNeitherClipboardNorScreen) {
  test::OffscreenClipboard();
  TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
  ASSERT_TRUE(SetClipboardBitmap(bitmap));
  bool put = true, got = true;
  int depth = -1;
  std::thread([&] {
    TBitmap pasted;
    put = SetClipboardBitmap(bitmap);
    got = GetClipboardBitmap(pasted);
    depth = ScreenColorDepth();
  }).join();
  EXPECT_FALSE(put);
  EXPECT_FALSE(got);
  EXPECT_EQ(depth, 0);
}

// A program that installs no desktop (the command-line tools) has neither, even beside an application object.
TEST(Clipboard, WithoutAnInstalledDesktopThereIsNeitherClipboardNorScreen) {
  test::OffscreenClipboard();
  SetDesktopClipboard(nullptr);
  TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
  TBitmap kept(4, 4, TPixelFormat::pf24bit);
  const bool put = SetClipboardBitmap(bitmap), got = GetClipboardBitmap(kept);
  const int depth = ScreenColorDepth();
  UseQtClipboard();
  EXPECT_FALSE(put);
  EXPECT_FALSE(got);
  EXPECT_EQ(kept.Width(), 4);
  EXPECT_EQ(depth, 0);
}

}  // namespace
}  // namespace pvx
