#include "engine/images/ccitt_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/images/ccitt_codes.h"
#include "engine/images/ccitt_encoder.h"
#include "engine/images/sample_decimation.h"
#include "tests/engine/images/bit_writer.h"
#include "tests/support/ghostscript_filter.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::TBitWriter;

// Packed rows of (columns + 7) / 8 bytes; what a set bit means is up to the test.
struct TPackedImage {
  std::int32_t Columns = 0;
  std::int32_t Rows = 0;
  std::string Bytes;

  std::int32_t Stride() const { return (Columns + 7) / 8; }
  bool Bit(std::int32_t x, std::int32_t y) const {
    return ((static_cast<std::uint8_t>(Bytes[y * Stride() + x / 8]) >> (7 - x % 8)) & 1) != 0;
  }
  void Set(std::int32_t x, std::int32_t y) { Bytes[y * Stride() + x / 8] |= static_cast<char>(0x80 >> (x % 8)); }
};

enum class TPattern { Random, LongRuns, Checkerboard, White, Black };

TPackedImage MakeImage(std::int32_t columns, std::int32_t rows, TPattern pattern, unsigned seed) {
  TPackedImage image{columns, rows, std::string(static_cast<std::size_t>((columns + 7) / 8) * rows, '\0')};
  std::mt19937 random(seed);
  for (std::int32_t y = 0; y < rows; ++y) {
    bool colour = random() % 2 == 0;
    std::int32_t runLeft = 0;
    for (std::int32_t x = 0; x < columns; ++x) {
      bool set = false;
      switch (pattern) {
        case TPattern::Random:
          set = random() % 2 == 0;
          break;
        case TPattern::Checkerboard:
          set = (x + y) % 2 == 0;
          break;
        case TPattern::White:
          set = false;
          break;
        case TPattern::Black:
          set = true;
          break;
        case TPattern::LongRuns:
          // Runs of every kind of length: terminating, make-up and beyond the largest make-up code.
          if (runLeft == 0) {
            constexpr std::int32_t kLengths[] = {1, 2, 3, 63, 64, 65, 700, 1728, 1800, 2560, 2700, 5200};
            runLeft = kLengths[random() % std::size(kLengths)];
            colour = !colour;
          }
          --runLeft;
          set = colour;
          break;
      }
      if (set) image.Set(x, y);
    }
  }
  return image;
}

struct TFaxCase {
  std::int32_t K;
  std::int32_t Columns;
  std::int32_t Rows;
  bool ByteAlign;
  bool BlackIs1;
  bool EndOfLine;
  bool EndOfBlock;
  TPattern Pattern;
};

// Decodes like the image decoder: the K value picks the coding.
std::optional<TPackedImage> Decode(const std::string& data, std::int32_t k, std::int32_t columns, std::int32_t rows,
                                   bool byteAlign) {
  TPVXCCITTDecoder decoder(columns, rows, byteAlign);
  TCCITTByteArray output;
  if (k < 0) {
    if (!decoder.DecodeGroup4(output, data)) return std::nullopt;
  } else if (k == 0) {
    decoder.DecodeModifiedHuffman(output, data);
  } else {
    decoder.DecodeGroup3TwoD(output, data);
  }
  return TPackedImage{columns, rows, std::string(output.begin(), output.end())};
}

void ExpectSamePixels(const TPackedImage& decoded, const TPackedImage& expected, bool invert, const std::string& what) {
  ASSERT_EQ(decoded.Bytes.size(), expected.Bytes.size()) << what;
  for (std::int32_t y = 0; y < expected.Rows; ++y) {
    for (std::int32_t x = 0; x < expected.Columns; ++x) {
      if (decoded.Bit(x, y) != (expected.Bit(x, y) != invert)) {
        FAIL() << what << ": first difference at row " << y << " column " << x;
      }
    }
  }
}

class GhostscriptFax : public ::testing::TestWithParam<TFaxCase> {};

// Ghostscript's CCITTFaxEncode, an independent producer, encodes samples in which 0 is black unless BlackIs1;
// the decoder sets the bits of black pixels.
TEST_P(GhostscriptFax, DecodesWhatGhostscriptEncodes) {
  const TFaxCase& c = GetParam();
  const TPackedImage samples = MakeImage(c.Columns, c.Rows, c.Pattern, static_cast<unsigned>(c.Columns * 31 + c.Rows));
  const auto flag = [](bool value) { return value ? "true" : "false"; };
  const std::string setup = "<< /K " + std::to_string(c.K) + " /Columns " + std::to_string(c.Columns) + " /Rows " +
                            std::to_string(c.Rows) + " /EncodedByteAlign " + flag(c.ByteAlign) + " /BlackIs1 " +
                            flag(c.BlackIs1) + " /EndOfLine " + flag(c.EndOfLine) + " /EndOfBlock " +
                            flag(c.EndOfBlock) + " >> /CCITTFaxEncode filter";
  const std::optional<std::string> encoded = test::GhostscriptEncode(samples.Bytes, setup);
  if (!encoded) GTEST_SKIP() << "Ghostscript is not installed";
  const std::optional<TPackedImage> decoded = Decode(*encoded, c.K, c.Columns, c.Rows, c.ByteAlign);
  ASSERT_TRUE(decoded.has_value()) << setup;
  ExpectSamePixels(*decoded, samples, !c.BlackIs1, setup);
}

// Group 3 two-dimensional data carries its 1D/2D tag after each end-of-line code, so it is made with them.
INSTANTIATE_TEST_SUITE_P(Cases, GhostscriptFax,
                         ::testing::Values(TFaxCase{-1, 1728, 40, false, false, false, true, TPattern::Random},
                                           TFaxCase{-1, 1, 9, false, true, false, false, TPattern::Random},
                                           TFaxCase{-1, 7, 13, true, false, false, true, TPattern::Checkerboard},
                                           TFaxCase{-1, 5000, 6, false, false, false, true, TPattern::LongRuns},
                                           TFaxCase{-1, 300, 20, true, true, true, true, TPattern::LongRuns},
                                           TFaxCase{-1, 64, 8, false, false, true, false, TPattern::White},
                                           TFaxCase{-1, 65, 8, true, false, false, true, TPattern::Black},
                                           TFaxCase{0, 1728, 30, false, false, false, true, TPattern::Random},
                                           TFaxCase{0, 5000, 6, false, true, true, true, TPattern::LongRuns},
                                           TFaxCase{0, 9, 17, true, false, false, false, TPattern::Checkerboard},
                                           TFaxCase{0, 200, 12, true, false, true, true, TPattern::Random},
                                           TFaxCase{0, 33, 5, false, true, true, false, TPattern::White},
                                           TFaxCase{2, 1728, 30, false, false, true, true, TPattern::Random},
                                           TFaxCase{4, 5000, 9, true, false, true, true, TPattern::LongRuns},
                                           TFaxCase{1, 31, 11, false, true, true, false, TPattern::Checkerboard},
                                           TFaxCase{3, 100, 20, true, true, true, true, TPattern::Black},
                                           TFaxCase{8, 257, 25, false, false, true, true, TPattern::LongRuns}));

// Each colour's codes, with the extended make-up codes and the end-of-line code, and the mode codes, are
// prefix codes of the stated lengths: a typo in the shared tables shows here.
TEST(CCITTCodes, TablesArePrefixCodes) {
  const auto prefixFree = [](const std::vector<std::pair<std::uint32_t, int>>& codes) {
    for (std::size_t i = 0; i < codes.size(); ++i) {
      EXPECT_LT(codes[i].first, 1u << codes[i].second);
      for (std::size_t j = 0; j < codes.size(); ++j) {
        if (i == j || codes[i].second > codes[j].second) continue;
        EXPECT_NE(codes[j].first >> (codes[j].second - codes[i].second), codes[i].first)
            << "code " << i << " is a prefix of code " << j;
      }
    }
  };
  for (const bool black : {false, true}) {
    std::vector<std::pair<std::uint32_t, int>> codes;
    for (const TCCITTCode& code : CCITTRunCodes(black)) codes.emplace_back(code.Code, code.Length);
    for (const TCCITTCode& code : kCCITTExtendedMakeUpCodes) codes.emplace_back(code.Code, code.Length);
    codes.emplace_back(kCCITTEndOfLine.Code, kCCITTEndOfLine.Length);
    EXPECT_EQ(codes.size(), 64u + 27u + 13u + 1u);
    prefixFree(codes);
  }
  std::vector<std::pair<std::uint32_t, int>> modes;
  for (const TCCITTModeCode& mode : kCCITTModeCodes) modes.emplace_back(mode.Code, mode.Length);
  prefixFree(modes);
}

constexpr const char* kEndOfLine = "000000000001";

TEST(CCITTDecoder, Group4UncompressedMode) {
  // Uncompressed mode: "1" a black pixel, "01" white and black, "000001" five white, then the exit with no
  // white pixels and a white next run; the row ends at the width.
  const std::string data =
      TBitWriter().Put("0000001111").Put("1").Put("01").Put("000001").Put("0000001").Put("0").Bytes();
  const std::optional<TPackedImage> decoded = Decode(data, -1, 8, 1, false);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(static_cast<std::uint8_t>(decoded->Bytes[0]), 0xA0);
  // The next row codes against the uncompressed row's changing elements: V0 V0 V0 V0 repeats it.
  const std::string twoRows =
      TBitWriter().Put("0000001111").Put("1").Put("01").Put("000001").Put("0000001").Put("0").Put("1111").Bytes();
  const std::optional<TPackedImage> repeated = Decode(twoRows, -1, 8, 2, false);
  ASSERT_TRUE(repeated.has_value());
  EXPECT_EQ(repeated->Bytes, std::string("\xA0\xA0", 2));
}

TEST(CCITTDecoder, Group4BadExtensionClearsTheOutput) {
  // A first row of V0 codes against white (all white), then a black row by horizontal mode, then an
  // extension that is not uncompressed mode.
  const std::string data =
      TBitWriter().Put("1").Put("001").Put("00110101").Put("0000101").Put("0000001").Put("000").Bytes();
  TPVXCCITTDecoder decoder(11, 3, false);
  TCCITTByteArray output;
  EXPECT_FALSE(decoder.DecodeGroup4(output, data));
  EXPECT_EQ(output, TCCITTByteArray(6, 0));
}

TEST(CCITTDecoder, Group4EndOfBlockLeavesTheRestWhite) {
  // One row that is black from 2 to 9 (horizontal mode: white 2, black 8; then V0 to the end), then EOFB.
  const std::string data =
      TBitWriter().Put("001").Put("0111").Put("000101").Put("1").Put(kEndOfLine).Put(kEndOfLine).Bytes();
  const std::optional<TPackedImage> decoded = Decode(data, -1, 16, 4, false);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->Bytes, std::string("\x3F\xC0\x00\x00\x00\x00\x00\x00", 8));
}

TEST(CCITTDecoder, RunsBeyondTheWidthAreCropped) {
  // Width 4 with a black run of 10 in horizontal mode (Group 4) and in a one-dimensional row.
  const std::string group4 = TBitWriter().Put("001").Put("00110101").Put("0000100").Bytes();
  const std::optional<TPackedImage> decoded = Decode(group4, -1, 4, 1, false);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->Bytes, std::string("\xF0", 1));
  const std::string oneD = TBitWriter().Put("00110101").Put("0000100").Put("00110101").Put("0000100").Bytes();
  const std::optional<TPackedImage> rows = Decode(oneD, 0, 4, 2, false);
  EXPECT_EQ(rows->Bytes, std::string("\xF0\xF0", 2));
}

TEST(CCITTDecoder, Group3TwoDimensionalErrors) {
  TPVXCCITTDecoder decoder(8, 2, false);
  TCCITTByteArray output;
  const auto message = [&](const std::string& data) {
    try {
      decoder.DecodeGroup3TwoD(output, data);
    } catch (const ECCITTError& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  EXPECT_EQ(message(TBitWriter().Put(kEndOfLine).Put("0").Put("1").Bytes()), "First scanline must be 1D encoded.");
  EXPECT_EQ(message(TBitWriter().Put("10011").Bytes()), "EOL not found");
  // Junk bits before an end-of-line code are passed over; a second row missing its code stops decoding with
  // the first row kept.
  EXPECT_EQ(message(TBitWriter().Put("1101").Put(kEndOfLine).Put("1").Put("0111").Put("0011").Put("0111").Bytes()),
            "EOL not found");
  EXPECT_EQ(output, TCCITTByteArray({0x3E, 0x00}));
  EXPECT_EQ(message(TBitWriter().Put(kEndOfLine).Put("1").Put("10011").Put(kEndOfLine).Put("0").Put("0000001").Bytes()),
            "Invalid code encountered while decoding 2D group 3 compressed data.");
}

TEST(CCITTDecoder, ModifiedHuffmanKeepsRowsBeforeDamage) {
  // A row white 2 black 6, then a code that is no white code.
  const std::string data = TBitWriter().Put("0111").Put("0010").Put("000000001").Bytes();
  const std::optional<TPackedImage> decoded = Decode(data, 0, 8, 3, false);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->Bytes, std::string("\x3F\x00\x00", 3));
}

TEST(CCITTDecoder, SizesOutsideTheBudgetDecodeNothing) {
  const std::string data(64, '\x55');
  for (const auto& [columns, rows] :
       {std::pair{0, 10}, std::pair{-5, 10}, std::pair{1 << 20, 1 << 10}, std::pair{10, -1}, std::pair{1 << 29, 1}}) {
    TPVXCCITTDecoder decoder(columns, rows, false);
    TCCITTByteArray output(3, 7);
    EXPECT_FALSE(decoder.DecodeGroup4(output, data));
    EXPECT_TRUE(output.empty());
    decoder.DecodeModifiedHuffman(output, data);
    EXPECT_TRUE(output.empty());
    EXPECT_THROW(decoder.DecodeGroup3TwoD(output, data), ECCITTError);
  }
}

// Truncated and garbled data: every call returns or raises the fax decoding error, and never writes outside
// the output (the sanitizers watch).
TEST(CCITTDecoder, DamagedDataFailsCleanly) {
  std::mt19937 random(77);
  const TPackedImage samples = MakeImage(300, 24, TPattern::LongRuns, 5);
  for (const std::int32_t k : {-1, 0, 2}) {
    const std::optional<std::string> encoded =
        test::GhostscriptEncode(samples.Bytes, "<< /K " + std::to_string(k) +
                                                   " /Columns 300 /Rows 24 /EndOfLine true >> /CCITTFaxEncode filter");
    std::vector<std::string> variants;
    for (int i = 0; i < 40; ++i) {
      std::string junk(1 + random() % 200, '\0');
      for (char& byte : junk) byte = static_cast<char>(random() % 4 == 0 ? 0 : random());
      variants.push_back(junk);
    }
    if (encoded) {
      for (std::size_t length = 0; length < encoded->size(); length += 7)
        variants.push_back(encoded->substr(0, length));
      for (int i = 0; i < 40; ++i) {
        std::string damaged = *encoded;
        damaged[random() % damaged.size()] ^= static_cast<char>(1 << (random() % 8));
        variants.push_back(damaged);
      }
    }
    for (const std::string& data : variants) {
      for (const std::int32_t columns : {300, 17, 4000}) {
        try {
          const std::optional<TPackedImage> decoded = Decode(data, k, columns, 24, random() % 2 == 0);
          if (decoded) {
            EXPECT_EQ(decoded->Bytes.size(), static_cast<std::size_t>((columns + 7) / 8 * 24));
          }
        } catch (const ECCITTError&) {
        }
      }
    }
  }
}

// The CCITT image of a PDF made by ImageMagick decodes to what pdfimages extracts from it.
TEST(CCITTDecoder, DecodesTheImageOfAPdfLikePdfimages) {
  if (test::RunCommand("command -v qpdf >/dev/null && command -v pdfimages >/dev/null").Status != 0) {
    GTEST_SKIP() << "qpdf or pdfimages is not installed";
  }
  const std::string pdf = test::TestDataPath("pdf/img-ccitt.pdf");
  test::TTempDir folder;
  const auto raw = test::RunCommand("qpdf --show-object=8 --raw-stream-data " + test::ShellQuote(pdf));
  ASSERT_EQ(raw.Status, 0);
  ASSERT_EQ(
      test::RunCommand("pdfimages " + test::ShellQuote(pdf) + " " + test::ShellQuote(folder.File("image"))).Status, 0);
  const std::string pbm = test::ReadFileBytes(folder.File("image-000.pbm"));
  const std::string header = "P4\n400 300\n";
  ASSERT_EQ(pbm.substr(0, header.size()), header);
  // /K -1 /Columns 400 /Rows 300 /BlackIs1 false, DeviceGray: the PBM's black pixels are the coded black ones.
  const std::optional<TPackedImage> decoded = Decode(raw.Output, -1, 400, 300, false);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->Bytes, pbm.substr(header.size()));
}

// A bilevel, min-is-white, uncompressed TIFF of one strip, for libtiff to recompress.
std::string UncompressedTIFF(const TPackedImage& image) {
  std::string tiff("II*\0", 4);
  const auto put16 = [&](std::uint32_t value) {
    tiff += static_cast<char>(value), tiff += static_cast<char>(value >> 8);
  };
  const auto put32 = [&](std::uint32_t value) { put16(value & 0xFFFF), put16(value >> 16); };
  put32(8);
  const std::uint32_t entries[][2] = {{256, static_cast<std::uint32_t>(image.Columns)},
                                      {257, static_cast<std::uint32_t>(image.Rows)},
                                      {258, 1},
                                      {259, 1},
                                      {262, 0},
                                      {273, 8 + 2 + 9 * 12 + 4},
                                      {277, 1},
                                      {278, static_cast<std::uint32_t>(image.Rows)},
                                      {279, static_cast<std::uint32_t>(image.Bytes.size())}};
  put16(9);
  for (const auto& entry : entries) {
    put16(entry[0]);
    put16(4);
    put32(1);
    put32(entry[1]);
  }
  put32(0);
  return tiff + image.Bytes;
}

struct TTIFFStrip {
  std::uint32_t Compression = 0;
  std::uint32_t T4Options = 0;
  std::string Data;
};

// The first strip of a little-endian TIFF and the tags that say how it is coded.
TTIFFStrip ReadTIFFStrip(const std::string& tiff) {
  const auto get = [&](std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(tiff.at(at + i));
    return value;
  };
  TTIFFStrip strip;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  const std::uint32_t directory = get(4, 4);
  for (std::uint32_t i = 0; i < get(directory, 2); ++i) {
    const std::size_t entry = directory + 2 + 12 * i;
    const std::uint32_t type = get(entry + 2, 2);
    const std::uint32_t count = get(entry + 4, 4);
    std::uint32_t value = get(entry + 8, type == 3 ? 2 : 4);
    if (count > 1) value = get(value, type == 3 ? 2 : 4);  // the first of several strips
    switch (get(entry, 2)) {
      case 259:
        strip.Compression = value;
        break;
      case 273:
        offset = value;
        break;
      case 279:
        length = value;
        break;
      case 292:
        strip.T4Options = value;
        break;
    }
  }
  strip.Data = tiff.substr(offset, length);
  return strip;
}

// Strips made by libtiff's tiffcp, with end-of-line codes, two-dimensional rows and fill bits, decode to the
// image it compressed.
TEST(CCITTDecoder, DecodesStripsMadeByLibtiff) {
  if (test::RunCommand("command -v tiffcp >/dev/null 2>&1").Status != 0) GTEST_SKIP() << "tiffcp is not installed";
  const TPackedImage image = MakeImage(1728, 60, TPattern::LongRuns, 9);
  const TPackedImage noisy = MakeImage(517, 33, TPattern::Random, 10);
  for (const TPackedImage* source : {&image, &noisy}) {
    test::TTempDir folder;
    test::WriteFileBytes(folder.File("in.tif"), UncompressedTIFF(*source));
    for (const char* scheme : {"g3", "g3:fill", "g3:2d", "g3:2d:fill", "g4"}) {
      const std::string out = folder.File(std::string(scheme).replace(2, 0, "_") + ".tif");
      ASSERT_EQ(test::RunCommand("tiffcp -c " + std::string(scheme) + " -r " + std::to_string(source->Rows) + " " +
                                 test::ShellQuote(folder.File("in.tif")) + " " + test::ShellQuote(out))
                    .Status,
                0)
          << scheme;
      const TTIFFStrip strip = ReadTIFFStrip(test::ReadFileBytes(out));
      const std::int32_t k = strip.Compression == 4 ? -1 : (strip.T4Options & 1) != 0 ? 2 : 0;
      const std::optional<TPackedImage> decoded = Decode(strip.Data, k, source->Columns, source->Rows, false);
      ASSERT_TRUE(decoded.has_value()) << scheme;
      ExpectSamePixels(*decoded, *source, false, scheme);
    }
  }
}

// A fax taller than anything shows it keeps only the rows that thinning would pick from the whole decode,
// in every coding, while still decoding each row against the one above; one cut by the page's edge decodes
// only the rows above it.
TEST(CCITTDecoder, KeepsOnlyTheRowsThinningPicks) {
  const TPackedImage image = MakeImage(203, 97, TPattern::LongRuns, 11);
  const std::string group4 = EncodeCCITTGroup4(
      std::span(reinterpret_cast<const std::uint8_t*>(image.Bytes.data()), image.Bytes.size()), image.Columns,
      image.Rows, image.Stride());
  std::optional<std::string> group3 = test::GhostscriptEncode(
      image.Bytes, "<< /K 2 /Columns 203 /Rows 97 /EndOfLine true /BlackIs1 true >> /CCITTFaxEncode filter");
  std::optional<std::string> huffman = test::GhostscriptEncode(
      image.Bytes, "<< /K 0 /Columns 203 /Rows 97 /BlackIs1 true >> /CCITTFaxEncode filter");
  for (const auto& [k, data] : {std::pair{-1, std::optional<std::string>(group4)}, std::pair{2, group3},
                                std::pair{0, huffman}}) {
    if (!data) continue;  // Ghostscript is not installed
    // Rows the page shows: the first 40 of 97, the others left 0.
    TPVXCCITTDecoder cut(image.Columns, image.Rows, false);
    cut.DecodeRowsUpTo(40);
    TCCITTByteArray shown;
    if (k < 0) ASSERT_TRUE(cut.DecodeGroup4(shown, *data));
    else if (k == 0) cut.DecodeModifiedHuffman(shown, *data);
    else cut.DecodeGroup3TwoD(shown, *data);
    const auto split = static_cast<std::size_t>(40 * image.Stride());
    EXPECT_EQ(std::string(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(split)), image.Bytes.substr(0, split))
        << "K " << k;
    EXPECT_EQ(std::count(shown.begin() + static_cast<std::ptrdiff_t>(split), shown.end(), 0),
              static_cast<std::ptrdiff_t>(shown.size() - split))
        << "K " << k;
    for (const std::int32_t kept : {1, 10, 48, 96, 97}) {
      SCOPED_TRACE("K " + std::to_string(k) + ", " + std::to_string(kept) + " rows kept");
      TPVXCCITTDecoder decoder(image.Columns, image.Rows, false);
      decoder.KeepRows(kept);
      TCCITTByteArray output;
      if (k < 0) {
        ASSERT_TRUE(decoder.DecodeGroup4(output, *data));
      } else if (k == 0) {
        decoder.DecodeModifiedHuffman(output, *data);
      } else {
        decoder.DecodeGroup3TwoD(output, *data);
      }
      const TPackedImage expected{image.Columns, kept,
                                  DecimateSamples(image.Bytes, image.Columns, image.Rows, 1, image.Columns, kept)};
      ExpectSamePixels(TPackedImage{image.Columns, kept, std::string(output.begin(), output.end())}, expected, false,
                       "kept rows");
    }
  }
}

}  // namespace
}  // namespace pvx
