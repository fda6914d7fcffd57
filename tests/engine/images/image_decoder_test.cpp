// The image decoder on image objects made here: filter chains, samples of every depth and colour space,
// colour keys, masks, palette patches and hostile dictionaries.
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/ascii_filters.h"
#include "engine/core/flate.h"
#include "engine/core/pdf_structure.h"
#include "engine/images/ccitt_encoder.h"
#include "engine/images/color_manager.h"
#include "engine/images/gdiplus_settings.h"
#include "engine/images/image_decoder.h"
#include "engine/images/jpeg_image.h"
#include "engine/images/picasso.h"
#include "engine/images/png_writer.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "tests/engine/images/jbig2_encoder_test_support.h"
#include "tests/engine/images/jbig2_test_files.h"
#include "tests/engine/images/picture_files.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGreen = 0x00FF00;

TPDFStream* MakeImage(TPDFStructure& structure, std::string_view dictionary, std::string data) {
  return structure.NewStreamFrom(std::move(data), pdf_cast<TPDFDictionary>(structure.ParseObject(dictionary)));
}

std::unique_ptr<TPDFImageDecoder> Decode(TPDFStream* stream) {
  auto decoder = std::make_unique<TPDFImageDecoder>();
  decoder->KeepBitmaps = true;
  decoder->LoadImageStream(stream);
  return decoder;
}

std::vector<std::uint32_t> Colors(const TBitmap* bitmap) {
  std::vector<std::uint32_t> colors;
  if (!bitmap) return colors;
  for (std::int32_t y = 0; y < bitmap->Height(); ++y)
    for (std::int32_t x = 0; x < bitmap->Width(); ++x) colors.push_back(bitmap->PixelColor(x, y));
  return colors;
}

// The decoder's drawing onto a width x height page of one colour.
TBitmap Drawn(TPDFImageDecoder& decoder, std::int32_t width, std::int32_t height, std::int32_t fill,
              std::uint32_t background = kWhite) {
  TBitmap page(width, height, TPixelFormat::pf32bit);
  page.Fill(background);
  TPDFPicasso canvas;
  canvas.BeginGDIPlus(&page.Canvas(), DefaultGDIPlusSettings());
  decoder.Draw(canvas, {static_cast<double>(width), 0, 0, -static_cast<double>(height), 0, static_cast<double>(height)},
               fill);
  return page;
}

std::uint32_t CMYKColor(double c, double m, double y, double k) {
  TPDFSimpleColorManager manager;
  return static_cast<std::uint32_t>(manager.RGBToColor(manager.CMYKToRGB({c, m, y, k})));
}

TEST(ImageDecoderTest, FilterChainsDecodeAlike) {
  const std::string samples("\x10\x20\x30\x30\x30\x60\x70\x80\x90", 9);
  const std::string flate = FlateCompressText(samples);
  std::string hexFlate;
  for (unsigned char byte : flate) hexFlate += "0123456789ABCDEF"[byte >> 4], hexFlate += "0123456789ABCDEF"[byte & 15];
  struct TCase {
    const char* Entries;
    std::string Data;
  } cases[] = {
      {"/Filter /FlateDecode", flate},
      {"/Filter [/FlateDecode]", flate},
      {"/Filter /Fl /DecodeParms << /Predictor 12 /Colors 3 /Columns 3 >>", FlateCompressText('\0' + samples)},
      // The one DecodeParms item belongs to the hex filter: the data is inflated without predictor.
      {"/Filter [/AHx /Fl] /DecodeParms [<< /Predictor 12 >>]", hexFlate + ">"},
      {"/Filter /RunLengthDecode", std::string("\x01\x10\x20\xFE\x30\x03\x60\x70\x80\x90\x80junk", 15)},
      {"/Filter [/A85]", ASCII85EncodeText(samples)},
      {"", samples},
  };
  for (const TCase& item : cases) {
    SCOPED_TRACE(item.Entries);
    TPDFStructure structure;
    auto decoder = Decode(MakeImage(structure,
                                    std::string("<< /Width 3 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 ") +
                                        item.Entries + " >>",
                                    item.Data));
    ASSERT_TRUE(decoder->Ready());
    EXPECT_EQ(Colors(decoder->WorkBitmap()), (std::vector<std::uint32_t>{0x302010, 0x603030, 0x908070}));
  }
}

TEST(ImageDecoderTest, SamplesOfEveryDepthAndSpace) {
  struct TCase {
    const char* Dictionary;
    std::string Data;
    std::vector<std::uint32_t> Expected;
  } cases[] = {
      {"<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 4 >>", "\xF5", {kWhite, 0x555555}},
      {"<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 2 >>", "\x80", {0xAAAAAA, 0}},
      {"<< /Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] >>", "\x40", {kWhite, 0, kWhite}},
      {"<< /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 16 >>",
       "\x12\x34\x56\x78\x9A\xBC",
       {0x9A5612}},
      {"<< /Width 1 /Height 1 /ColorSpace [/CalRGB << /WhitePoint [1 1 1] >>] /BitsPerComponent 8 >>", "\x01\x02\x03",
       {0x030201}},
      {"<< /Width 2 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8 >>",
       std::string("\x00\x00\x00\x00\xFF\x00\x00\x00", 8),
       {CMYKColor(0, 0, 0, 0), CMYKColor(1, 0, 0, 0)}},
      {"<< /Width 2 /Height 1 /ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>] "
       "/BitsPerComponent 8 >>",
       std::string("\xFF\x80\x80\x00\x80\x80", 6),
       {kWhite, 0}},
      // hival 1: index 3 shows colour 1.
      {"<< /Width 2 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 <FF0000 00FF00>] /BitsPerComponent 2 >>",
       "\x30",
       {0x0000FF, 0x00FF00}},
      // A table of two colours under hival 3: index 2 has no entry.
      {"<< /Width 2 /Height 1 /ColorSpace [/Indexed /DeviceGray 3 <40 80>] /BitsPerComponent 8 >>", "\x01\x02", {0x808080, 0}},
      {"<< /Width 1 /Height 1 /ColorSpace [/Indexed /DeviceCMYK 0 <00000000>] /BitsPerComponent 8 >>",
       std::string(1, '\0'),
       {CMYKColor(0, 0, 0, 0)}},
      // Data shorter than the rows: missing samples are 0.
      {"<< /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", "\x11\x22\x33", {0x111111, 0x222222, 0x333333, 0}},
      {"<< /Width 2 /Height 1 /ColorSpace /Pattern /BitsPerComponent 8 >>", "\x11\x22", {0, 0}},
  };
  for (const TCase& item : cases) {
    SCOPED_TRACE(item.Dictionary);
    TPDFStructure structure;
    auto decoder = Decode(MakeImage(structure, item.Dictionary, item.Data));
    ASSERT_TRUE(decoder->Ready());
    EXPECT_EQ(Colors(decoder->WorkBitmap()), item.Expected);
  }
}

TEST(ImageDecoderTest, CMYKJPEGsReadTheirSamplesAsStored) {
  PVX_REQUIRE_TOOLS("convert");
  test::TTempDir folder;
  // Adobe's CMYK JPEGs store the channels inverted: pure cyan is stored 0, 255, 255, 255.
  ASSERT_TRUE(test::Succeeds("convert -size 8x8 'xc:cmyk(255,0,0,0)' -colorspace CMYK " +
                             test::ShellQuote(folder.File("cyan.jpg"))));
  const std::string jpeg = test::ReadFileBytes(folder.File("cyan.jpg"));
  const struct {
    const char* Decode;
    std::uint32_t Expected;
  } cases[] = {
      // Without Decode through the colour manager, the samples as stored;
      {"", CMYKColor(0, 1, 1, 1)},
      // with an inverting Decode the platform's imaging library reads Adobe's channels, plain cyan.
      {"/Decode [1 0 1 0 1 0 1 0]", 0xFFFF00},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Decode);
    TPDFStructure structure;
    auto decoder = Decode(MakeImage(structure,
                                    std::string("<< /Width 8 /Height 8 /ColorSpace /DeviceCMYK /BitsPerComponent 8 "
                                                "/Filter /DCTDecode ") +
                                        item.Decode + " >>",
                                    jpeg));
    ASSERT_TRUE(decoder->Ready());
    const std::uint32_t color = decoder->WorkBitmap()->PixelColor(4, 4);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((color >> shift) & 0xFF), static_cast<int>((item.Expected >> shift) & 0xFF), 3);
  }
}

TEST(ImageDecoderTest, ICCProfilesCorrectColours) {
  const std::string folder = "/usr/share/color/icc/ghostscript/";
  const std::string srgb = test::ReadFileBytes(folder + "srgb.icc"), adobe = test::ReadFileBytes(folder + "a98.icc");
  if (srgb.empty() || adobe.empty()) GTEST_SKIP() << "needs Ghostscript's ICC profiles";
  const std::string samples("\x80\x40\x20\x20\xC0\x60", 6);
  const auto decode = [&](const std::string& profile) {
    TPDFStructure structure;
    structure.OnLookup = [&](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
      return number == 3 ? MakeImage(structure, "<< /N 3 >>", profile) : nullptr;
    };
    auto decoder = Decode(MakeImage(
        structure, "<< /Width 2 /Height 1 /ColorSpace [/ICCBased 3 0 R] /BitsPerComponent 8 >>", samples));
    EXPECT_EQ(decoder->ColorSpaceName(), "DeviceRGB");
    return Colors(decoder->WorkBitmap());
  };
  const auto largestDifference = [](const std::vector<std::uint32_t>& colors, std::uint32_t first, std::uint32_t second) {
    int largest = 0;
    for (std::size_t i = 0; i < colors.size(); ++i)
      for (int shift : {0, 8, 16})
        largest = std::max(largest, std::abs(static_cast<int>((colors[i] >> shift) & 0xFF) -
                                             static_cast<int>(((i ? second : first) >> shift) & 0xFF)));
    return largest;
  };
  const std::vector<std::uint32_t> asSRGB = decode(srgb), asAdobe = decode(adobe);
  ASSERT_EQ(asSRGB.size(), 2u);
  ASSERT_EQ(asAdobe.size(), 2u);
  EXPECT_LE(largestDifference(asSRGB, 0x204080, 0x60C020), 2);
  EXPECT_GT(largestDifference(asAdobe, 0x204080, 0x60C020), 10);
}

TEST(ImageDecoderTest, ColourKeysMatchRawSamples) {
  struct TCase {
    const char* Dictionary;
    std::string Data;
    // Mask levels, empty when the key must be ignored.
    std::vector<std::uint32_t> Mask;
  } cases[] = {
      {"<< /Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 4 /Mask [3 5] >>", "\x35\x7F",
       {0, 0, kWhite, kWhite}},
      // Both samples read 1 at eight bits; only the raw 16-bit value tells them apart.
      {"<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 16 /Mask [256 256] >>",
       std::string("\x01\x00\x01\xFF", 4),
       {0, kWhite}},
      {"<< /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [255 255 0 0 0 0] >>",
       std::string("\xFF\x00\x00\xFF\x00\x01", 6),
       {0, kWhite}},
      {"<< /Width 3 /Height 1 /ColorSpace [/Indexed /DeviceRGB 2 <000000 FFFFFF 808080>] /BitsPerComponent 8 "
       "/Mask [1 2] >>",
       std::string("\x00\x01\x02", 3),
       {kWhite, 0, 0}},
      {"<< /Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 /Mask [1 1] >>", "\x0F",
       {kWhite, kWhite, kWhite, kWhite, 0, 0, 0, 0}},
      // A key of the wrong length is ignored rather than making black transparent.
      {"<< /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 0 0] >>", std::string(6, '\0'), {}},
  };
  for (const TCase& item : cases) {
    SCOPED_TRACE(item.Dictionary);
    TPDFStructure structure;
    auto decoder = Decode(MakeImage(structure, item.Dictionary, item.Data));
    ASSERT_TRUE(decoder->Ready());
    if (item.Mask.empty()) {
      EXPECT_EQ(decoder->MaskKind(), kImageMaskNone);
      EXPECT_EQ(decoder->MaskBitmap(), nullptr);
    } else {
      EXPECT_EQ(decoder->MaskKind(), kImageMaskExplicit);
      EXPECT_EQ(Colors(decoder->MaskBitmap()), item.Mask);
    }
  }
  // Drawn over green, the keyed pixel leaves the page as it was.
  TPDFStructure structure;
  auto decoder = Decode(MakeImage(
      structure, "<< /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [255 255 0 0 0 0] >>",
      std::string("\xFF\x00\x00\x00\x00\xFF", 6)));
  const TBitmap page = Drawn(*decoder, 20, 10, 0, kGreen);
  EXPECT_EQ(page.PixelColor(5, 5), kGreen);
  EXPECT_EQ(page.PixelColor(15, 5), 0xFF0000u);
}

TEST(ImageDecoderTest, MasksAndTheirSizes) {
  TPDFStructure structure;
  structure.OnLookup = [&](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
    switch (number) {
      case 1: return MakeImage(structure, "<< /Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                               std::string(8, '\xFF') + std::string(8, '\0'));
      case 2: return MakeImage(structure, "<< /Width 2 /Height 2 /ImageMask true >>", std::string(2, '\0'));
      default: return nullptr;
    }
  };
  // With SMask and Mask, only the soft mask counts; a 1 x 1 image spreads under a larger mask.
  auto decoder = Decode(MakeImage(
      structure, "<< /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 1 0 R /Mask 2 0 R >>",
      std::string("\x00\x00\xFF", 3)));
  ASSERT_TRUE(decoder->Ready());
  EXPECT_EQ(decoder->MaskKind(), kImageMaskSoft);
  TBitmap page = Drawn(*decoder, 40, 40, 0);
  EXPECT_EQ(page.PixelColor(20, 5), 0xFF0000u);   // the mask's opaque top half
  EXPECT_EQ(page.PixelColor(20, 35), kWhite);     // its transparent bottom half

  // A Mask stream: its painted (0) samples let the image show.
  decoder = Decode(MakeImage(structure, "<< /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Mask 2 0 R >>",
                             std::string(4, '\x40')));
  EXPECT_EQ(decoder->MaskKind(), kImageMaskExplicit);
  page = Drawn(*decoder, 20, 20, 0);
  EXPECT_EQ(page.PixelColor(5, 5), 0x404040u);

  // An image mask without BitsPerComponent is one bit deep and painted in the fill colour's place.
  decoder = Decode(MakeImage(structure, "<< /Width 8 /Height 1 /ImageMask true >>", "\x0F"));
  EXPECT_EQ(decoder->BitsPerComponent(), 1);
  EXPECT_EQ(decoder->MaskKind(), kImageMaskStencil);
  EXPECT_EQ(decoder->PreparedKind(), kPreparedPNG);
  // Painted samples are the black ones of the stencil picture.
  EXPECT_EQ(Colors(decoder->WorkBitmap()),
            (std::vector<std::uint32_t>{0, 0, 0, 0, kWhite, kWhite, kWhite, kWhite}));
}

TEST(ImageDecoderTest, AFlateBombIsDecodedOnlyAsFarAsTheSamplesGo) {
  TPDFStructure structure;
  const std::string bomb = FlateCompressText(std::string(8 << 20, '\x40'));
  for (const char* filter : {"/FlateDecode", "[ /FlateDecode /FlateDecode ]"}) {
    SCOPED_TRACE(filter);
    const bool twice = std::string_view(filter).starts_with("[");
    auto decoder = Decode(MakeImage(structure,
                                    std::string("<< /Width 10 /Height 10 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                                                "/Filter ") +
                                        filter + " >>",
                                    twice ? FlateCompressText(bomb) : bomb));
    ASSERT_TRUE(decoder->Ready());
    EXPECT_EQ(decoder->WorkBitmap()->PixelColor(9, 9), 0x404040u);
    EXPECT_LE(decoder->GetDataSize(), 8192);
  }
}

// A page being abandoned stops decoding its pictures within their data: a picture (and a picture's mask) whose
// decoding finds the flag up is left out without a failure to tell, as the page is not shown anyway; the same
// picture decodes whole while the flag stays down.
TEST(ImageDecoderTest, ACancelledDecodeLeavesThePictureOut) {
  TPDFStructure structure;
  std::string samples;
  for (int i = 0; i < 300 * 200; ++i) samples += static_cast<char>(i % 251);
  const std::string flate = FlateCompressText(samples);
  TPDFStream* mask = MakeImage(structure, "<< /Width 300 /Height 200 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                                          "/Filter /FlateDecode >>", flate);
  structure.OnLookup = [mask](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
    return number == 9 ? mask : nullptr;
  };
  for (const char* extra : {"", "/SMask 9 0 R"}) {
    for (const bool cancelled : {false, true}) {
      SCOPED_TRACE(std::string(extra) + (cancelled ? " cancelled" : ""));
      const std::atomic<bool> flag{cancelled};
      TPDFImageDecoder decoder;
      decoder.Cancelled = &flag;
      decoder.KeepBitmaps = true;
      decoder.LoadImageStream(MakeImage(structure,
                                        std::string("<< /Width 300 /Height 200 /ColorSpace /DeviceGray "
                                                    "/BitsPerComponent 8 /Filter /FlateDecode ") +
                                            extra + " >>",
                                        flate));
      EXPECT_EQ(decoder.Ready(), !cancelled);
      EXPECT_EQ(decoder.Failure(), "");
      if (!cancelled) {
        EXPECT_EQ(decoder.WorkBitmap()->PixelColor(7, 0), 0x070707u);
      }
    }
  }
}

TEST(ImageDecoderTest, AnImageTallerThanAnyPageShowsIsThinned) {
  // 16 x 11,111,111 pixels from four bytes of data (a fuzzer's finding): no bitmap of 178 million pixels.
  TPDFStructure structure;
  for (const char* dictionary : {"<< /Width 16 /Height 11111111 /ImageMask true /Decode [ 1 0 ] >>",
                                 "<< /Width 16 /Height 11111111 /ColorSpace /DeviceGray /BitsPerComponent 8 >>"}) {
    SCOPED_TRACE(dictionary);
    auto decoder = Decode(MakeImage(structure, dictionary, "\xAA\x55\xAA\xEC"));
    ASSERT_TRUE(decoder->Ready());
    ASSERT_NE(decoder->WorkBitmap(), nullptr);
    EXPECT_EQ(decoder->WorkBitmap()->Width(), 16);
    EXPECT_EQ(decoder->WorkBitmap()->Height(), 16384);
  }
  // A fax 150,000 rows tall whose data ends at once (another finding) is thinned the same way.
  auto fax = Decode(MakeImage(structure,
                              "<< /Width 1728 /Height 150000 /ImageMask true /Filter /CCITTFaxDecode "
                              "/DecodeParms << /K 0 /Columns 1728 >> >>",
                              std::string(4, '\0')));
  ASSERT_NE(fax->WorkBitmap(), nullptr);
  EXPECT_EQ(fax->WorkBitmap()->Width(), 1728);
  EXPECT_EQ(fax->WorkBitmap()->Height(), 16384);
}

TEST(ImageDecoderTest, AHugeSoftMaskIsCombinedAtTheDrawnSize) {
  TPDFStructure structure;
  structure.OnLookup = [&](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
    return number == 1 ? MakeImage(structure, "<< /Width 1200 /Height 400 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                                   std::string(1200 * 400, '\xFF'))
                       : nullptr;
  };
  auto decoder = Decode(MakeImage(
      structure, "<< /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 1 0 R >>",
      std::string(12, '\x80')));
  ASSERT_TRUE(decoder->Ready());
  const TBitmap page = Drawn(*decoder, 20, 10, 0);
  EXPECT_EQ(page.PixelColor(10, 5), 0x808080u);
  // The PNG drawn holds image and mask at the 20 x 10 pixels drawn, not at the mask's 1200 x 400.
  std::string png;
  decoder->GetImageData(png);
  ASSERT_GT(png.size(), 24u);
  const auto big = [&](std::size_t at) {
    return (std::uint32_t{static_cast<std::uint8_t>(png[at])} << 24) | (static_cast<std::uint8_t>(png[at + 1]) << 16) |
           (static_cast<std::uint8_t>(png[at + 2]) << 8) | static_cast<std::uint8_t>(png[at + 3]);
  };
  EXPECT_EQ(big(16), 20u);
  EXPECT_EQ(big(20), 10u);

  // A mask far larger than any side of its image is thinned when it is read, before it becomes a bitmap.
  structure.OnLookup = [&](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
    return number == 1 ? MakeImage(structure, "<< /Width 40000 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                                   std::string(40000 * 3, '\xFF'))
                       : nullptr;
  };
  decoder = Decode(MakeImage(structure, "<< /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 1 0 R >>",
                             std::string(12, '\x80')));
  ASSERT_NE(decoder->MaskBitmap(), nullptr);
  EXPECT_EQ(decoder->MaskBitmap()->Width(), 4096);
  EXPECT_EQ(decoder->MaskBitmap()->Height(), 3);
}

TEST(ImageDecoderTest, AHugeMaskIsThinnedAsItInflatesAsWhenItIsReadWhole) {
  // 40,000 x 3 samples that differ from pixel to pixel, stored plainly, deflated, and deflated with the
  // PNG Sub predictor: all three thin to the same 4096 x 3 mask.
  constexpr std::int32_t kWidth = 40000;
  std::string samples, subRows;
  for (std::int32_t y = 0; y < 3; ++y) {
    subRows += '\x01';
    for (std::int32_t x = 0; x < kWidth; ++x) {
      samples += static_cast<char>((x * 7 + y * 31) & 0xFF);
      subRows += static_cast<char>(x == 0 ? samples.back() : 7);
    }
  }
  const std::string kMask = "/Width 40000 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 8";
  const std::pair<std::string, std::string> stored[] = {
      {kMask, samples},
      {kMask + " /Filter /FlateDecode", FlateCompressText(samples)},
      {kMask + " /Filter [ /ASCII85Decode /FlateDecode ] /DecodeParms [ null << /Predictor 15 /Columns 40000 >> ]",
       ASCII85EncodeText(FlateCompressText(subRows))},
  };
  std::vector<std::uint32_t> first;
  for (const auto& [dictionary, data] : stored) {
    SCOPED_TRACE(dictionary);
    TPDFStructure structure;
    structure.OnLookup = [&](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
      return number == 1 ? MakeImage(structure, "<< " + dictionary + " >>", data) : nullptr;
    };
    auto decoder = Decode(MakeImage(
        structure, "<< /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 1 0 R >>", std::string(12, '\x80')));
    ASSERT_NE(decoder->MaskBitmap(), nullptr);
    EXPECT_EQ(decoder->MaskBitmap()->Width(), 4096);
    const std::vector<std::uint32_t> colors = Colors(decoder->MaskBitmap());
    if (first.empty()) first = colors;
    EXPECT_EQ(colors, first);
  }
  // Pixel 1 of 4096 is pixel 9 of 40,000, sample 9 x 7.
  EXPECT_EQ(first[1], 0x3F3F3Fu);
}

TEST(ImageDecoderTest, AFaxOrMaskFarLargerThanItsDrawingIsDecodedNearTheDrawnSize) {
  // 400 x 3000 pixels in stripes five rows high.
  constexpr std::int32_t kColumns = 400, kRows = 3000, kStride = kColumns / 8;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kStride) * kRows, 0);
  for (std::int32_t y = 0; y < kRows; ++y)
    if (y % 10 < 5) std::fill_n(rows.begin() + y * kStride, kStride / 2, std::uint8_t{0xFF});
  TPDFStructure structure;
  const auto fax = [&] {
    return MakeImage(structure,
                     "<< /Width 400 /Height 3000 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                     "/DecodeParms << /K -1 /Columns 400 >> >>",
                     EncodeCCITTGroup4(rows, kColumns, kRows, kStride));
  };
  auto whole = Decode(fax());
  ASSERT_NE(whole->WorkBitmap(), nullptr);
  EXPECT_EQ(whole->WorkBitmap()->Height(), kRows);

  // Drawn 20 x 10 pixels: one level to each drawn pixel, the share of black in the block it stands for (of
  // every 37th row, 3000 / 37 rows still eight per drawn pixel): grey on the left, where half the rows are
  // black, white on the right; no bitmap of the fax's size is made.
  TPDFImageDecoder small;
  small.KeepBitmaps = true;
  small.DrawnWidth = 20;
  small.DrawnHeight = 10;
  small.LoadImageStream(fax());
  ASSERT_NE(small.WorkBitmap(), nullptr);
  ASSERT_EQ(small.WorkBitmap()->Width(), 20);
  ASSERT_EQ(small.WorkBitmap()->Height(), 10);
  for (std::int32_t y = 0; y < 10; ++y)
    for (std::int32_t x = 0; x < 20; ++x) {
      const std::uint32_t level = small.WorkBitmap()->PixelColor(x, y) & 0xFF;
      if (x < 10) {
        EXPECT_TRUE(level > 0x30 && level < 0xD0) << x << ", " << y << ": " << level;
      } else {
        EXPECT_EQ(small.WorkBitmap()->PixelColor(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << ", " << y;
      }
    }
  // As the mask of another image it keeps the nearest pixels: every 2nd column and every 37th row.
  structure.OnLookup = [&](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
    return number == 1 ? MakeImage(structure,
                                   "<< /Width 400 /Height 3000 /ImageMask true /Filter /CCITTFaxDecode "
                                   "/DecodeParms << /K -1 /Columns 400 >> >>",
                                   EncodeCCITTGroup4(rows, kColumns, kRows, kStride))
                       : nullptr;
  };
  TPDFImageDecoder maskedByFax;
  maskedByFax.KeepBitmaps = true;
  maskedByFax.DrawnWidth = 20;
  maskedByFax.DrawnHeight = 10;
  maskedByFax.LoadImageStream(MakeImage(
      structure, "<< /Width 400 /Height 3000 /ColorSpace /DeviceGray /BitsPerComponent 8 /Mask 1 0 R >>",
      std::string(400 * 3000, '\x80')));
  ASSERT_NE(maskedByFax.MaskBitmap(), nullptr);
  EXPECT_EQ(maskedByFax.MaskBitmap()->Width(), 200);
  EXPECT_EQ(maskedByFax.MaskBitmap()->Height(), 82);
  // A drawing only a few times smaller than the fax averages every row, and one larger keeps the fax whole.
  for (const auto& [drawnWidth, drawnHeight, height] : {std::tuple{100.0, 1000.0, 1000}, std::tuple{800.0, 6000.0, kRows}}) {
    TPDFImageDecoder near;
    near.DrawnWidth = drawnWidth;
    near.DrawnHeight = drawnHeight;
    near.KeepBitmaps = true;
    near.LoadImageStream(fax());
    ASSERT_NE(near.WorkBitmap(), nullptr);
    EXPECT_EQ(near.WorkBitmap()->Height(), height);
    // Stripes five rows high: rows 0-4 are black on the left, whether averaged in threes or kept whole.
    EXPECT_EQ(near.WorkBitmap()->PixelColor(0, 0) & 0xFFFFFF, 0u);
  }

  // A soft mask far larger than its image and its drawing: averaged down to the drawn width.
  structure.OnLookup = [&](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
    return number == 1 ? MakeImage(structure, "<< /Width 40000 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                                   std::string(40000 * 3, '\xFF'))
                       : nullptr;
  };
  TPDFImageDecoder masked;
  masked.KeepBitmaps = true;
  masked.DrawnWidth = 20;
  masked.DrawnHeight = 10;
  masked.LoadImageStream(MakeImage(structure, "<< /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 1 0 R >>",
                                   std::string(12, '\x80')));
  ASSERT_NE(masked.MaskBitmap(), nullptr);
  EXPECT_EQ(masked.MaskBitmap()->Width(), 20);
}

// A one-bit picture drawn at a fraction of its pixels, gray or a stencil, coded as a fax or as Flate samples,
// is drawn from the share of ink in the block each drawn pixel stands for, not from the nearest of its bits:
// columns of ink one pixel wide every other pixel are half their colour there (a stencil's fill half over
// what lies under it), where the nearest bits would be all ink or none. Only a picture of the drawn size is
// kept.
TEST(ImageDecoderTest, ABilevelPictureDrawnSmallIsDrawnFromTheShareOfInk) {
  // 400 x 300 pixels: ink in every other column of the left half, none in the right half.
  constexpr std::int32_t kColumns = 400, kRows = 300, kStride = kColumns / 8;
  std::vector<std::uint8_t> ink(static_cast<std::size_t>(kStride) * kRows, 0);
  for (std::int32_t y = 0; y < kRows; ++y) std::fill_n(ink.begin() + y * kStride, kStride / 2, std::uint8_t{0xAA});
  const std::string inkBits(ink.begin(), ink.end());
  std::string clearBits = inkBits;
  for (char& byte : clearBits) byte = static_cast<char>(~byte);
  const std::string fax = EncodeCCITTGroup4(ink, kColumns, kRows, kStride);
  const std::string faxFilter = " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 400 >>";
  constexpr std::uint32_t kRed = 0x0000FF, kHalfRedOverGreen = 0x008080, kMidGray = 0x808080;
  const struct {
    const char* Name;
    std::string Entries;
    std::string Data;
    std::uint32_t Inked, Clear;  // over green, a stencil filled red
  } cases[] = {
      {"FaxGray", "/ColorSpace /DeviceGray /BitsPerComponent 1" + faxFilter, fax, kMidGray, kWhite},
      {"FaxStencil", "/ImageMask true" + faxFilter, fax, kHalfRedOverGreen, kGreen},
      {"FlateGray", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode",
       FlateCompressText(clearBits), kMidGray, kWhite},
      {"FlateGrayDecodedInverted", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] /Filter /FlateDecode",
       FlateCompressText(inkBits), kMidGray, kWhite},
      {"FlateStencil", "/ImageMask true /Filter /FlateDecode", FlateCompressText(clearBits), kHalfRedOverGreen,
       kGreen},
      {"FlateStencilDecodedInverted", "/ImageMask true /Decode [1 0] /Filter /FlateDecode", FlateCompressText(inkBits),
       kHalfRedOverGreen, kGreen},
      {"RawStencil", "/ImageMask true", clearBits, kHalfRedOverGreen, kGreen},
  };
  const auto near = [](std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24) return false;
    return true;
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Name);
    TPDFStructure structure;
    TPDFImageDecoder decoder;
    decoder.DrawnWidth = 20;
    decoder.DrawnHeight = 15;
    decoder.LoadImageStream(MakeImage(structure, "<< /Width 400 /Height 300 " + item.Entries + " >>", item.Data));
    ASSERT_TRUE(decoder.Ready());
    EXPECT_LT(decoder.GetDataSize(), kStride * kRows);
    const TBitmap page = Drawn(decoder, 20, 15, static_cast<std::int32_t>(kRed), kGreen);
    for (std::int32_t y = 0; y < 15; y += 7) {
      EXPECT_PRED2(near, page.PixelColor(4, y) & 0xFFFFFF, item.Inked) << std::hex << page.PixelColor(4, y);
      EXPECT_EQ(page.PixelColor(15, y) & 0xFFFFFF, item.Clear) << y;
    }
    // Drawn again, as a kept picture is, it draws the same.
    const TBitmap again = Drawn(decoder, 20, 15, static_cast<std::int32_t>(kRed), kGreen);
    EXPECT_EQ(Colors(&again), Colors(&page));
  }
}

// A raw 8-bit picture drawn once at a fraction of its pixels keeps, one to a drawn pixel, the averages of the
// blocks of samples they stand for, and so does its soft mask; palette indices and samples a colour key
// compares are never averaged, and a picture whose drawn size is not known is kept whole.
TEST(ImageDecoderTest, ARawPictureDrawnSmallerKeepsTheAveragesOfItsBlocks) {
  // 40 x 20 pixels in columns of 0 and 200 by turns (as indices: 0 and 1).
  std::string levels, indices;
  for (std::int32_t i = 0; i < 40 * 20; ++i) {
    levels += static_cast<char>(i % 2 != 0 ? 200 : 0);
    indices += static_cast<char>(i % 2);
  }
  TPDFStructure structure;
  structure.OnLookup = [&](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
    return number == 1 ? MakeImage(structure, "<< /Width 40 /Height 20 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                                   levels)
                       : nullptr;
  };
  const struct {
    const char* Name;
    const char* Entries;
    const std::string* Samples;
    double DrawnWidth, DrawnHeight;
    std::int32_t Width, Height;
    std::uint32_t First;  // the colour of the first pixel kept
  } cases[] = {
      // Drawn 10 x 5: 10 x 8, as no side keeps fewer than eight pixels.
      {"Gray", "/ColorSpace /DeviceGray", &levels, 10, 5, 10, 8, 0x646464},
      {"NotKnown", "/ColorSpace /DeviceGray", &levels, 0, 0, 40, 20, 0},
      {"BelowTheFewestKept", "/ColorSpace /DeviceGray", &levels, 2, 2, 8, 8, 0x505050},
      {"Indexed", "/ColorSpace [/Indexed /DeviceGray 1 <00C8>]", &indices, 10, 5, 40, 20, 0},
      {"ColorKey", "/ColorSpace /DeviceGray /Mask [7 7]", &levels, 10, 5, 40, 20, 0},
      {"SoftMask", "/ColorSpace /DeviceGray /SMask 1 0 R", &levels, 10, 5, 10, 8, 0x646464},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Name);
    TPDFImageDecoder decoder;
    decoder.KeepBitmaps = true;
    decoder.DrawnWidth = item.DrawnWidth;
    decoder.DrawnHeight = item.DrawnHeight;
    decoder.LoadImageStream(MakeImage(
        structure, std::string("<< /Width 40 /Height 20 /BitsPerComponent 8 ") + item.Entries + " >>", *item.Samples));
    ASSERT_TRUE(decoder.Ready());
    ASSERT_NE(decoder.WorkBitmap(), nullptr);
    EXPECT_EQ(decoder.WorkBitmap()->Width(), item.Width);
    EXPECT_EQ(decoder.WorkBitmap()->Height(), item.Height);
    EXPECT_EQ(decoder.WorkBitmap()->PixelColor(0, 0) & 0xFFFFFF, item.First);
    if (decoder.MaskKind() == kImageMaskSoft) {
      ASSERT_NE(decoder.MaskBitmap(), nullptr);
      EXPECT_EQ(decoder.MaskBitmap()->Width(), item.Width);
      EXPECT_EQ(decoder.MaskBitmap()->PixelColor(0, 0) & 0xFF, 0x64u);
    }
  }
}

// A two-colour PNG of 2 x 1 pixels (indices 0 and 1) with the palette given, written byte by byte.
std::string PalettePNG(const std::string& palette) {
  const auto chunk = [](const std::string& type, const std::string& data) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((data.size() >> shift) & 0xFF);
    out += type + data;
    const std::string body = type + data;
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((crc >> shift) & 0xFF);
    return out;
  };
  const std::string header("\x00\x00\x00\x02\x00\x00\x00\x01\x01\x03\x00\x00\x00", 13);
  return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("PLTE", palette) +
         chunk("IDAT", FlateCompressText(std::string("\x00\x40", 2))) + chunk("IEND", "");
}

TBitmap PaintPNG(TMemoryStream& png) {
  TBitmap page(20, 10, TPixelFormat::pf32bit);
  page.Fill(kGreen);
  TPDFPicasso canvas;
  canvas.BeginGDIPlus(&page.Canvas(), DefaultGDIPlusSettings());
  png.SetPosition(0);
  canvas.DrawPNGStream(png, 0, 0, 20, 0, 0, 10);
  return page;
}

TEST(ImageDecoderTest, PalettePatchesRecolourTwoColourPNGs) {
  TPDFImageDecoder decoder;
  const std::string blackWhite("\x00\x00\x00\xFF\xFF\xFF", 6);
  TMemoryStream png(PalettePNG(blackWhite));
  // The black entry goes transparent, the other takes the colour; Reset brings the entries back.
  decoder.PatchPNGPalette(png, "SetTrans", 0x0000FF);
  TBitmap page = PaintPNG(png);
  EXPECT_EQ(page.PixelColor(5, 5), kGreen);
  EXPECT_EQ(page.PixelColor(15, 5), 0x0000FFu);
  decoder.PatchPNGPalette(png, "Reset", 0);
  page = PaintPNG(png);
  EXPECT_EQ(page.PixelColor(15, 5), kWhite);
  // Recoloured again through the tRNS chunk already there.
  decoder.PatchPNGPalette(png, "SetTrans", 0xFF0000);
  EXPECT_EQ(PaintPNG(png).PixelColor(15, 5), 0xFF0000u);
  decoder.PatchPNGPalette(png, "Reset", 0);

  TMemoryStream swapped(PalettePNG(blackWhite));
  decoder.PatchPNGPalette(swapped, "Swap", 0);
  page = PaintPNG(swapped);
  EXPECT_EQ(page.PixelColor(5, 5), kWhite);
  EXPECT_EQ(page.PixelColor(15, 5), 0u);

  const std::string threeEntries = PalettePNG(blackWhite + std::string("\x80\x80\x80", 3));
  TMemoryStream three(threeEntries);
  decoder.PatchPNGPalette(three, "SetTrans", 0x0000FF);
  EXPECT_EQ(three.Data(), threeEntries);
}

// Whether the back-end's PNG encoder keeps a one-bit bitmap's two-entry palette, which stencil recolouring
// works through.
bool EncoderKeepsPalettes() {
  TBitmap bitmap(8, 1, TPixelFormat::pf1bit);
  TMemoryStream source(bitmap.SaveToBytes()), png;
  TBitmap surface(1, 1, TPixelFormat::pf32bit);
  TPDFPicasso picasso;
  picasso.BeginGDIPlus(&surface.Canvas(), DefaultGDIPlusSettings());
  if (!picasso.SaveWithEncoder(source, png, picasso.PNGEncoder())) return false;
  png.SetPosition(0);
  TPNGReader reader;
  reader.ScanOnly = true;
  reader.LoadFromStream(png);
  return reader.PaletteCount == 2;
}

TEST(ImageDecoderTest, AStencilIsPaintedInEachFillColour) {
  // The back-end's PNG encoder keeps the two-colour palette that the stencil recolouring patches.
  ASSERT_TRUE(EncoderKeepsPalettes());
  TPDFStructure structure;
  auto decoder = Decode(MakeImage(structure, "<< /Width 2 /Height 1 /ImageMask true >>", "\x40"));
  for (std::uint32_t fill : {0x0000FFu, 0xFF0000u}) {
    const TBitmap page = Drawn(*decoder, 20, 10, static_cast<std::int32_t>(fill), kGreen);
    EXPECT_EQ(page.PixelColor(5, 5), fill);
    EXPECT_EQ(page.PixelColor(15, 5), kGreen);
  }
}

TEST(ImageDecoderTest, JBIG2DataWithItsGlobals) {
  const test::TBilevelPicture expected =
      test::ReadBMP(test::ReadFileBytes(test::TestDataPath("jbig2/042.bmp")));
  ASSERT_GT(expected.Width, 0);
  // Symbol dictionaries go to the globals stream, the rest stays the image's data.
  std::vector<test::TJBIG2TestSegment> globals, page;
  for (const test::TJBIG2TestSegment& segment :
       test::SplitJBIG2File(test::ReadFileBytes(test::TestDataPath("jbig2/042_10.jb2"))))
    (segment.Type == 0 ? globals : page).push_back(segment);
  ASSERT_FALSE(globals.empty());
  TPDFStructure structure;
  structure.OnLookup = [&](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
    return number == 7 ? MakeImage(structure, "<< >>", test::EmbeddedJBIG2(globals)) : nullptr;
  };
  const std::string size = "/Width " + std::to_string(expected.Width) + " /Height " + std::to_string(expected.Height);
  for (const char* decode : {"", "/Decode [1 0]"}) {
    SCOPED_TRACE(decode);
    auto decoder = Decode(MakeImage(structure,
                                    "<< " + size + " /ColorSpace /DeviceGray /BitsPerComponent 1 " + decode +
                                        " /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 7 0 R >> >>",
                                    test::EmbeddedJBIG2(page)));
    ASSERT_TRUE(decoder->Ready());
    const std::vector<std::uint32_t> colors = Colors(decoder->WorkBitmap());
    ASSERT_EQ(colors.size(), expected.Pixels.size());
    std::size_t wrong = 0;
    // Coded black (1) is a 0 sample, black unless Decode inverts it.
    for (std::size_t i = 0; i < colors.size(); ++i)
      wrong += colors[i] != ((expected.Pixels[i] == 1) == (*decode == 0) ? 0u : kWhite);
    EXPECT_EQ(wrong, 0u);
  }
}

// A fax or JBIG2 picture codes black as 1, which the filters hand on as sample 0. The two samples take the
// colours their colour space gives them; the spaces and colours below are as pdftoppm and mutool draw them.
TEST(ImageDecoderTest, BilevelCodecsColourTheirSamplesByTheirSpace) {
  constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;
  // Full magenta ink through the tint transform: a Separation's alternate CMYK goes through the colour
  // manager, the colour pdftoppm paints (#EC008C); a DeviceN space's gives #FF00FF, as mutool paints it.
  constexpr std::uint32_t kPlainMagenta = 0xFF00FF;
  const std::string blackSeparation =
      "[/Separation /Black /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]";
  const std::string spotFunction = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>";
  const struct {
    std::string Entries;
    std::uint32_t CodedBlack, CodedWhite;
  } cases[] = {
      {"/ColorSpace /DeviceGray", 0, kWhite},
      {"/ColorSpace /DeviceGray /Decode [1 0]", kWhite, 0},
      {"/ColorSpace [/CalGray << /WhitePoint [1 1 1] >>]", 0, kWhite},
      // A black separation: sample 0 is no ink.
      {"/ColorSpace " + blackSeparation, kWhite, 0},
      {"/ColorSpace " + blackSeparation + " /Decode [1 0]", 0, kWhite},
      {"/ColorSpace [/Separation /Spot /DeviceCMYK " + spotFunction + "]", kWhite, CMYKColor(0, 1, 0, 0)},
      {"/ColorSpace [/DeviceN [/Spot] /DeviceCMYK " + spotFunction + "]", kWhite, kPlainMagenta},
      {"/ColorSpace [/Indexed /DeviceRGB 1 <FF0000 0000FF>]", kRed, kBlue},
      {"/ColorSpace [/Indexed /DeviceCMYK 1 <00000000 FF000000>]", CMYKColor(0, 0, 0, 0), CMYKColor(1, 0, 0, 0)},
      {"/ColorSpace [/Indexed /DeviceGray 1 <80 FF>]", 0x808080, kWhite},
      // One colour only: sample 1 is lowered to it.
      {"/ColorSpace [/Indexed /DeviceRGB 0 <FF0000>]", kRed, kRed},
      // Spaces of more than one component, and a missing space, have no reading of one sample: it is an
      // amount of ink.
      {"/ColorSpace /DeviceRGB", kWhite, 0},
      {"/ColorSpace /DeviceCMYK", kWhite, 0},
      {"", kWhite, 0},
  };
  // Four black pixels, then four white ones, in every row.
  const std::vector<std::uint8_t> faxRows(4, 0xF0);
  const std::string fax = EncodeCCITTGroup4(faxRows, 8, 4, 1);
  const std::string jbig2 =
      test::JBIG2Template3Page(std::vector<std::vector<std::uint8_t>>(4, {1, 1, 1, 1, 0, 0, 0, 0}));
  ASSERT_FALSE(fax.empty());
  for (const auto& item : cases) {
    for (const bool isFax : {true, false}) {
      SCOPED_TRACE(item.Entries + (isFax ? " fax" : " JBIG2"));
      TPDFStructure structure;
      const std::string filter = isFax ? "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 8 >>"
                                       : "/Filter /JBIG2Decode";
      auto decoder = Decode(MakeImage(
          structure, "<< /Width 8 /Height 4 /BitsPerComponent 1 " + item.Entries + " " + filter + " >>",
          isFax ? fax : jbig2));
      ASSERT_TRUE(decoder->Ready());
      ASSERT_NE(decoder->WorkBitmap(), nullptr);
      EXPECT_EQ(decoder->WorkBitmap()->PixelColor(1, 2), item.CodedBlack);
      EXPECT_EQ(decoder->WorkBitmap()->PixelColor(6, 2), item.CodedWhite);
    }
  }
}

// The globals are a stream of their own: only a reference to one is taken, and JBIG2Globals given any other
// way leaves the data to decode without them.
TEST(ImageDecoderTest, JBIG2GlobalsAreTakenOnlyByReference) {
  std::vector<test::TJBIG2TestSegment> globals, page;
  for (const test::TJBIG2TestSegment& segment :
       test::SplitJBIG2File(test::ReadFileBytes(test::TestDataPath("jbig2/042_10.jb2"))))
    (segment.Type == 0 ? globals : page).push_back(segment);
  ASSERT_FALSE(globals.empty());
  std::int32_t lookups = 0;
  TPDFStructure structure;
  structure.OnLookup = [&](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
    ++lookups;
    return number == 7 ? MakeImage(structure, "<< >>", test::EmbeddedJBIG2(globals)) : nullptr;
  };
  const struct {
    const char* Globals;
    bool Ready;
  } cases[] = {
      {"7 0 R", true}, {"[7 0 R]", false}, {"<< /Length 0 >>", false}, {"7", false}, {"/G", false},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Globals);
    lookups = 0;
    auto decoder = Decode(MakeImage(structure,
                                    std::string("<< /Width 64 /Height 56 /ColorSpace /DeviceGray /BitsPerComponent 1 "
                                                "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals ") +
                                        item.Globals + " >> >>",
                                    test::EmbeddedJBIG2(page)));
    EXPECT_EQ(decoder->Ready(), item.Ready);
    EXPECT_EQ(lookups > 0, item.Ready);
  }
}

TEST(ImageDecoderTest, HostileImagesFailCleanly) {
  TPDFStructure structure;
  structure.OnLookup = [&](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
    // Object 5 is an Indexed space whose base is itself.
    return number == 5 ? structure.ParseObject("[/Indexed 5 0 R 1 <FF0000 00FF00>]") : nullptr;
  };
  const char* failing[][2] = {
      {"<< /Width 100000 /Height 100000 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>", ""},
      {"<< /Width 0 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", "\x01"},
      {"<< /Width -4 /Height -4 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", "\x01"},
      {"<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 3 >>", "\x01"},
      {"<< /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>", "not a jpeg"},
      {"<< /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode >>", "not jpeg 2000"},
      {"<< /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode >>", "not jbig2"},
      // Byte-aligned fax data the fax decoder refuses is a failed image, never made-up rows.
      {"<< /Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
       "/DecodeParms << /K -1 /Columns 16 /EncodedByteAlign true >> >>",
       "\x02\x00\x00\x00"},
      {"<< /Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
       "/DecodeParms << /K -1 /Columns 99999999 >> >>",
       "\x00"},
  };
  for (const auto& [dictionary, data] : failing) {
    SCOPED_TRACE(dictionary);
    auto decoder = Decode(MakeImage(structure, dictionary, std::string(data, std::strlen(data) + (*data ? 0 : 1))));
    EXPECT_FALSE(decoder->Ready());
    const TBitmap page = Drawn(*decoder, 4, 4, 0, kGreen);
    EXPECT_EQ(page.PixelColor(2, 2), kGreen);
  }
  // Without byte alignment the data goes through the TIFF fall-back instead: the rows it recovers (none
  // here) show and the rest is white, as pdftoppm draws it; nothing black is made up.
  auto fallback = Decode(MakeImage(structure,
                                   "<< /Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter "
                                   "/CCITTFaxDecode /DecodeParms << /K -1 /Columns 16 >> >>",
                                   std::string("\x02\x00\x00\x00", 4)));
  ASSERT_TRUE(fallback->Ready());
  EXPECT_EQ(Drawn(*fallback, 4, 4, 0, kGreen).PixelColor(2, 2), kWhite);
  // A self-referencing Indexed base is no base: the image decodes, black.
  auto decoder = Decode(MakeImage(structure, "<< /Width 1 /Height 1 /ColorSpace 5 0 R /BitsPerComponent 8 >>",
                                  std::string(1, '\x01')));
  ASSERT_TRUE(decoder->Ready());
  EXPECT_EQ(decoder->ColorSpaceName(), "Indexed");
  EXPECT_EQ(Colors(decoder->WorkBitmap()), std::vector<std::uint32_t>{0});
}

// A picture whose every pixel is gray is drawn from 8-bit bytes: a third of what the cache holds for it, and
// the same page as its 24-bit pixels give; a coloured picture stays at 24 bits.
TEST(ImageDecoderTest, AGrayPictureIsKeptAtEightBitsAndDrawsTheSame) {
  PVX_REQUIRE_TOOLS("convert");
  test::TTempDir folder;
  const struct {
    const char* Picture;
    const char* Space;
    std::int64_t Size;  // of the BMP drawn from (header, palette, rows padded to four bytes), else of the pixels
  } cases[] = {{"gradient:", "/DeviceGray", 54 + 1024 + 20 * 10}, {"gradient:red-blue", "/DeviceRGB", 60 * 10}};
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Picture);
    const std::string file = folder.File("picture.jpg");
    ASSERT_TRUE(test::Succeeds(std::string("convert -size 20x10 ") + item.Picture + " " + test::ShellQuote(file)));
    TPDFStructure structure;
    auto decoder = Decode(MakeImage(structure,
                                    std::string("<< /Width 20 /Height 10 /BitsPerComponent 8 /Filter /DCTDecode "
                                                "/ColorSpace ") +
                                        item.Space + " >>",
                                    test::ReadFileBytes(file)));
    ASSERT_TRUE(decoder->Ready());
    const std::vector<std::uint32_t> expected = Colors(decoder->WorkBitmap());
    const TBitmap page = Drawn(*decoder, 20, 10, 0);
    EXPECT_EQ(Colors(&page), expected);
    EXPECT_EQ(decoder->GetDataSize(), item.Size);
    // Drawn again, as a cached picture is, from what it kept.
    const TBitmap again = Drawn(*decoder, 20, 10, 0);
    EXPECT_EQ(Colors(&again), expected);
  }
}

// A JPEG drawn once at a fraction of its pixels is decoded at the largest libjpeg reduction that still
// gives it the pixels it is drawn with: a scanned page is never held whole. Its gray levels stay its own (no
// dithered palette) and it averages what the whole picture holds. A picture with a colour profile, or one
// whose drawn size is not known, is decoded whole.
TEST(ImageDecoderTest, AJPEGDrawnSmallerIsDecodedAtTheDrawnSize) {
  PVX_REQUIRE_TOOLS("convert djpeg");
  test::TTempDir folder;
  const std::string plain = folder.File("plain.jpg"), profiled = folder.File("profiled.jpg");
  ASSERT_TRUE(test::Succeeds("convert -seed 3 -size 400x200 plasma:fractal -colorspace Gray -quality 100 " +
                             test::ShellQuote(plain)));
  const std::string profile = "/usr/share/color/icc/ghostscript/sgray.icc";
  const bool haveProfile = !test::ReadFileBytes(profile).empty();
  if (haveProfile) {
    ASSERT_TRUE(test::Succeeds("convert " + test::ShellQuote(plain) + " -profile " + test::ShellQuote(profile) + " " +
                               test::ShellQuote(profiled)));
  }
  const struct {
    const char* Name;
    const std::string* File;
    double DrawnWidth, DrawnHeight;
    std::int32_t Width, Height;
  } cases[] = {
      {"NotKnown", &plain, 0, 0, 400, 200},
      {"Half", &plain, 200, 100, 200, 100},
      {"AQuarterExactly", &plain, 100, 50, 100, 50},
      {"JustOverAQuarterKeepsHalf", &plain, 110, 50, 200, 100},
      {"HalfAPixelShortStillReduces", &plain, 200.6, 100.4, 200, 100},
      {"TheNarrowSideDecides", &plain, 400, 25, 400, 200},
      {"AtMostAnEighth", &plain, 10, 5, 50, 25},
      {"AProfileKeepsTheWhole", &profiled, 200, 100, 400, 200},
  };
  TPDFStructure structure;
  std::vector<std::uint32_t> whole;
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Name);
    if (item.File == &profiled && !haveProfile) continue;
    auto decoder = std::make_unique<TPDFImageDecoder>();
    decoder->KeepBitmaps = true;
    decoder->DrawnWidth = item.DrawnWidth;
    decoder->DrawnHeight = item.DrawnHeight;
    decoder->LoadImageStream(MakeImage(structure,
                                       "<< /Width 400 /Height 200 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                                       "/Filter /DCTDecode >>",
                                       test::ReadFileBytes(*item.File)));
    ASSERT_TRUE(decoder->Ready());
    ASSERT_NE(decoder->WorkBitmap(), nullptr);
    EXPECT_EQ(decoder->WorkBitmap()->Width(), item.Width);
    EXPECT_EQ(decoder->WorkBitmap()->Height(), item.Height);
    if (item.DrawnWidth == 0) {
      // Whole, the picture is what libjpeg makes of it.
      whole = Colors(decoder->WorkBitmap());
      EXPECT_EQ(test::DifferingPixels(test::PNMFrom("djpeg " + test::ShellQuote(plain)), *decoder->WorkBitmap()), 0);
    }
    if (item.Width != 200 || whole.empty()) continue;
    // Each reduced pixel lies within a few levels of the mean of the four whole pixels it stands for.
    const TBitmap* reduced = decoder->WorkBitmap();
    for (std::int32_t y = 0; y < 100; y += 7)
      for (std::int32_t x = 0; x < 200; x += 3) {
        std::int32_t sum = 0;
        for (std::int32_t k = 0; k < 4; ++k) {
          const auto at = static_cast<std::size_t>((2 * y + k / 2) * 400 + 2 * x + k % 2);
          sum += static_cast<std::int32_t>(whole[at] & 0xFF);
        }
        const auto level = static_cast<std::int32_t>(reduced->PixelColor(x, y) & 0xFF);
        ASSERT_NEAR(level, sum / 4, 6) << x << "," << y;
      }
  }
}

TEST(ImageDecoderTest, PreparedBytesAndTheirSize) {
  TPDFStructure structure;
  auto decoder = std::make_unique<TPDFImageDecoder>();
  decoder->LoadImageStream(MakeImage(structure, "<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                                     "\x10\x20"));
  // Samples are drawn from the pixels they convert to: nothing is encoded for them, the pixels are what the
  // decoder holds, and its bytes are those pixels written as BMP.
  EXPECT_EQ(decoder->PreparedKind(), kPreparedNone);
  ASSERT_NE(decoder->WorkBitmap(), nullptr);
  EXPECT_EQ(decoder->GetDataSize(), 8);
  std::string bytes;
  decoder->GetImageData(bytes);
  EXPECT_TRUE(bytes.starts_with("BM"));

  // In image-list mode a JPEG stays its own bytes.
  TPDFJPEGImage jpeg;
  jpeg.AssignBitmap(TBitmap(2, 2, TPixelFormat::pf24bit));
  TMemoryStream jpegBytes;
  ASSERT_TRUE(jpeg.SaveToStream(jpegBytes));
  decoder = std::make_unique<TPDFImageDecoder>();
  decoder->ImageListMode = true;
  decoder->LoadImageStream(MakeImage(
      structure, "<< /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>",
      jpegBytes.Data()));
  EXPECT_EQ(decoder->PreparedKind(), kPreparedJPEG);
  decoder->GetImageData(bytes);
  EXPECT_EQ(bytes, jpegBytes.Data());

  // Group 4 data the fax decoder refuses reaches the image list as a TIFF of that strip.
  decoder = std::make_unique<TPDFImageDecoder>();
  decoder->ImageListMode = true;
  decoder->LoadImageStream(MakeImage(structure,
                                     "<< /Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 "
                                     "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 16 >> >>",
                                     std::string("\x02\x00\x00\x00", 4)));
  EXPECT_EQ(decoder->PreparedKind(), kPreparedTIFF);
  decoder->GetImageData(bytes);
  EXPECT_TRUE(bytes.starts_with(std::string("II*\0", 4)));
  EXPECT_NE(bytes.find(std::string("\x02\x00\x00\x00", 4)), std::string::npos);
}

}  // namespace
}  // namespace pvx
