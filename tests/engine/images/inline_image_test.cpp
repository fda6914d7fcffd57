// Inline images: the dictionary's tokens and abbreviations, named colour spaces, where the data ends for each
// kind of filter, and the decoding of the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ascii_filters.h"
#include "engine/core/flate.h"
#include "engine/core/pdf_structure.h"
#include "engine/images/image_decoder.h"
#include "engine/images/inline_image.h"
#include "platform/gdi/bitmap.h"
#include "tests/engine/images/picture_files.h"

namespace pvx {
namespace {

// The bytes of a literal, zero bytes included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

struct TParsed {
  bool Found = false;
  TPDFInlineImage Image;
  std::int32_t Position = 0;
};

// Parses the inline image after the "BI" of text.
TParsed Parse(const std::string& text, TPDFDictionary* resources = nullptr) {
  TParsed parsed;
  parsed.Position = static_cast<std::int32_t>(text.find("BI")) + 3;
  parsed.Found = ParseInlineImage(text, parsed.Position, parsed.Image, nullptr, resources);
  return parsed;
}

std::vector<std::uint32_t> DecodedColors(const TPDFInlineImage& image) {
  TPDFImageDecoder decoder;
  decoder.KeepBitmaps = true;
  decoder.LoadInlineImage(image, nullptr);
  std::vector<std::uint32_t> colors;
  if (const TBitmap* bitmap = decoder.WorkBitmap())
    for (std::int32_t y = 0; y < bitmap->Height(); ++y)
      for (std::int32_t x = 0; x < bitmap->Width(); ++x) colors.push_back(bitmap->PixelColor(x, y));
  return colors;
}

// A zlib stream of stored blocks: the bytes stand in it as they are.
std::string StoredZlib(const std::string& bytes) {
  std::string out("\x78\x01\x01", 3);
  out += static_cast<char>(bytes.size() & 0xFF);
  out += static_cast<char>(bytes.size() >> 8);
  out += static_cast<char>(~bytes.size() & 0xFF);
  out += static_cast<char>((~bytes.size() >> 8) & 0xFF);
  out += bytes;
  std::uint32_t a = 1, b = 0;
  for (unsigned char byte : bytes) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t adler = (b << 16) | a;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
  return out;
}

TEST(InlineImageTest, TokensAndAbbreviations) {
  TPDFInlineParserState state{"/W/10 <</K -1>> (a(b)\\)c) [/G]'x", 0, nullptr, nullptr, nullptr};
  std::vector<std::string> tokens;
  for (std::string token = NextInlineToken(state); !token.empty(); token = NextInlineToken(state))
    tokens.push_back(token);
  EXPECT_EQ(tokens, (std::vector<std::string>{"/W", "/10", "<</K -1>>", "(a(b)\\)c)", "[", "/G", "]", "'", "x"}));
  // A comment ends the token before it and holds none.
  TPDFInlineParserState commented{"/W 10% /H (\n/H 2 %x\r/BPC 8", 0, nullptr, nullptr, nullptr};
  tokens.clear();
  for (std::string token = NextInlineToken(commented); !token.empty(); token = NextInlineToken(commented))
    tokens.push_back(token);
  EXPECT_EQ(tokens, (std::vector<std::string>{"/W", "10", "/H", "2", "/BPC", "8"}));
  EXPECT_EQ(ExpandInlineAbbreviation("/CCF"), "/CCITTFaxDecode");
  EXPECT_EQ(ExpandInlineAbbreviation("/I"), "/Indexed");
  EXPECT_EQ(ExpandInlineAbbreviation("/Gray"), "/Gray");
}

TEST(InlineImageTest, DataEndsAtItsEI) {
  // Two samples, the blank before EI stays part of the data.
  const std::string simple = "q BI /W 2 /H 1 /CS /G /BPC 8 ID \x10\x20 EI Q";
  TParsed parsed = Parse(simple);
  ASSERT_TRUE(parsed.Found);
  EXPECT_EQ(parsed.Image.Data, "\x10\x20 ");
  EXPECT_EQ(parsed.Image.ColorSpace, "/DeviceGray");
  EXPECT_EQ(parsed.Position, static_cast<std::int32_t>(simple.find(" EI") + 4));  // just after "EI"
  EXPECT_EQ(DecodedColors(parsed.Image), (std::vector<std::uint32_t>{0x101010, 0x202020}));

  // Raw samples that hold " EI " themselves: the search starts after the whole image.
  parsed = Parse(Bytes("BI /W 6 /H 1 /CS /G /BPC 8 ID \x01 EI \x02\nEI"));
  ASSERT_TRUE(parsed.Found);
  EXPECT_EQ(parsed.Image.Data, "\x01 EI \x02\n");

  // Compressed data holding "\nEI\n": the candidate that does not inflate to the image is passed over.
  const std::string samples("ab\nEI\ncdefghijklm", 16);
  parsed = Parse("BI /W 16 /H 1 /CS /G /BPC 8 /F /Fl ID " + StoredZlib(samples) + "\nEI");
  ASSERT_TRUE(parsed.Found);
  EXPECT_EQ(parsed.Image.Filter, "/FlateDecode");
  EXPECT_EQ(FlateDecompressText(parsed.Image.Data), samples);

  // "EI" within a word is no operator.
  parsed = Parse("BI /W 1 /H 1 /CS /G /BPC 8 /F /AHx ID 4F> EIx\nEI");
  ASSERT_TRUE(parsed.Found);
  EXPECT_EQ(parsed.Image.Data, "4F> EIx\n");

  // ASCII85 data of more than a hundred characters, its end marker wherever it falls.
  std::string bytes;
  for (int i = 0; i < 79; ++i) bytes += static_cast<char>(i * 13);
  const std::string text = ASCII85EncodeText(bytes);
  ASSERT_GT(text.find("~>"), 98u);
  parsed = Parse("BI /W 79 /H 1 /CS /G /BPC 8 /F [/A85] ID " + text + " EI");
  ASSERT_TRUE(parsed.Found);
  EXPECT_EQ(parsed.Image.Filter, "[ /ASCII85Decode ]");
  EXPECT_EQ(ASCII85DecodeText(parsed.Image.Data), bytes);

  for (const char* broken : {"BI /W 1 /H 1 /CS /G /BPC 8 \x01 EI", "BI /W 1 /H 1 /CS /G /BPC 8 ID \x01"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(Parse(broken).Found);
  }
}

TEST(InlineImageTest, HostileSizesAndCompressedDataEndCheaply) {
  // A small bomb followed by many false "EI"s: each candidate used to be inflated from the start again.
  const std::string bomb = FlateCompressText(std::string(std::size_t{64} << 20, '\0'));
  std::string falseEnds;
  for (int i = 0; i < 200; ++i) falseEnds += " EI x";
  TParsed parsed = Parse("BI /W 8192 /H 8192 /CS /RGB /BPC 8 /F /Fl ID " + bomb + falseEnds + " EI Q");
  ASSERT_TRUE(parsed.Found);
  EXPECT_EQ(parsed.Image.Data, bomb + falseEnds + " ");

  // Sizes whose product leaves 64 bits: the data is found by its "EI" alone.
  for (const char* text : {"BI /W 2147483647 /H 2147483647 /CS /RGB /BPC 8 ID \x01 EI",
                           "BI /W 2147483647 /H 2 /CS /G /BPC 2147483647 ID \x01 EI"}) {
    SCOPED_TRACE(text);
    parsed = Parse(text);
    ASSERT_TRUE(parsed.Found);
    EXPECT_EQ(parsed.Image.Data, "\x01 ");
  }
}

TEST(InlineImageTest, AJPEGEndsAfterItsLastMarker) {
  PVX_REQUIRE_TOOLS("cjpeg");
  test::TTempDir folder;
  test::WriteFileBytes(folder.File("in.ppm"), test::PPMBytes(test::NoiseBitmap(64, 64, 0)));
  // Restart markers after every block row, and "EI" right after the image.
  ASSERT_TRUE(test::Succeeds("cjpeg -restart 1B -outfile " + test::ShellQuote(folder.File("out.jpg")) + " " +
                             test::ShellQuote(folder.File("in.ppm"))));
  const std::string data = test::ReadFileBytes(folder.File("out.jpg"));
  ASSERT_NE(data.find("\xFF\xD0"), std::string::npos);
  TParsed parsed = Parse("BI /W 64 /H 64 /CS /RGB /BPC 8 /F /DCT ID " + data + "EI Q");
  ASSERT_TRUE(parsed.Found);
  EXPECT_EQ(parsed.Image.Data, data);
  EXPECT_EQ(DecodedColors(parsed.Image).size(), 4096u);
}

TEST(InlineImageTest, NamedSpacesAndMasks) {
  TPDFStructure structure;
  auto* resources = pdf_cast<TPDFDictionary>(structure.ParseObject(
      "<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <FF0000 0000FF>] /CS1 [/Lab << /WhitePoint [0.9505 1 1.089] >>] "
      "/CS2 /DeviceGray >> >>"));
  // An Indexed space named in the resources: a two-colour table.
  TParsed parsed = Parse(Bytes("BI /W 2 /H 1 /CS /CS0 /BPC 8 ID \x00\x01 EI"), resources);
  ASSERT_TRUE(parsed.Found);
  EXPECT_EQ(parsed.Image.ColorSpace, "/Indexed");
  EXPECT_EQ(DecodedColors(parsed.Image), (std::vector<std::uint32_t>{0x0000FF, 0xFF0000}));
  // A Lab space counts three components in the data, so the " EI " inside the samples is passed over.
  parsed = Parse(Bytes("BI /W 2 /H 1 /CS /CS1 /BPC 8 ID \x10 EI \x20\nEI"), resources);
  ASSERT_TRUE(parsed.Found);
  EXPECT_EQ(parsed.Image.Data, "\x10 EI \x20\n");
  parsed = Parse(Bytes("BI /W 1 /H 1 /CS /CS2 /BPC 8 ID \x80 EI"), resources);
  EXPECT_EQ(DecodedColors(parsed.Image), std::vector<std::uint32_t>{0x808080});
  // An expanded Indexed array in place.
  parsed = Parse(Bytes("BI /W 2 /H 1 /CS [/I /RGB 1 <00FF00 FFFFFF>] /BPC 8 ID \x01\x00 EI"));
  EXPECT_EQ(parsed.Image.ColorSpace, "[ /Indexed /DeviceRGB 1 <00FF00 FFFFFF> ]");
  EXPECT_EQ(DecodedColors(parsed.Image), (std::vector<std::uint32_t>{0xFFFFFF, 0x00FF00}));
  // Without resources a name stands for nothing.
  EXPECT_EQ(Parse(Bytes("BI /W 1 /H 1 /CS /CS0 /BPC 8 ID \x00 EI")).Image.ColorSpace, "");

  // An image mask without BitsPerComponent is a one-bit stencil; Decode [1.0 0.0] reads as [1 0].
  for (const char* decode : {"", "/D [1.0 0.0] "}) {
    SCOPED_TRACE(decode);
    parsed = Parse(Bytes("BI /W 8 /H 1 /IM true ") + decode + "ID \x0F EI");
    ASSERT_TRUE(parsed.Found);
    TPDFImageDecoder decoder;
    decoder.KeepBitmaps = true;
    decoder.LoadInlineImage(parsed.Image, nullptr);
    EXPECT_EQ(decoder.BitsPerComponent(), 1);
    EXPECT_EQ(decoder.MaskKind(), kImageMaskStencil);
    ASSERT_NE(decoder.WorkBitmap(), nullptr);
    // Painted samples (0, or 1 under [1 0]) are black in the stencil picture.
    EXPECT_EQ(decoder.WorkBitmap()->PixelColor(0, 0), *decode ? 0xFFFFFFu : 0u);
    EXPECT_EQ(decoder.WorkBitmap()->PixelColor(7, 0), *decode ? 0u : 0xFFFFFFu);
  }
}

}  // namespace
}  // namespace pvx
