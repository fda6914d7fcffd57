// Pages that once rendered wrong (content clipped away, glyphs missing or mis-sized, image colours off),
// each built small and compared with pdftoppm's rendering: at most 1 % of the pixels may differ strongly.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <vector>

#include "engine/core/pdf_document.h"
#include "engine/core/text_strings.h"
#include "engine/images/ccitt_encoder.h"
#include "engine/images/jpeg_image.h"
#include "engine/images/png_writer.h"
#include "engine/render/page_render.h"
#include "platform/os/stream.h"
#include "tests/engine/fonts/truetype_test_support.h"
#include "tests/engine/fonts/type1_cff_test_support.h"
#include "tests/engine/images/jbig2_encoder_test_support.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/engine/render/pdftoppm_share.h"

namespace pvx {
namespace {

constexpr double kMaxDifferent = 0.01;

// The share of strongly different pixels of page 1 of the file, rendered at 72 DPI.
double BuiltPageShare(const std::string& pdf, bool byMutool) {
  test::TTempDir folder;
  const std::string path = folder.File("page.pdf");
  test::WriteFileBytes(path, pdf);
  return test::DifferentShare(path, 1, 72, u"", "", byMutool);
}

struct TFaultCase {
  const char* Name;
  // Builds the file; empty when a tool it needs is missing.
  std::function<std::string()> Pdf;
  // pdftoppm draws the page wrong itself (it ignores a JPEG 2000 image's own opacity, and decodes typical
  // prediction of JBIG2 template 3 with another context than jbig2dec does): mutool is the oracle.
  bool ByMutool = false;
};

std::ostream& operator<<(std::ostream& out, const TFaultCase& c) { return out << c.Name; }

class RenderFaultsTest : public testing::TestWithParam<TFaultCase> {};

TEST_P(RenderFaultsTest, MatchesPdftoppm) {
  if (!test::HaveRenderOracles() || !test::HaveTool("mutool")) GTEST_SKIP() << "an oracle is not installed";
  const std::string pdf = GetParam().Pdf();
  if (pdf.empty()) GTEST_SKIP() << "a tool that makes the page is missing";
  const double share = BuiltPageShare(pdf, GetParam().ByMutool);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, kMaxDifferent);
}

std::string PagePdf(const test::TPageParts& parts) { return test::OnePagePdf(parts); }

// A red square that lies outside a clip set and dropped again, after something was painted.
const std::string kAfterClip = "1 0 0 rg 0 0 50 50 re f";

// A form clipped to its box in the upper right, which paints a blue square there.
const std::string kClippingForm =
    test::StreamBody("/Type /XObject /Subtype /Form /BBox [50 50 100 100]", "0 0 1 rg 60 60 20 20 re f");

std::string AnnotatedPage() {
  test::TPageParts parts("0 0 1 rg 90 90 10 10 re f");
  parts.PageEntries = "/Annots [5 0 R 6 0 R]";
  const auto annotation = [](const char* rect, int appearance) {
    return "<< /Type /Annot /Subtype /Square /Rect " + std::string(rect) + " /AP << /N " +
           std::to_string(appearance) + " 0 R >> >>";
  };
  const auto appearance = [](const char* colour) {
    return test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 30 30]",
                            std::string(colour) + " rg 0 0 30 30 re f");
  };
  parts.Extra = {annotation("[10 10 40 40]", 7), annotation("[60 10 90 40]", 8), appearance("1 0 0"),
                 appearance("0 1 0")};
  return PagePdf(parts);
}

// A page that shows text in font /F, object 5, with the objects after it numbered from 6.
std::string TextPage(const std::string& content, const std::string& font, std::vector<std::string> more = {}) {
  std::vector<std::string> extra{font};
  extra.insert(extra.end(), more.begin(), more.end());
  return PagePdf(test::TPageParts("BT /F 1 Tf " + content + " ET", "<< /Font << /F 5 0 R >> >>", extra));
}

std::string StandardFontPage(const char* baseFont, const char* shown) {
  return TextPage(std::string("24 0 0 24 0 0 Tm 0.2 1.5 Td (") + shown + ") Tj",
                  std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + baseFont + " >>");
}

// A square glyph of 800 units at (100, 100), in glyph spaces of 2000 units per em: drawn at 40 points it is 16
// points wide, 32 when the glyph space is taken for one of 1000 units.
constexpr const char* kHalfMatrix = "0.0005 0 0 0.0005 0 0";
const char* const kSquareText = "40 0 0 40 10 10 Tm";

std::string Type1HalfMatrixPage() {
  using test::Op;
  using test::T1;
  test::TType1Program program;
  program.ClearText = test::Type1ClearText("StandardEncoding", kHalfMatrix);
  const std::string square = T1({0, 1000}) + Op(13) + T1({100, 100}) + Op(21) + T1({800, 0}) + Op(5) + T1({0, 800}) +
                             Op(5) + T1({-800, 0}) + Op(5) + Op(9) + Op(14);
  program.Private = test::Type1Private({}, {{"a", square}});
  const std::string fontFile = test::StreamBody("/Length1 " + std::to_string(program.ClearText.size()) + " /Length2 " +
                                                    std::to_string(program.Encrypted().size()) + " /Length3 " +
                                                    std::to_string(program.Trailer.size()),
                                                program.Bytes());
  return TextPage(std::string(kSquareText) + " (aa) Tj",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 97 /LastChar 97 /Widths [500] "
                  "/FontDescriptor 6 0 R >>",
                  {"<< /Type /FontDescriptor /FontName /Test /Flags 32 /FontBBox [0 0 500 500] /ItalicAngle 0 "
                   "/Ascent 500 /Descent 0 /CapHeight 500 /StemV 80 /FontFile 7 0 R >>",
                   fontFile});
}

// With slant, the font dict's FontMatrix also slants and shifts the glyphs.
std::string CIDFontDictMatrixPage(bool slant) {
  using test::DictInt;
  using test::DictReal;
  using test::T2;
  test::TCFFProgram program;
  program.TopDict = DictInt(391) + DictInt(392) + DictInt(0) + "\x0c\x1e";  // ROS Adobe-Identity-0
  program.Strings = {"Adobe", "Identity"};
  program.CharStrings = {"\x0e", T2({100, 100}) + "\x15" + T2({800, 0, 0, 800, -800, 0}) + "\x05\x0e"};
  program.Charset = std::string("\x00\x00\x01", 3);
  program.FDSelect = std::string("\x00\x00\x00", 3);
  program.FontDictSubrs = {{"\x0b"}};
  program.FontDictEntries = DictReal("0.0005") + DictReal("0") + DictReal(slant ? "0.0002" : "0") + DictReal("0.0005") +
                            DictReal(slant ? "0.05" : "0") + DictReal(slant ? "-0.1" : "0") + "\x0c\x07";
  return TextPage(std::string(kSquareText) + " <00010001> Tj",
                  "<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
                  {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Test /CIDSystemInfo << /Registry (Adobe) "
                   "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 500 >>",
                   "<< /Type /FontDescriptor /FontName /Test /Flags 4 /FontBBox [0 0 500 500] /ItalicAngle 0 "
                   "/Ascent 500 /Descent 0 /CapHeight 500 /StemV 80 /FontFile3 8 0 R >>",
                   test::StreamBody("/Subtype /CIDFontType0C", program.Bytes())});
}

// Squares of a Type 3 font whose glyph space has 1000 units, spread by character and word spacing.
std::string Type3SpacingPage() {
  std::string widths;
  for (int code = 32; code <= 97; ++code) widths += code == 97 ? "600 " : "250 ";
  return TextPage("20 0 0 20 5 10 Tm 0.4 Tc (aaaa) Tj 0 Tc 0 2.5 Td 0.5 Tw (a a a) Tj",
                  "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                  "/CharProcs << /sq 6 0 R >> /Encoding << /Type /Encoding /Differences [32 /space 97 /sq] >> "
                  "/FirstChar 32 /LastChar 97 /Widths [" +
                      widths + "] /Resources << >> >>",
                  {test::StreamBody("", "600 0 0 0 500 500 d1 0 0 500 500 re f")});
}

// Squares of a Type 3 font in a text rendering mode over a red page, then a blue band up to bandTop: modes 3
// and 7 paint no glyph, and 7 adds no clip (it clipped everything after it away); pdftoppm paints the glyphs of
// mode 7, so the band covers them.
std::string Type3RenderModePage(int mode, int bandTop) {
  return PagePdf(test::TPageParts(
      "1 0 0 rg 0 0 100 100 re f 0 g BT /F 30 Tf " + std::to_string(mode) + " Tr 5 60 Td (aaa) Tj ET 0 0 1 rg 0 0 100 " +
          std::to_string(bandTop) + " re f",
      "<< /Font << /F 5 0 R >> >>",
      {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
       "/CharProcs << /sq 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /sq] >> /FirstChar 97 "
       "/LastChar 97 /Widths [1000] >>",
       test::StreamBody("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f")}));
}

// A square (a) and a bar (b) of a Type 3 font whose glyph space has unitsPerEm units, shown a string at a time
// by every show operator: each string moved the text position unitsPerEm times too far, so that only the
// first string of a text object was seen.
std::string Type3ShowsPage(int unitsPerEm) {
  const int w = unitsPerEm;
  const auto units = [w](double share) { return std::to_string(static_cast<int>(share * w)); };
  const std::string scale = unitsPerEm == 1000 ? "0.001" : "0.01";
  return PagePdf(test::TPageParts(
      "BT /F 12 Tf 5 85 Td (a) Tj (a) Tj (b) Tj 14 TL (a) ' (b) Tj (a) Tj 0 0 (b) \" (a) Tj [(a) -500 (b)] TJ "
      "(a) Tj 0 -14 Td [(b)] TJ [(a)] TJ ET",
      "<< /Font << /F 5 0 R >> >>",
      {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 " + units(1) + " " + units(1) + "] /FontMatrix [" + scale +
           " 0 0 " + scale + " 0 0] /CharProcs << /sq 6 0 R /bar 7 0 R >> /Encoding << /Type /Encoding /Differences "
           "[97 /sq /bar] >> /FirstChar 97 /LastChar 98 /Widths [" + units(1) + " " + units(1) + "] >>",
       test::StreamBody("", units(1) + " 0 0 0 " + units(0.8) + " " + units(0.8) + " d1 0 0 " + units(0.8) + " " +
                                units(0.8) + " re f"),
       test::StreamBody("", units(1) + " 0 0 0 " + units(0.8) + " " + units(0.4) + " d1 0 0 " + units(0.8) + " " +
                                units(0.4) + " re f")}));
}

// Text in Helvetica before and after a content item that is not drawn as the page asks.
std::string HelveticaPage(const std::string& fontName, const std::string& between, const std::string& resources) {
  return PagePdf(test::TPageParts("BT /" + fontName + " 24 Tf 5 70 Td (Text) Tj ET " + between + " BT /" + fontName +
                                      " 24 Tf 5 20 Td (After) Tj ET",
                                  "<< /Font << /" + fontName + " 5 0 R >> " + resources + " >>",
                                  {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
}

// A TrueType subset as other producers write it (no glyph names), of a small .notdef box and two large
// glyphs, shown as "AB" through WinAnsiEncoding or the encoding given, the font not symbolic.
std::string TrueTypeSubsetPage(const test::TCmapSubtable& cmap, const std::string& encoding = "/WinAnsiEncoding",
                               const std::string& post = test::PostTableVersion(0x00030000)) {
  const std::vector<std::string> glyphs = {test::SimpleGlyph({test::Square(0, 0, 100)}),
                                           test::SimpleGlyph({test::Square(0, 0, 700)}),
                                           test::SimpleGlyph({{{0, 0}, {700, 0}, {350, 700}}})};
  const std::string program = test::TestFont(glyphs, {cmap}, post).Build();
  return TextPage("40 0 0 40 10 30 Tm (AB) Tj",
                  "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Test /FirstChar 65 /LastChar 66 "
                  "/Widths [800 800] /Encoding " + encoding + " /FontDescriptor 6 0 R >>",
                  {"<< /Type /FontDescriptor /FontName /ABCDEF+Test /Flags 32 /FontBBox [0 0 700 700] /ItalicAngle 0 "
                   "/Ascent 700 /Descent 0 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
                   test::StreamBody("/Length1 " + std::to_string(program.size()), program)});
}

// A page filled green with the image over all of it.
std::string ImagePage(const std::string& imageEntries, const std::string& data) {
  return PagePdf(test::TPageParts("0 1 0 rg 0 0 100 100 re f q 100 0 0 100 0 0 cm /Im Do Q",
                                  "<< /XObject << /Im 5 0 R >> >>",
                                  {test::StreamBody("/Type /XObject /Subtype /Image " + imageEntries, data)}));
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// The hexadecimal lookup of an Indexed space of count entries: the given ones from index first on, gray others.
std::string PaletteHex(const std::vector<std::array<int, 3>>& entries, std::size_t first, std::size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (std::size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) {
      const int v = i >= first && i - first < entries.size() ? entries[i - first][static_cast<std::size_t>(c)] : 128;
      hex += kDigits[v >> 4];
      hex += kDigits[v & 15];
    }
  return hex;
}

const std::vector<std::array<int, 3>> kFourColours = {{255, 0, 0}, {0, 0, 255}, {255, 255, 0}, {0, 0, 0}};

// A JPEG 2000 file made by opj_compress from the input file (its name tells the format; raw samples take
// rawFormat); empty when the tool is missing or fails. An output named *.j2k is a bare codestream.
std::string JPEG2000Of(const std::string& input, const std::string& inputName, const std::string& rawFormat = "",
                       const std::string& outputName = "image.jp2") {
  if (!test::HaveTool("opj_compress")) return {};
  test::TTempDir folder;
  test::WriteFileBytes(folder.File(inputName), input);
  const std::string output = folder.File(outputName);
  const std::string command = "opj_compress -n 1 -i " + test::ShellQuote(folder.File(inputName)) + " -o " +
                              test::ShellQuote(output) + (rawFormat.empty() ? "" : " -F " + rawFormat) +
                              " >/dev/null 2>&1";
  return test::RunCommand(command).Status == 0 ? test::ReadFileBytes(output) : std::string();
}

// Palette indices 0..15 in four-bit JPEG 2000 samples.
std::string IndexedJPEG2000Page() {
  std::string indices;
  for (int i = 0; i < 16; ++i) indices += static_cast<char>(i);
  const std::string jpx = JPEG2000Of(indices, "indices.raw", "4,4,1,4,u");
  if (jpx.empty()) return {};
  std::vector<std::array<int, 3>> palette;
  for (int i = 0; i < 16; ++i) palette.push_back({i * 16, 255 - i * 16, (i * 64) % 256});
  return ImagePage("/Width 4 /Height 4 /BitsPerComponent 4 /Filter /JPXDecode /ColorSpace [/Indexed /DeviceRGB 15 <" +
                       PaletteHex(palette, 0, 16) + ">]",
                   jpx);
}

// A JP2 box: its length, its type, its contents.
std::string Box(const std::string& type, const std::string& contents) {
  const std::size_t length = 8 + contents.size();
  return Bytes({static_cast<int>(length >> 24), static_cast<int>((length >> 16) & 0xFF),
                static_cast<int>((length >> 8) & 0xFF), static_cast<int>(length & 0xFF)}) +
         type + contents;
}

// Palette indices 0..3 in 8 x 8 samples, wrapped (opj_compress writes no palette) in a JP2 file whose own
// palette box maps them to colours other than the page's Indexed space: the page's colours must show.
std::string IndexedJPEG2000WithPaletteBoxPage() {
  std::string indices;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) indices += static_cast<char>((x / 4) + 2 * (y / 4));
  const std::string codestream = JPEG2000Of(indices, "indices.raw", "8,8,1,8,u", "image.j2k");
  if (codestream.empty()) return {};
  const std::string header = Box("ihdr", Bytes({0, 0, 0, 8, 0, 0, 0, 8, 0, 1, 7, 7, 0, 0})) +
                             Box("colr", Bytes({1, 0, 0, 0, 0, 0, 16})) +
                             // Four entries of three 8-bit columns: green, white, magenta, gray.
                             Box("pclr", Bytes({0, 4, 3, 7, 7, 7, 0, 255, 0, 255, 255, 255, 255, 0, 255, 128, 128, 128})) +
                             Box("cmap", Bytes({0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2}));
  const std::string jp2 = Box("jP  ", Bytes({0x0D, 0x0A, 0x87, 0x0A})) + Box("ftyp", "jp2 " + Bytes({0, 0, 0, 0}) + "jp2 ") +
                          Box("jp2h", header) + Box("jp2c", codestream);
  return ImagePage("/Width 8 /Height 8 /BitsPerComponent 8 /Filter /JPXDecode /ColorSpace [/Indexed /DeviceRGB 3 <" +
                       PaletteHex(kFourColours, 0, 4) + ">]",
                   jp2);
}

// Drawn one sample per pixel: left half opaque red; right half blue, transparent above and half transparent
// below.
std::string AlphaJPEG2000Page() {
  constexpr int kSide = 100;
  TBitmap colours(kSide, kSide, TPixelFormat::pf24bit);
  TBitmap alpha(kSide, kSide, TPixelFormat::pf24bit);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      colours.SetPixelColor(x, y, x < kSide / 2 ? test::kRed : test::kBlue);
      const std::uint32_t level = x < kSide / 2 ? 255 : y < kSide / 2 ? 0 : 128;
      alpha.SetPixelColor(x, y, level * 0x010101);
    }
  TPNGWriter writer(colours);
  writer.SetAlphaMask(&alpha, false);
  TMemoryStream png;
  writer.SaveToStream(png);
  const std::string jpx = JPEG2000Of(png.Data(), "image.png");
  if (jpx.empty()) return {};
  return ImagePage("/Width 100 /Height 100 /SMaskInData 1 /Filter /JPXDecode", jpx);
}

// A red JPEG of 100 x 100 samples made by ImageMagick in the colour space given; empty when convert is
// missing or fails. (pdftoppm blends one row or column at an edge inside a picture drawn one sample per
// pixel, which alone would differ in 1 % of the page.)
std::string RedJPEG(const std::string& colourSpace) {
  if (!test::HaveTool("convert")) return {};
  test::TTempDir folder;
  const std::string output = folder.File("image.jpg");
  const std::string command = "convert -size 100x100 xc:red -colorspace " + colourSpace +
                              " -sampling-factor 1x1 -quality 95 " + test::ShellQuote(output) + " >/dev/null 2>&1";
  return test::RunCommand(command).Status == 0 ? test::ReadFileBytes(output) : std::string();
}

std::string DecodedJPEGPage(const std::string& colourSpace, const std::string& entries) {
  const std::string jpeg = RedJPEG(colourSpace);
  if (jpeg.empty()) return {};
  return ImagePage("/Width 100 /Height 100 /BitsPerComponent 8 /Filter /DCTDecode " + entries, jpeg);
}

// A red JPEG of width x height samples.
std::string RedJPEGPage(int width, int height) {
  TBitmap picture(width, height, TPixelFormat::pf24bit);
  picture.Fill(test::kRed);
  TPDFJPEGImage jpeg;
  jpeg.AssignBitmap(picture);
  TMemoryStream data;
  if (!jpeg.SaveToStream(data)) return {};
  return ImagePage("/Width " + std::to_string(width) + " /Height " + std::to_string(height) +
                       " /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode",
                   data.Data());
}

// 40,000 red samples in a row.
std::string WideImagePage() {
  constexpr int kWidth = 40000;
  std::string samples;
  for (int x = 0; x < kWidth; ++x) samples += Bytes({255, 0, 0});
  return ImagePage("/Width 40000 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB", samples);
}

// A 100 x 100 JBIG2 picture drawn one sample per pixel: noise in bands of rows that typical prediction skips
// after the first, so that every context occurs.
std::string JBIG2Page(int band, std::size_t codedBytes = std::string::npos) {
  std::vector<std::vector<std::uint8_t>> rows(100, std::vector<std::uint8_t>(100));
  std::uint32_t noise = 12345;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      if (y % band == 0) noise = noise * 1103515245 + 12345;
      rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
          y % band == 0 ? (noise >> 16) & 1 : rows[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x)];
    }
  return ImagePage("/Width 100 /Height 100 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode",
                   test::JBIG2Template3Page(rows, codedBytes));
}

// A radial shading of one colour extended over the whole page, painted by sh inside a clip and as a pattern
// colour: blue throughout both.
std::string ExtendedRadialShadingPage() {
  const std::string radial =
      "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 200] /Extend [true true] /Function "
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [0 0 1] /N 1 >> >>";
  return PagePdf(test::TPageParts("0 0 1 rg q 10 10 40 80 re W n /Sh sh Q /Pattern cs /P scn 60 10 30 80 re f",
                                  "<< /Shading << /Sh 5 0 R >> /Pattern << /P 6 0 R >> >>",
                                  {radial, "<< /PatternType 2 /Shading 5 0 R >>"}));
}

// A tiling pattern (object 5) painting the content given: red and blue halves of a 6-unit cell unless told.
std::string TilingPattern(const std::string& entries, const std::string& cell = "1 0 0 rg 0 0 3 6 re f 0 0 1 rg 3 0 3 6 re f") {
  return test::StreamBody("/Type /Pattern /PatternType 1 /TilingType 1 /Resources << >> " + entries, cell);
}

std::string TilingPage(const std::string& content, const std::string& pattern, const std::string& moreResources = "",
                       std::vector<std::string> more = {}) {
  std::vector<std::string> extra{pattern};
  extra.insert(extra.end(), more.begin(), more.end());
  return PagePdf(test::TPageParts(content, "<< /Pattern << /P 5 0 R >> " + moreResources + " >>", extra));
}

// Text in a TrueType font of square glyphs, filled with the tiling pattern.
std::string TilingTextPage() {
  const std::string program = test::TestFont({test::SimpleGlyph({test::Square(0, 0, 100)}),
                                              test::SimpleGlyph({test::Square(0, 0, 700)})},
                                             {{3, 1, test::CmapFormat4({{0x41, 0x41, 1 - 0x41, {}}})}})
                                  .Build();
  return TilingPage("BT /F 40 Tf /Pattern cs /P scn 8 30 Td (AA) Tj ET",
                    TilingPattern("/PaintType 1 /BBox [0 0 6 6] /XStep 6 /YStep 6"), "/Font << /F 6 0 R >>",
                    {"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Test /FirstChar 65 /LastChar 65 "
                     "/Widths [900] /Encoding /WinAnsiEncoding /FontDescriptor 7 0 R >>",
                     "<< /Type /FontDescriptor /FontName /ABCDEF+Test /Flags 32 /FontBBox [0 0 700 700] "
                     "/ItalicAngle 0 /Ascent 700 /Descent 0 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>",
                     test::StreamBody("/Length1 " + std::to_string(program.size()), program)});
}

// Four bands filled in Indexed spaces, with the colour operators given: on RGB, RGB, gray and CMYK palettes.
std::string IndexedFillPage(const char* first, const char* second, const char* gray, const char* cmyk) {
  return PagePdf(test::TPageParts(
      std::string("/Idx cs ") + first + " 0 0 25 100 re f /Idx cs " + second + " 25 0 25 100 re f /Gray cs " + gray +
          " 50 0 25 100 re f /Cmyk cs " + cmyk + " 75 0 25 100 re f",
      "<< /ColorSpace << /Idx [/Indexed /DeviceRGB 3 <" + PaletteHex(kFourColours, 0, 4) +
          ">] /Gray [/Indexed /DeviceGray 1 <4080>] /Cmyk [/Indexed /DeviceCMYK 1 <00000000FF000000>] >> >>"));
}

// Group 4 rows black from a slanted edge to the right, drawn one sample per pixel, the data's second half
// replaced by codes that end it in the middle of a row.
std::string DamagedGroup4Page() {
  constexpr int kSide = 100;
  constexpr int kStride = (kSide + 7) / 8;
  std::vector<std::uint8_t> rows(kStride * kSide, 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 30 + y / 4; x < kSide; ++x) rows[static_cast<std::size_t>(y * kStride + x / 8)] |= 0x80 >> (x % 8);
  std::string data = EncodeCCITTGroup4(rows, kSide, kSide, kStride);
  data = data.substr(0, data.size() / 2);
  // Horizontal mode, then an end-of-line code where a run should be.
  for (int i = 0; i < 8; ++i) data += "\x20\x01";
  return ImagePage("/Width 100 /Height 100 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode "
                   "/DecodeParms << /K -1 /Columns 100 >>",
                   data);
}

// An image with a soft mask of its own under a graphics state whose soft mask shows nothing (a luminosity
// group that paints nothing over its black backdrop): the image's mask takes the place of the state's.
std::string ImageMaskUnderStateMaskPage() {
  const std::string red("\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00", 12);
  const std::string levels("\xFF\x80\x80\xFF", 4);
  return PagePdf(test::TPageParts(
      "0 1 0 rg 0 0 100 100 re f /Masked gs 80 0 0 80 10 10 cm /Im Do",
      "<< /ExtGState << /Masked << /SMask << /S /Luminosity /G 5 0 R >> >> >> /XObject << /Im 6 0 R >> >>",
      {test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceRGB >>",
                        ""),
       test::StreamBody("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                        "/SMask 7 0 R",
                        red),
       test::StreamBody("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                        levels)}));
}

// A Type 3 glyph declared uncoloured (d1) that only strokes, shown after a stroke colour was set.
std::string StrokedType3GlyphPage() {
  return PagePdf(test::TPageParts(
      "0 0 1 rg 1 0 0 RG BT /T3 30 Tf 10 40 Td (aa) Tj ET",
      "<< /Font << /T3 5 0 R >> >>",
      {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
       "/CharProcs << /a 6 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1200] >>",
       test::StreamBody("", "1000 0 0 0 1000 1000 d1 150 w 100 100 800 800 re S % (frame\n")}));
}

const TFaultCase kFaultCases[] = {
    {"QRestoresTheClipAfterAFill",
     [] { return PagePdf(test::TPageParts("0 0 1 rg 90 90 10 10 re f q 50 50 50 50 re W n Q " + kAfterClip)); }},
    {"ContentAfterAClippingForm",
     [] {
       return PagePdf(test::TPageParts("0 0 1 rg 90 0 10 10 re f /F Do " + kAfterClip, "<< /XObject << /F 5 0 R >> >>",
                                       {kClippingForm}));
     }},
    {"EveryAnnotationDrawn", AnnotatedPage},
    {"ZapfDingbats", [] { return StandardFontPage("ZapfDingbats", "4AHn"); }},
    {"SymbolMathematicalGlyphs", [] { return StandardFontPage("Symbol", "\\042\\044\\316\\245"); }},
    {"Type1FontMatrix", Type1HalfMatrixPage},
    {"CIDFontDictFontMatrix", [] { return CIDFontDictMatrixPage(false); }},
    {"CIDFontDictFontMatrixSlantedAndShifted", [] { return CIDFontDictMatrixPage(true); }},
    {"Type3CharacterAndWordSpacing", Type3SpacingPage},
    {"Type3InvisibleText", [] { return Type3RenderModePage(3, 40); }},
    {"Type3TextThatOnlyClips", [] { return Type3RenderModePage(7, 100); }},
    {"Type3StringsShownOneAfterAnother", [] { return Type3ShowsPage(1000); }},
    {"Type3StringsShownOneAfterAnotherIn100Units", [] { return Type3ShowsPage(100); }},
    {"FontResourceNameWithAnEscape", [] { return HelveticaPage("Lorem#20ipsum", "", ""); }},
    {"ColourSpaceAndGraphicsStateNamesWithEscapes",
     [] {
       return PagePdf(test::TPageParts("/G#201 gs /C#201 cs 1 sc 10 10 80 80 re f",
                                       "<< /ColorSpace << /C#201 [/Indexed /DeviceRGB 1 <0000FFFF0000>] >> "
                                       "/ExtGState << /G#201 << /ca 0.5 >> >> >>"));
     }},
    // The shading resource is the page's content stream (object 4), which is no shading.
    {"ShadingThatIsTheContentStream", [] { return HelveticaPage("F1", "/Sh sh", "/Shading << /Sh 4 0 R >>"); }},
    // sh leaves the fill colour as it was: the text after it is black, not painted with the shading.
    {"TextAfterAShading",
     [] {
       return HelveticaPage("F1", "/Sh sh",
                            "/Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend "
                            "[true true] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0.7] /C1 [0.7 1 1] /N 1 "
                            ">> >> >>");
     }},
    {"TextAfterAShadingInARealFile",
     [] { return test::ReadFileBytes(test::TestDataPath("real-faults/issue6113.pdf")); }},
    // A symbol character map only: its codes are looked up as the font's own.
    {"TrueTypeSubsetWithSymbolMapOnly",
     [] { return TrueTypeSubsetPage({3, 0, test::CmapFormat4({{0xF041, 0xF042, 1 - 0xF041 + 65536, {}}})}); }},
    // Glyph names that are Unicode values written out.
    {"TrueTypeSubsetWithUnicodeNames",
     [] {
       return TrueTypeSubsetPage({3, 1, test::CmapFormat4({{0x41, 0x42, 1 - 0x41, {}}})},
                                 "<< /Type /Encoding /Differences [65 /uni0041 /uni0042] >>");
     }},
    // Names with a suffix, in lower-case hexadecimal too, that the font's post table does not hold: the
    // characters before the period, through the Unicode map.
    {"TrueTypeSubsetWithSuffixedCharacterNames",
     [] {
       return TrueTypeSubsetPage({3, 1, test::CmapFormat4({{0xE8, 0xE9, 1 - 0xE8, {}}})},
                                 "<< /Type /Encoding /Differences [65 /eacute.sc /uni00e8.alt] >>");
     }},
    // A variant name the post table holds is that glyph, the triangle, as mutool draws it (pdftoppm draws the
    // plain character's square).
    {"TrueTypeSubsetWithAVariantInItsPostTable",
     [] {
       return TrueTypeSubsetPage({3, 1, test::CmapFormat4({{0xE9, 0xE9, 1 - 0xE9, {}}})},
                                 "<< /Type /Encoding /Differences [65 /eacute.sc /eacute] >>",
                                 test::PostTable2({0, 258, 259}, {"square", "eacute.sc"}));
     },
     true},
    {"IndexedJPEG2000BelowEightBits", IndexedJPEG2000Page},
    {"JPEG2000SMaskInData", AlphaJPEG2000Page, true},
    {"DecodeInvertsRGB",
     [] {
       return ImagePage("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]",
                        Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}));
     }},
    {"DecodeInvertsCMYK",
     [] {
       return ImagePage("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0]",
                        Bytes({0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 255, 255, 255, 255, 0, 255}));
     }},
    {"DecodeReversesIndices",
     [] {
       return ImagePage("/Width 2 /Height 2 /BitsPerComponent 8 /Decode [255 0] "
                        "/ColorSpace [/Indexed /DeviceRGB 255 <" + PaletteHex(kFourColours, 252, 256) + ">]",
                        Bytes({0, 1, 2, 3}));
     }},
    {"DecodeGrayRange",
     [] {
       return ImagePage("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Decode [0.8 0.2]",
                        Bytes({0, 255, 128, 64}));
     }},
    {"DecodeInvertsJPEGRGB",
     [] { return DecodedJPEGPage("sRGB", "/ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]"); }},
    {"DecodeGrayRangeOfJPEG", [] { return DecodedJPEGPage("Gray", "/ColorSpace /DeviceGray /Decode [0.8 0.2]"); }},
    {"ImageWiderThanTheDrawingSurface", WideImagePage},
    {"JPEGWiderThanTheDrawingSurface", [] { return RedJPEGPage(40000, 16); }},
    {"JPEGTallerThanTheDrawingSurface", [] { return RedJPEGPage(16, 40000); }},
    {"IndexedJPEG2000WithItsOwnPaletteBox", IndexedJPEG2000WithPaletteBoxPage},
    // Comments: one right after an operator, one holding an unbalanced "(", one holding an operator.
    {"Comments",
     [] {
       return PagePdf(test::TPageParts("1 0 0 rg 10 10 30 30 re%swatch\nf % (unbalanced\n"
                                       "0 0 1 rg 60 60 30 30 re % f\nf 0 1 0 rg 10 60 30 30 re % f\nn"));
     }},
    // pdftoppm covers one more row below the image than mutool and we do.
    {"ImageMaskUnderAStateMask", ImageMaskUnderStateMaskPage, true},
    {"StrokedType3Glyph", StrokedType3GlyphPage},
    {"JBIG2Template3TypicalPrediction", [] { return JBIG2Page(3); }, true},
    // Cut to 200 of its bytes, the rest of the region comes from about a thousand bytes of fill.
    {"JBIG2DataEndingEarly", [] { return JBIG2Page(1, 200); }, true},
    {"ExtendedRadialShadingBlueThroughout", ExtendedRadialShadingPage},
    {"Group4DamagedPartWay", DamagedGroup4Page},
    // Tiling patterns: pdftoppm places their cells one device pixel lower than mutool and pdftocairo do.
    {"ColouredTilingPattern",
     [] {
       return TilingPage("/Pattern cs /P scn 5 5 90 90 re f",
                         TilingPattern("/PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10",
                                       "1 0 0 rg 0 0 5 5 re f 0 0 1 rg 5 5 5 5 re f"));
     },
     true},
    // One stencil in two colours given with scn, its own colour operator ignored.
    {"UncolouredTilingPattern",
     [] {
       return TilingPage("/Cs cs 0 0.6 0 /P scn 5 5 90 90 re f /Cs cs 1 0 1 /P scn 30 30 40 40 re f",
                         TilingPattern("/PaintType 2 /BBox [0 0 8 8] /XStep 8 /YStep 8", "0 0 m 8 4 l 0 8 l f"),
                         "/ColorSpace << /Cs [/Pattern /DeviceRGB] >>");
     },
     true},
    {"TilingPatternTurnedAndScaled",
     [] {
       return TilingPage("/Pattern cs /P scn 5 5 90 90 re f",
                         TilingPattern("/PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Matrix [1.2 0.7 -0.7 1.2 3 2]",
                                       "0 0 1 rg 0 0 6 6 re f 1 0 0 RG 1 w 0 8 m 10 8 l S"));
     },
     true},
    // Steps wider and taller than the box, part of which lies below and left of the origin.
    {"TilingStepsOtherThanTheBox",
     [] {
       return TilingPage("/Pattern cs /P scn 5 5 90 90 re f",
                         TilingPattern("/PaintType 1 /BBox [-2 -2 6 6] /XStep 14 /YStep 9",
                                       "0 0.5 0 rg 0 0 4 4 re f 0 0 1 rg -2 -2 3 3 re f"));
     },
     true},
    {"StrokeWithATilingPattern",
     [] {
       return TilingPage("/Pattern CS /P SCN 12 w 20 20 m 80 80 l 80 20 l S",
                         TilingPattern("/PaintType 1 /BBox [0 0 6 6] /XStep 6 /YStep 6"));
     },
     true},
    {"TextFilledWithATilingPattern", TilingTextPage, true},
    // Half over green, half over white.
    {"TilingPatternFillAlpha",
     [] {
       return TilingPage("0 1 0 rg 0 0 50 100 re f /Half gs /Pattern cs /P scn 5 5 90 90 re f",
                         TilingPattern("/PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10",
                                       "1 0 0 rg 0 0 5 5 re f 0 0 1 rg 5 5 5 5 re f"),
                         "/ExtGState << /Half << /ca 0.5 >> >>");
     },
     true},
    // One box in view, of steps far larger than the page: not lost in a picture drawn coarser.
    {"TilingStepsFarLargerThanThePage",
     [] {
       return TilingPage("/Pattern cs /P scn 0 0 100 100 re f",
                         TilingPattern("/PaintType 1 /BBox [0 0 20 20] /XStep 100000 /YStep 100000 /Matrix [1 0 0 1 40 40]",
                                       "1 0 0 rg 0 0 20 20 re f 0 0 1 rg 5 5 10 10 re f"));
     }},
    {"IndexedFillColours", [] { return IndexedFillPage("1 sc", "2.4 scn", "1 sc", "1 sc"); }},
    // pdftoppm paints indices beyond the palette black or white by the base space; mutool holds them to it.
    {"IndexedFillIndicesHeldToThePalette", [] { return IndexedFillPage("7 sc", "-2 scn", "5 sc", "9 sc"); }, true},
    {"IndexedImageSamplesHeldToThePalette",
     [] {
       return ImagePage("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 3 <" +
                            PaletteHex(kFourColours, 0, 4) + ">]",
                        Bytes({0, 9, 255, 2}));
     }},
};

INSTANTIATE_TEST_SUITE_P(Faults, RenderFaultsTest, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<TFaultCase>& info) { return info.param.Name; });

// Real files that lost content: operators written right before comments (calgray.pdf), an image with its own
// soft mask under a graphics state's (issue14200.pdf), a JBIG2 region coded as fill alone
// (bitmap-trailing-7fff-stripped-harder.pdf), uncoloured Type 3 glyphs that stroke (Type3WordSpacing.pdf), a
// TrueType program whose long loca holds fewer offsets than maxp counts glyphs (bug868745.pdf, drawn as one
// box), page boxes whose numbers are references (issue7872.pdf, drawn at 612 x 792), a font without program
// named "Times New Roman" with no "m" among its widths (issue8702.pdf, drawn by a narrowed sans face). Each
// is drawn as the nearer of pdftoppm and mutool draws it, at most 2 % of its pixels differing strongly.
TEST(RealFaultFiles, DrawAsTheNearerPeer) {
  if (!test::HaveRenderOracles() || !test::HaveTool("mutool")) GTEST_SKIP() << "an oracle is not installed";
  const struct {
    const char* File;
    // pdftoppm draws calibrated gray lighter than mutool and we do.
    bool ByMutool;
  } cases[] = {{"real-faults/calgray.pdf", true},
               {"real-faults/issue14200.pdf", false},
               {"real-faults/bitmap-trailing-7fff-stripped-harder.pdf", false},
               {"real-faults/Type3WordSpacing.pdf", false},
               {"pdfjs/bug868745.pdf", false},
               {"pdfjs/issue7872.pdf", false},
               {"pdfjs/issue8702.pdf", false}};
  for (const auto& c : cases) {
    const double share = test::DifferentShare(test::TestDataPath(c.File), 1, 72, u"", "", c.ByMutool);
    EXPECT_GE(share, 0) << c.File;
    EXPECT_LE(share, 0.02) << c.File;
  }
}

// An EMF+ page keeps no picture brushes: a tiling fill is recorded as a fill in the fill colour, not as a path
// that fills with nothing (read back by emf2svg, which lists the records and their brushes).
TEST(TilingMetafileTest, EMFPlusPageFillsATilingPatternInItsColour) {
  if (!test::HaveTool("emf2svg-conv")) GTEST_SKIP() << "emf2svg is needed";
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(TilingPage("/Pattern cs /P scn 5 5 90 90 re f",
                                               TilingPattern("/PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10")),
                                    u""),
            TPDFDocument::kLoaded);
  test::TTempDir folder;
  std::string errorText;
  ASSERT_EQ(RenderPagesToFiles(document.PageTree(), 1, 1, 72, kFormatEMFPlus, 0,
                               UTF8ToWide(folder.File("page%p.emf")), DefaultGDIPlusSettings(), errorText, {}),
            1);
  const test::TCommandResult listed =
      test::RunCommand("emf2svg-conv -p -v -i " + test::ShellQuote(folder.File("page1.emf")) + " -o /dev/null 2>&1");
  ASSERT_EQ(listed.Status, 0);
  EXPECT_NE(listed.Output.find("U_PMR_FillPath"), std::string::npos) << listed.Output;
}

}  // namespace
}  // namespace pvx
