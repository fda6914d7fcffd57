// Codecs that carry their own picture size: a JBIG2 page or JPEG 2000 codestream declaring far more than the
// image dictionary is decoded no larger than the dictionary's size, or refused; it never claims the memory
// its own header asks for.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/pdf_structure.h"
#include "engine/images/image_decoder.h"
#include "engine/images/jbig2_decoder.h"
#include "engine/images/jbig2_error.h"
#include "engine/images/jpeg2000_bitmap.h"
#include "tests/engine/images/picture_files.h"

namespace pvx {
namespace {

std::string BigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// An embedded JBIG2 segment of page 1 with no referred-to segments.
std::string Segment(std::uint32_t number, int type, const std::string& data) {
  return BigEndian32(number) + static_cast<char>(type) + '\0' + '\1' + BigEndian32(static_cast<std::uint32_t>(data.size())) +
         data;
}

std::string PageInformation(std::uint32_t width, std::uint32_t height) {
  return Segment(0, 48, BigEndian32(width) + BigEndian32(height) + BigEndian32(0) + BigEndian32(0) + '\0' + '\0' + '\0');
}

// An immediate generic region of white rows, MMR coded: each row is one vertical-0 code, a 1 bit.
std::string GenericRegion(std::uint32_t width, std::uint32_t height) {
  return Segment(1, 38,
                 BigEndian32(width) + BigEndian32(height) + BigEndian32(0) + BigEndian32(0) + '\0' + '\x01' +
                     std::string((height + 7) / 8, '\xFF'));
}

std::unique_ptr<TPDFImageDecoder> DecodeImage(TPDFStructure& structure, const std::string& dictionary,
                                              std::string data) {
  auto decoder = std::make_unique<TPDFImageDecoder>();
  decoder->KeepBitmaps = true;
  decoder->LoadImageStream(
      structure.NewStreamFrom(std::move(data), pdf_cast<TPDFDictionary>(structure.ParseObject(dictionary))));
  return decoder;
}

TEST(CodecSizeLies, AJBIG2PageIsDecodedNoLargerThanTheDictionarySays) {
  // The page claims 16384 x 16383 pixels, a region on it only 100 x 60.
  const std::string data = PageInformation(16384, 16383) + GenericRegion(100, 60);
  TPVXJBIG2Decoder decoder;
  decoder.SetPageLimit(100, 100);
  ASSERT_TRUE(decoder.Decode(data, {}));
  EXPECT_EQ(decoder.Width(), 100);
  EXPECT_EQ(decoder.Height(), 100);

  TPDFStructure structure;
  auto image = DecodeImage(structure, "<< /Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 1 "
                                      "/Filter /JBIG2Decode >>",
                           data);
  ASSERT_TRUE(image->Ready());
  ASSERT_NE(image->WorkBitmap(), nullptr);
  EXPECT_LE(std::int64_t{image->WorkBitmap()->Width()} * image->WorkBitmap()->Height(), 100 * 100);
}

TEST(CodecSizeLies, AJBIG2RegionFarBeyondThePageIsRefused) {
  const std::string data = PageInformation(100, 100) + GenericRegion(16384, 16383);
  TPVXJBIG2Decoder decoder;
  decoder.SetPageLimit(100, 100);
  EXPECT_THROW(decoder.Decode(data, {}), EJBIG2Error);
}

// A JPEG 2000 file of a size x size picture with six resolution levels.
std::string JPEG2000Picture(std::int32_t size) {
  TJpeg2000Bitmap picture;
  static_cast<TBitmap&>(picture) = test::PatternBitmap(size, size);
  return test::StreamBytes([&](TStream& stream) { picture.SaveToStream(stream); });
}

TEST(CodecSizeLies, AJPEG2000CodestreamIsDecodedAtTheResolutionDrawn) {
  TPDFStructure structure;
  auto image = DecodeImage(structure, "<< /Width 32 /Height 32 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                                      "/Filter /JPXDecode >>",
                           JPEG2000Picture(256));
  ASSERT_TRUE(image->Ready());
  ASSERT_NE(image->WorkBitmap(), nullptr);
  EXPECT_EQ(image->WorkBitmap()->Width(), 32);
  EXPECT_EQ(image->WorkBitmap()->Height(), 32);
}

TEST(CodecSizeLies, AJPEG2000HeaderClaimingAHugeImageCostsWhatIsDrawn) {
  // The codestream's size marker is rewritten to claim 16384 x 16384 pixels (a quarter of a billion).
  std::string bytes = JPEG2000Picture(64);
  const std::size_t siz = bytes.find("\xFF\x51", 0, 2);
  ASSERT_NE(siz, std::string::npos);
  bytes.replace(siz + 6, 8, BigEndian32(16384) + BigEndian32(16384));
  TJpeg2000Bitmap picture;
  picture.SetSizeLimit(100, 100);
  TByteViewStream stream(bytes);
  try {
    picture.LoadFromStream(stream);
    EXPECT_LE(picture.Width(), 512);
    EXPECT_LE(picture.Height(), 512);
  } catch (const EJpeg2000Error&) {
  }
}

}  // namespace
}  // namespace pvx
