// A JPEG picture through the desktop clipboard, on the offscreen Qt platform.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <string>

#include "engine/images/jpeg_image.h"
#include "platform/clipboard/clipboard.h"
#include "tests/engine/images/picture_files.h"
#include "tests/support/offscreen_clipboard.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

TEST(JPEGClipboard, APictureGoesOverTheClipboardAsItsDecodedBitmap) {
  test::OffscreenClipboard();
  TPDFJPEGImage source;
  source.AssignBitmap(test::PatternBitmap(24, 16));
  const std::string bytes = test::StreamBytes([&](TStream& stream) { EXPECT_TRUE(source.SaveToStream(stream)); });
  TPDFJPEGImage loaded;
  TByteViewStream stream(bytes);
  ASSERT_TRUE(loaded.LoadFromStream(stream));

  // Saving decodes the compressed picture first.
  std::uint16_t format = 0;
  ASSERT_TRUE(loaded.SaveToClipboardFormat(format));
  EXPECT_EQ(format, CF_BITMAP);
  TBitmap decoded;
  ASSERT_TRUE(loaded.AssignTo(decoded));

  TPDFJPEGImage pasted;
  ASSERT_TRUE(pasted.LoadFromClipboardFormat(format));
  EXPECT_FALSE(pasted.GetEmpty());
  EXPECT_TRUE(pasted.Image().Data.empty());
  TBitmap pastedBitmap;
  ASSERT_TRUE(pasted.AssignTo(pastedBitmap));
  ASSERT_EQ(pastedBitmap.Width(), 24);
  ASSERT_EQ(pastedBitmap.Height(), 16);
  for (std::int32_t y = 0; y < 16; ++y)
    for (std::int32_t x = 0; x < 24; ++x) EXPECT_EQ(pastedBitmap.PixelColor(x, y), decoded.PixelColor(x, y)) << x << "," << y;
  // The pasted bitmap encodes into a JPEG of its own.
  const std::string encoded = test::StreamBytes([&](TStream& out) { EXPECT_TRUE(pasted.SaveToStream(out)); });
  EXPECT_EQ(encoded.substr(0, 2), "\xFF\xD8");
}

TEST(JPEGClipboard, WhatIsNotABitmapLeavesThePictureAsItWas) {
  test::OffscreenClipboard();
  TPDFJPEGImage picture;
  picture.AssignBitmap(test::PatternBitmap(8, 8));
  std::uint16_t format = 0;
  ASSERT_TRUE(picture.SaveToClipboardFormat(format));
  // Another clipboard format is not taken, even with a picture on the clipboard.
  TPDFJPEGImage other;
  EXPECT_FALSE(other.LoadFromClipboardFormat(8));
  EXPECT_TRUE(other.GetEmpty());
  // Text on the clipboard is no picture.
  QGuiApplication::clipboard()->setText("words");
  TPDFJPEGImage kept;
  kept.AssignBitmap(test::PatternBitmap(3, 5));
  EXPECT_FALSE(kept.LoadFromClipboardFormat(CF_BITMAP));
  EXPECT_EQ(kept.GetWidth(), 3);
  EXPECT_EQ(kept.GetHeight(), 5);
  // An empty picture has nothing to put there.
  TPDFJPEGImage empty;
  format = 0;
  EXPECT_FALSE(empty.SaveToClipboardFormat(format));
  EXPECT_EQ(format, 0);
}

// The engine reaches the desktop only through what a program installs: a command-line tool built on it starts
// without loading the desktop's libraries.
TEST(JPEGClipboard, AToolOnTheEngineLoadsNoDesktopLibrary) {
  const test::TCommandResult libraries = test::RunCommand("ldd " + test::ShellQuote(PVX_PDFPROBE));
  ASSERT_EQ(libraries.Status, 0) << libraries.Output;
  EXPECT_NE(libraries.Output.find("libcairo"), std::string::npos) << libraries.Output;
  EXPECT_EQ(libraries.Output.find("libQt"), std::string::npos) << libraries.Output;
}

}  // namespace
}  // namespace pvx
