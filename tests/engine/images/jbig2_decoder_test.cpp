#include "engine/images/jbig2_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/images/jbig2_bitmap.h"
#include "engine/images/jbig2_decoders.h"
#include "engine/images/jbig2_error.h"
#include "engine/images/jbig2_huffman.h"
#include "engine/images/jbig2_stream_reader.h"
#include "engine/images/jbig2_text_segments.h"
#include "tests/engine/images/bit_writer.h"
#include "tests/engine/images/jbig2_encoder_test_support.h"
#include "tests/engine/images/jbig2_test_decoding.h"
#include "tests/engine/images/jbig2_test_files.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::TBitWriter;

using test::TBilevelPicture;
using test::TJBIG2TestSegment;

std::string Jbig2File(const std::string& name) { return test::ReadFileBytes(test::TestDataPath("jbig2/" + name)); }

TBilevelPicture DecodePage(const std::string& data, const std::string& globals = {}) {
  return test::DecodeJBIG2Page(data, globals);
}

// Dictionaries go into the globals, everything else stays with the page, as PDF writers split a file.
void SplitAsPdf(const std::vector<TJBIG2TestSegment>& segments, std::string& globals, std::string& page) {
  std::vector<TJBIG2TestSegment> global;
  std::vector<TJBIG2TestSegment> own;
  for (const TJBIG2TestSegment& segment : segments) {
    (segment.Type == 0 || segment.Type == 16 ? global : own).push_back(segment);
  }
  globals = test::EmbeddedJBIG2(global);
  page = test::EmbeddedJBIG2(own);
}

// The reference of a file: the BMP beside it, or what jbig2dec makes of it (empty when it is missing).
TBilevelPicture Reference(const std::string& name) {
  if (name.starts_with("042_")) return test::ReadBMP(Jbig2File("042.bmp"));
  if (name.starts_with("amb_")) return test::ReadBMP(Jbig2File("amb.bmp"));
  if (!test::HasJbig2dec()) return {};
  return test::Jbig2decPage(test::ShellQuote(test::TestDataPath("jbig2/" + name)), false);
}

std::vector<std::string> TestFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(test::TestDataPath("jbig2"))) {
    if (entry.path().extension() == ".jb2") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class JBIG2TestFile : public ::testing::TestWithParam<std::string> {};

// Every file decodes to its reference stand-alone, embedded as one PDF stream, and split into globals and
// page data. 042_13 and 042_14 are known to be defective: they decode to the reference or fail cleanly.
TEST_P(JBIG2TestFile, DecodesToItsReferenceInEveryForm) {
  const std::string name = GetParam();
  const TBilevelPicture reference = Reference(name);
  if (reference.Pixels.empty()) GTEST_SKIP() << "jbig2dec is not installed";
  const std::string file = Jbig2File(name);
  const std::vector<TJBIG2TestSegment> segments = test::SplitJBIG2File(file);
  std::string globals;
  std::string page;
  SplitAsPdf(segments, globals, page);
  const bool defective = name == "042_13.jb2" || name == "042_14.jb2";
  const std::vector<std::pair<std::string, std::string>> forms = {
      {file, ""}, {test::EmbeddedJBIG2(segments), ""}, {page, globals}};
  for (const auto& [data, formGlobals] : forms) {
    if (defective) {
      try {
        EXPECT_EQ(DecodePage(data, formGlobals), reference);
      } catch (const EJBIG2Error&) {
      }
    } else {
      EXPECT_EQ(DecodePage(data, formGlobals), reference) << name << (formGlobals.empty() ? "" : " with globals");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SharedTestData, JBIG2TestFile, ::testing::ValuesIn(TestFiles()), [](const auto& info) {
  std::string name = info.param.substr(0, info.param.size() - 4);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

TEST(JBIG2Decoder, StandAloneFileIgnoresGlobals) {
  const std::string file = Jbig2File("042_2.jb2");
  EXPECT_EQ(DecodePage(file, "\x01\x02\x03 not segments"), DecodePage(file));
}

// After each segment the next header is read where the segment's stated data ends, whatever its decoding
// used, and segments that are not decoded (extensions, code tables nothing uses) are passed over.
TEST(JBIG2Decoder, NextSegmentStartsWhereTheDataLengthSays) {
  for (const char* name : {"042_1.jb2", "042_3.jb2", "042_10.jb2", "200-6-0.jb2"}) {
    std::vector<TJBIG2TestSegment> segments = test::SplitJBIG2File(Jbig2File(name));
    const TBilevelPicture expected = DecodePage(test::EmbeddedJBIG2(segments));
    ASSERT_FALSE(expected.Pixels.empty()) << name;
    std::vector<TJBIG2TestSegment> padded;
    for (TJBIG2TestSegment segment : segments) {
      if (segment.Type == 48) {
        // A code table and an extension segment with arbitrary data before the page.
        for (const int type : {53, 62}) {
          TJBIG2TestSegment extra;
          extra.Type = type;
          extra.Data = std::string("\xFF\xAC\x00\x00 junk", 9);
          extra.Header = std::string("\x00\x00\x03\xE7", 4) + static_cast<char>(type) + std::string("\x00\x01", 2) +
                         std::string("\x00\x00\x00\x09", 4);
          padded.push_back(extra);
        }
      }
      if (segment.Type != 48 && segment.Type != 49 && segment.Type != 51 && segment.Type != 62) {
        segment.Data += std::string(37, '\xA5');
        std::uint32_t length = static_cast<std::uint32_t>(segment.Data.size());
        for (int i = 1; i <= 4; ++i, length >>= 8)
          segment.Header[segment.Header.size() - i] = static_cast<char>(length);
      }
      padded.push_back(segment);
    }
    EXPECT_EQ(DecodePage(test::EmbeddedJBIG2(padded)), expected) << name;
  }
}

// Damaged data returns or raises the decoding error; nothing else, and within the decoder's budgets.
TEST(JBIG2Decoder, DamagedDataFailsCleanly) {
  std::mt19937 random(1234);
  for (const char* name : {"042_7.jb2", "042_19.jb2", "amb_1.jb2", "amb_2.jb2", "200-6-0.jb2"}) {
    const std::string embedded = test::EmbeddedJBIG2(test::SplitJBIG2File(Jbig2File(name)));
    std::vector<std::string> variants;
    for (std::size_t length = 0; length < embedded.size(); length += embedded.size() / 5 + 1) {
      variants.push_back(embedded.substr(0, length));
    }
    for (int i = 0; i < 8; ++i) {
      std::string damaged = embedded;
      const int flips = 1 + static_cast<int>(random() % 4);
      for (int flip = 0; flip < flips; ++flip) {
        // Headers and the first bytes of data decide the most; hit them more often.
        const std::size_t at =
            random() % 2 == 0 ? random() % std::min<std::size_t>(200, damaged.size()) : random() % damaged.size();
        damaged[at] = static_cast<char>(random());
      }
      variants.push_back(damaged);
    }
    for (const std::string& data : variants) {
      try {
        DecodePage(data);
      } catch (const EJBIG2Error&) {
      }
    }
  }
}

using test::JBIG2Number32;
using test::JBIG2RegionInformation;
using test::JBIG2Segment;

std::string PageInformation(std::uint32_t width, std::uint32_t height) {
  return test::JBIG2PageInformation(0, width, height);
}

// Sizes and counts from the data are checked before anything is allocated or looped over.
TEST(JBIG2Decoder, HugeSizesAndCountsFailCleanly) {
  const std::string page = PageInformation(64, 64);
  const std::string arithmeticData = std::string(8, '\0') + "\xFF\xAC";
  const std::vector<std::string> streams = {
      PageInformation(0xFFFFFFFF, 0xFFFFFFFF),
      PageInformation(65536, 65536),
      page + JBIG2Segment(1, 38, {}, JBIG2RegionInformation(100000, 100000) + '\x01' + arithmeticData),
      page + JBIG2Segment(1, 38, {}, JBIG2RegionInformation(64, 0xFFFFFFFF) + std::string("\x02\x03\xFF", 3) + arithmeticData),
      // A symbol dictionary of 2^32 - 1 new symbols, and one exporting more than it has.
      page + JBIG2Segment(1, 0, {}, std::string("\x00\x00\x03\xFF", 4) + JBIG2Number32(0) + JBIG2Number32(0xFFFFFFFF) + arithmeticData),
      page + JBIG2Segment(1, 0, {}, std::string("\x00\x00\x03\xFF", 4) + JBIG2Number32(9) + JBIG2Number32(1) + arithmeticData),
      // A text region of 2^32 - 1 instances.
      page + JBIG2Segment(1, 6, {}, JBIG2RegionInformation(8, 8) + std::string(2, '\0') + JBIG2Number32(0xFFFFFFFF) + arithmeticData),
      // A pattern dictionary of 2^32 patterns, a halftone grid of 2^64 cells.
      page + JBIG2Segment(1, 16, {}, std::string("\x00\x08\x08", 3) + JBIG2Number32(0xFFFFFFFF) + arithmeticData),
      page + JBIG2Segment(1, 16, {}, std::string("\x00\x04\x04", 3) + JBIG2Number32(1) + arithmeticData) +
          JBIG2Segment(2, 22, {1},
                       JBIG2RegionInformation(8, 8) + '\0' + JBIG2Number32(0xFFFFFFFF) + JBIG2Number32(0xFFFFFFFF) +
                           JBIG2Number32(0) + JBIG2Number32(0) + JBIG2Number32(0x01000000) + arithmeticData),
      // A grid of a million cells over a region of 64 pixels.
      page + JBIG2Segment(1, 16, {}, std::string("\x00\x04\x04", 3) + JBIG2Number32(1) + arithmeticData) +
          JBIG2Segment(2, 22, {1},
                       JBIG2RegionInformation(8, 8) + '\0' + JBIG2Number32(1000) + JBIG2Number32(1000) +
                           JBIG2Number32(0) + JBIG2Number32(0) + JBIG2Number32(0x01000000) + arithmeticData),
      // 2^29 - 1 referred-to segments announced in a few bytes; references to segments that are not there.
      page + std::string("\x00\x00\x00\x01\x26\xFF\xFF\xFF\xFF", 9) + std::string(20, '\0'),
      page + JBIG2Segment(1, 6, {7}, JBIG2RegionInformation(8, 8) + std::string(2, '\0') + JBIG2Number32(1) + arithmeticData),
      page + JBIG2Segment(1, 42, {9}, JBIG2RegionInformation(8, 8) + '\x01' + arithmeticData),
  };
  for (const std::string& stream : streams) {
    try {
      const TBilevelPicture picture = DecodePage(stream);
      EXPECT_TRUE(picture.Pixels.empty() || picture.Width * std::int64_t{picture.Height} <= 65536);
    } catch (const EJBIG2Error&) {
    }
  }
  EXPECT_THROW(DecodePage(streams[0]), EJBIG2Error);
  EXPECT_THROW(DecodePage(streams[4]), EJBIG2Error);
  EXPECT_THROW(DecodePage(streams[6]), EJBIG2Error);
  EXPECT_THROW(DecodePage(streams[9]), EJBIG2Error);
}

// Huffman-coded text that runs out of data must not go on decoding instances from the fill: this stream
// (found by fuzzing) announces millions of instances and used to take minutes.
TEST(JBIG2Decoder, HuffmanTextThatRunsOutOfDataEndsAtOnce) {
  const std::string stream = test::Base64Decode(
      "Qk3GtQcAAAAAAD4AAAAoAAAAwAYAACMJACMSAP4BAQABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABAAAAAAAAAAAAAAAEBAACPTIsB"
      "vYj+u8GwuVsiOqENfAn2M4w8lYEMfcg+eSxltiD/Eo40yFf3Ua3F4JjAjuhKD9wTzlIVQu1lAAAAAAAAAAAAAAAAAAAAAJdKQjINChoK"
      "AAAAAAEAAAAAPgABAAAAaAAAAAEwAAUAAAATAAAAAgD4wCahmFBfqCasj5HgsIIWCGBoEXGX8JAmuRxkkXy8yI9HiODcjhsiIiccREc4"
      "5GOCAAA=");
  TPVXJBIG2Decoder decoder;
  EXPECT_THROW(decoder.Decode(stream, {}), EJBIG2Error);
}

// A generic region's arithmetic data may end early and leave the rest to the fill, but four bytes that
// claim 8,000 x 8,000 pixels are filler after a few thousand of them: the decode ends there, not 64 million
// decisions later. A small region carried by as few bytes still decodes.
TEST(JBIG2Decoder, AGenericRegionMadeOfFillEndsEarly) {
  const std::string fourBytes("\x4A\x8B\x21\x07", 4);
  const std::string atPixels("\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE", 8);
  const auto stream = [&](std::uint32_t side) {
    return PageInformation(side, side) + JBIG2Segment(1, 38, {}, JBIG2RegionInformation(side, side) + '\0' + atPixels + fourBytes);
  };
  EXPECT_THROW(DecodePage(stream(8000)), EJBIG2Error);
  const TBilevelPicture small = DecodePage(stream(100));
  EXPECT_EQ(small.Width, 100);
  EXPECT_EQ(small.Height, 100);
}

// A coder may leave off the 0xFF 0x7F pairs its data ends with, which the fill gives back: a region coded as
// its end marker alone is all fill, here 65,536 pixels of noise, and decodes as jbig2dec decodes it.
TEST(JBIG2Decoder, AGenericRegionOfFillAloneDecodes) {
  const std::string atPixels("\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE", 8);
  const std::string stream = PageInformation(256, 256) +
                             JBIG2Segment(1, 38, {}, JBIG2RegionInformation(256, 256) + '\0' + atPixels + "\xFF\xAC");
  const TBilevelPicture decoded = DecodePage(stream);
  EXPECT_EQ(decoded.Width, 256);
  const auto black = std::count(decoded.Pixels.begin(), decoded.Pixels.end(), 1);
  EXPECT_GT(black, 65536 / 4);
  EXPECT_LT(black, 65536 * 3 / 4);
  if (test::HasJbig2dec()) {
    EXPECT_EQ(decoded, test::Jbig2decEmbeddedPage(stream));
  }
}

// Generic regions of unknown data length: the row count after the end marker gives a height the region leaves
// unknown; data cut off before the marker (the end of the stream) decodes as far as it goes; a page of unknown
// height that does not say it is striped starts with the largest stripe. jbig2dec decodes each the same. On a
// striped page, the region grows the page to its row count (jbig2dec cuts it at the first stripe).
TEST(JBIG2Decoder, GenericRegionsOfUnknownLength) {
  constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
  std::vector<std::vector<std::uint8_t>> rows(24, std::vector<std::uint8_t>(40));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) rows[y][x] = static_cast<std::uint8_t>((x * x + 3 * y) % 7 < 3);
  }
  TBilevelPicture picture{40, 24, {}};
  for (const auto& row : rows) picture.Pixels.insert(picture.Pixels.end(), row.begin(), row.end());
  TBilevelPicture tall = picture;
  tall.Height = 0x7FFF;
  tall.Pixels.resize(std::size_t{40} * 0x7FFF, 0);
  const std::string coded = test::JBIG2Template3Data(rows);
  const std::string withoutMarker = coded.substr(0, coded.size() - 2);
  const auto region = [](std::uint32_t height, const std::string& data) {
    return JBIG2Segment(1, 38, {}, JBIG2RegionInformation(40, height) + data, kUnknown);
  };
  const std::string rowCount = JBIG2Number32(24);
  const std::string endOfPage = JBIG2Segment(2, 49, {}, "");
  const struct {
    const char* Name;
    std::string Stream;
    const TBilevelPicture& Expected;
    bool AsJbig2dec;
  } cases[] = {
      {"height from the row count", PageInformation(40, 24) + region(kUnknown, coded + rowCount) + endOfPage, picture,
       true},
      {"stated height and row count", PageInformation(40, 24) + region(30, coded + rowCount) + endOfPage, picture,
       true},
      {"unknown page height", test::JBIG2PageInformation(0, 40, kUnknown) + region(kUnknown, coded + rowCount) + endOfPage,
       tall, true},
      {"cut before the marker", PageInformation(40, 24) + region(24, withoutMarker), picture, true},
      {"cut, height unknown", PageInformation(40, 24) + region(kUnknown, withoutMarker), picture, true},
      {"striped page", test::JBIG2PageInformation(0, 40, kUnknown, 0x8010) + region(kUnknown, coded + rowCount) +
           JBIG2Segment(3, 50, {}, JBIG2Number32(23)) + endOfPage,
       picture, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodePage(c.Stream), c.Expected) << c.Name;
    if (c.AsJbig2dec && test::HasJbig2dec()) {
      EXPECT_EQ(test::Jbig2decEmbeddedPage(c.Stream), c.Expected) << c.Name;
    }
  }
  EXPECT_THROW(DecodePage(PageInformation(40, 24) + region(20, coded + rowCount)), EJBIG2Error);
  // A PDF image of 40 x 24 ends a page of unknown height there, and with it a region cut before its marker.
  const std::string cutOnUnknownPage =
      test::JBIG2PageInformation(0, 40, kUnknown, 0xFFFF) + region(kUnknown, withoutMarker);
  EXPECT_EQ(test::DecodeJBIG2Page(cutOnUnknownPage, {}, 40, 24), picture);
}

// The message of the error that decoding raises, empty when it raises none.
std::string DecodeError(const std::string& data) {
  try {
    DecodePage(data);
  } catch (const EJBIG2Error& error) {
    return error.what();
  }
  return {};
}

// Fuzzed streams whose generic region of millions of pixels rests on a few hundred bytes (kept in the fuzz
// corpus, which the regression run replays). Arithmetic data gives thousands of decisions per byte of fill
// once its contexts settle: having read more fill than valid data does, the region is refused after a
// million pixels decoded on fill alone, not a hundred million later. MMR data codes at least one bit a row: a region taller than eight rows a byte is
// refused before it is allocated.
TEST(JBIG2Decoder, RegionsLargerThanTheirDataCarryAreRefused) {
  const struct {
    const char* Name;
    const char* Error;
  } cases[] = {
      {"fill-62x131072", "fill alone"},         {"fill-45060x256", "fill alone"},
      {"fill-4063232x40", "fill alone"},        {"fill-10240x8195", "fill alone"},
      {"fill-typical-62x393256", "fill alone"}, {"fill-typical-655422x40", "fill alone"},
      {"mmr-128x2097151", "data can carry"},    {"mmr-40x4194336", "data can carry"},
      {"mmr-10240x8288", "data can carry"},     {"mmr-62x2427793", "data can carry"},
  };
  for (const auto& c : cases) {
    const std::string error = DecodeError(test::ReadFileBytes(std::string("fuzz/corpus/jbig2/") + c.Name));
    EXPECT_NE(error.find(c.Error), std::string::npos) << c.Name << ": " << error;
  }
  // Two bytes of MMR data, sixteen vertical-0 codes, carry sixteen white rows and no more.
  const auto mmr = [](std::uint32_t height) {
    return PageInformation(64, 32) + JBIG2Segment(1, 38, {}, JBIG2RegionInformation(64, height) + '\x01' + "\xFF\xFF");
  };
  const TBilevelPicture carried = DecodePage(mmr(16));
  EXPECT_EQ(carried.Width, 64);
  EXPECT_EQ(std::count(carried.Pixels.begin(), carried.Pixels.end(), 1), 0);
  EXPECT_NE(DecodeError(mmr(17)).find("data can carry"), std::string::npos);
}

TEST(JBIG2Decoder, EmptyPageOrNoPageIsFalse) {
  TPVXJBIG2Decoder decoder;
  EXPECT_FALSE(decoder.DecodeWithoutGlobals(""));
  EXPECT_FALSE(decoder.DecodeWithoutGlobals(PageInformation(0, 5)));
  // A page of another number only.
  std::string otherPage = PageInformation(8, 8);
  otherPage[6] = '\x02';
  EXPECT_FALSE(decoder.DecodeWithoutGlobals(otherPage));
}

TEST(JBIG2Decoder, ScanlinesOutsideThePageAreZero) {
  TPVXJBIG2Decoder decoder;
  // A 5 x 3 page whose default pixel is black.
  std::string page = PageInformation(5, 3);
  page[page.size() - 3] = '\x04';
  ASSERT_TRUE(decoder.DecodeWithoutGlobals(page));
  TJBIG2ByteArray row;
  EXPECT_TRUE(decoder.GetScanline(2, row));
  EXPECT_EQ(row, TJBIG2ByteArray(5, 1));
  for (const std::int32_t outside : {-1, 3}) {
    EXPECT_FALSE(decoder.GetScanline(outside, row));
    EXPECT_EQ(row, TJBIG2ByteArray(5, 0));
  }
}

TEST(JBIG2Bitmap, ComposeCombinesAndClips) {
  struct TCase {
    int Operator;
    std::vector<std::uint8_t> Expected;  // target 0011 combined with source 0101
  };
  const TCase cases[] = {{0, {0, 1, 1, 1}}, {1, {0, 0, 0, 1}}, {2, {0, 1, 1, 0}}, {3, {1, 0, 0, 1}},
                         {4, {0, 1, 0, 1}}, {5, {0, 0, 1, 1}}, {7, {0, 0, 1, 1}}};
  for (const TCase& c : cases) {
    TJBIG2BitmapFactory factory;
    TJBIG2Bitmap* target = factory.NewBitmap(4, 1);
    TJBIG2Bitmap* source = factory.NewBitmap(4, 1);
    for (int x = 0; x < 4; ++x) {
      target->SetPixel(x, 0, x >= 2);
      source->SetPixel(x, 0, x % 2);
    }
    target->Compose(*source, 0, 0, c.Operator);
    EXPECT_EQ(std::vector<std::uint8_t>(target->Row(0), target->Row(0) + 4), c.Expected) << c.Operator;
  }
  // A source at x = -3 loses its first three columns; parts beyond the target are dropped.
  TJBIG2BitmapFactory factory;
  TJBIG2Bitmap* target = factory.NewBitmap(4, 2);
  TJBIG2Bitmap* source = factory.NewBitmap(5, 3);
  source->SetPixel(3, 0, 1);
  source->SetPixel(4, 2, 1);
  target->Compose(*source, -3, 1, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(target->Row(1), target->Row(1) + 4), (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(target->Pixel(1, 0), 0);
  EXPECT_EQ(target->Extract(3, 1, 2, 3)->Pixel(0, 0), 0);
  EXPECT_EQ(target->Extract(-1, 1, 1, 2)->Pixel(1, 0), 1);
  // A rectangle wholly beside the bitmap reads all 0.
  const TJBIG2Bitmap* beside = target->Extract(9, 0, 2, 3);
  EXPECT_EQ(beside->Pixel(0, 0) + beside->Pixel(2, 1), 0);
}

// A region of no pixels decodes nothing, however many rows it claims: a fuzzed stream had one of 67 million
// rows. With typical prediction each row would take a decision, and 16 million of them take the decoder
// well past four bytes of data.
TEST(JBIG2Bitmap, ARegionWithoutPixelsDecodesNothing) {
  const std::string data("\x4A\x8B\x21\x07", 4);
  TStreamReader reader(data);
  TJBIG2Decoders decoders(reader);
  decoders.Arithmetic.ResetGenericContexts(0, nullptr);
  decoders.Arithmetic.InitDecoder();
  TJBIG2BitmapFactory factory;
  TJBIG2Bitmap* region = factory.NewBitmap(0, std::int64_t{1} << 24);
  const TATPixels at = {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}};
  region->DecodeGeneric(decoders, false, 0, 0, at, nullptr, true);
  EXPECT_EQ(decoders.Arithmetic.FillBytes(), 0);
}

TEST(JBIG2Flags, FieldsReadByNameWithSignedOffsets) {
  TTextRegionFlags flags;
  flags.Parse(0x7C00 | 0x0040 | 0x0003);
  EXPECT_EQ(flags.Value("SB_DS_OFFSET"), -1);
  EXPECT_EQ(flags.Value("transposed"), 1);
  EXPECT_EQ(flags.Value("SB_HUFF"), 1);
  EXPECT_EQ(flags.Value("NO_SUCH_FIELD"), 0);
  flags.Parse(0x4000);
  EXPECT_EQ(flags.Value("SB_DS_OFFSET"), -16);
  flags.Parse(0x3C00);
  EXPECT_EQ(flags.Value("SB_DS_OFFSET"), 15);
}

// Every line of every standard table decodes from its code; a few codes are checked against the standard.
TEST(JBIG2Huffman, StandardTablesDecodeEveryLine) {
  EXPECT_EQ(StandardHuffmanTable(1).Lines()[3].PrefixCode, 0b111u);
  EXPECT_EQ(StandardHuffmanTable(2).Lines().back().PrefixCode, 0b111111u);    // out of band
  EXPECT_EQ(StandardHuffmanTable(3).Lines().back().PrefixCode, 0b11111111u);  // lower range
  for (int number = 1; number <= 15; ++number) {
    const THuffmanTable& table = StandardHuffmanTable(number);
    for (const THuffmanLine& line : table.Lines()) {
      TBitWriter writer;
      writer.Put(line.PrefixCode, line.PrefixLength);
      std::int64_t expected = line.RangeLow;
      if (line.Kind == THuffmanLineKind::Lower) {
        writer.Put(5, 32);
        expected -= 5;
      } else if (line.Kind == THuffmanLineKind::Range && line.RangeLength > 0) {
        writer.Put(1, line.RangeLength);
        expected += 1;
      }
      const std::string bytes = writer.Bytes();
      TStreamReader reader(bytes);
      THuffmanDecoder decoder(reader);
      std::int64_t value = 0;
      EXPECT_EQ(decoder.DecodeValue(table, value), line.Kind != THuffmanLineKind::OutOfBand) << "B." << number;
      if (line.Kind != THuffmanLineKind::OutOfBand) {
        EXPECT_EQ(value, expected) << "B." << number;
      }
    }
  }
}

}  // namespace
}  // namespace pvx
