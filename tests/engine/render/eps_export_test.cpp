/*
 * Drives the EPS exporter directly with paths, colours and images, then checks the PostScript it
 * gathers as a list of lines. Each test calls BeginDocument first, which writes the header and
 * prolog, then draws, and either compares the lines after the prolog, counts whole lines or
 * decodes the embedded image data. EndDocument is needed only where the final header comments or
 * the end marker matter. The last test checks the meaning rather than the wording: Ghostscript
 * turns the saved output into a PDF, which is rendered and probed at chosen points.
 */
#include "engine/render/eps_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ascii_filters.h"
#include "engine/core/flate.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

std::vector<std::string> LinesOf(const TPDFEPSExport& eps) {
  std::vector<std::string> lines;
  for (std::int32_t i = 0; i < eps.Lines().Count(); ++i) lines.push_back(eps.Lines().Get(i));
  return lines;
}

// The lines written after the prolog.
std::vector<std::string> Body(const TPDFEPSExport& eps) {
  std::vector<std::string> lines = LinesOf(eps);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "%%ParvixLibrary-End") return {lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines.end()};
  // Without the end marker the result is empty, so a comparison with expected drawing lines fails
  // instead of running over the prolog.
  return {};
}

// Compares whole lines, so counting "f" would not count "f*", and a name inside a longer line is
// not found.
std::size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
  std::size_t count = 0;
  for (const std::string& each : lines) count += each == line ? 1 : 0;
  return count;
}

// The bytes of the data stream that ends with the given definition line, undone from ASCII85 and Flate.
std::string StreamBytes(const std::vector<std::string>& lines, const std::string& definition) {
  // Collecting starts afresh at each filter line. When an image and its mask are both written,
  // whatever was gathered from the earlier stream is dropped, and only the data directly before
  // the wanted definition is decoded.
  std::string encoded;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line == definition) return FlateDecompressText(ASCII85DecodeText(encoded));
    if (inside) encoded += line;
    if (line == "/ReusableStreamDecode filter") {
      inside = true;
      encoded.clear();
    }
  }
  // A definition that never appears gives empty bytes, which the callers' checks of contents or
  // size turn into a failure.
  return {};
}

// Takes the colours row by row from the top, left to right. The list must hold at least width
// times height colours, as the iterator is not checked against its end.
TBitmap RgbImage(std::int32_t width, std::int32_t height, std::initializer_list<std::uint32_t> colors) {
  TBitmap image(width, height, TPixelFormat::pf24bit);
  auto color = colors.begin();
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) image.SetPixelColor(x, y, *color++);
  return image;
}

// Red is in the lowest byte and blue in the third, the same order in which TGhostscriptPage::At
// puts its channels together, so the two can be compared directly.
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

TEST(EPSExport, EmptyPageHasHeaderPrologAndEnd) {
  TPDFEPSExport eps;
  // The edges cover both kinds of rounding: 0.5 goes down to 0 and 611.5 up to 612, both even,
  // while 0.4 and 792.49 just go to the nearest integer, 0 and 792.
  eps.BeginDocument(0.4, 0.5, 611.5, 792.49);
  eps.EndDocument();
  const std::vector<std::string> lines = LinesOf(eps);
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0 EPSF-3.0");
  // Halves go to the even neighbour.
  EXPECT_EQ(lines[1], "%%BoundingBox: 0 0 612 792");
  EXPECT_EQ(lines[2], "%%Creator: (Parvix Library DVer)");
  EXPECT_EQ(lines[4], "%%EndComments");
  EXPECT_EQ(lines[5], "%%ParvixLibrary-Start");
  EXPECT_EQ(lines[6], "/c { curveto } def");
  EXPECT_EQ(lines[23], "/W* { eoclip } def");
  EXPECT_EQ(lines[24], "%%ParvixLibrary-End");
  EXPECT_EQ(lines[25], "%%EOF");

  TMemoryStream stream;
  eps.SaveToStream(stream);
  // The 25 bytes are the 23 of the first line and a CR LF pair: saving ends lines that way
  // whatever the platform.
  EXPECT_EQ(stream.Data().substr(0, 25), "%!PS-Adobe-3.0 EPSF-3.0\r\n");
  EXPECT_EQ(stream.Data().substr(stream.Data().size() - 7), "%%EOF\r\n");

  // A new page starts from nothing.
  eps.BeginDocument(0, 0, 10, 10);
  // One line fewer than the 26 above, because EndDocument has not yet added %%EOF. Lines kept from
  // the first page would make it 51.
  EXPECT_EQ(eps.Lines().Count(), 25);
}

TEST(EPSExport, PathOperationsWriteOneLineEach) {
  TPDFEPSExport eps;
  eps.BeginDocument(0, 0, 100, 100);
  eps.BeginPath();
  eps.MoveTo(1.5, -2);
  // Numbers are written with at most four decimals and no trailing zeros: 3.123456 becomes 3.1235,
  // and 4 stays 4.
  eps.LineTo(3.123456, 4);
  eps.CurveTo(1, 2, 3, 4, 5, 6);
  // The cubic's control points lie two thirds of the way from each end to the quadratic's control
  // point: from (5, 6) towards (8, 9) gives (7, 8), and from (11, 6) towards it gives (9, 8).
  eps.QuadCurveTo(8, 9, 11, 6);  // from the pen (5, 6)
  // The V form takes the current point as its first control point, which the output leaves to cp
  // at run time. The Y form below repeats its end point as the second control point, hence 3 4
  // twice.
  eps.CurveToV(1, 2, 3, 4);
  eps.CurveToY(1, 2, 3, 4);
  eps.ClosePath();
  eps.Clip(true);
  eps.Clip(false);
  eps.Fill(true);
  eps.Fill(false);
  eps.Stroke();
  eps.StrokePath();
  eps.FillPath();
  eps.FillStrokePath();
  // Even an identity matrix is written; the exporter does not drop it.
  eps.ConcatMatrix({1, 0, 0, 1, 0, 0});
  eps.ConcatMatrix({0.5, 0, 0, -2, 10.25, 0});
  eps.SetLineWidth(0.75);
  eps.SetLineCap(2);
  eps.SetLineJoin(1);
  eps.SetMiterLimit(10);
  eps.SaveState();
  eps.RestoreState();
  // A null graphic adds no line: the expected list ends with the Q of RestoreState.
  eps.DrawGraphic(nullptr, 0, 0, 1, 0, 0, 1);
  const std::vector<std::string> expected = {
      "n", "1.5 -2 m", "3.1235 4 l", "1 2 3 4 5 6 c", "7 8 9 8 11 6 c", "cp 1 2 3 4 c", "1 2 3 4 3 4 c", "h",
      "W*", "W", "f*", "f", "s", "s", "f",
      // The fill works on a saved copy of the path so that the stroke still has it.
      "q", "f", "Q", "s",
      "[ 1 0 0 1 0 0 ] cm", "[ 0.5 0 0 -2 10.25 0 ] cm", "0.75 w", "2 J", "1 j", "10 M", "q", "Q"};
  EXPECT_EQ(Body(eps), expected);
}

TEST(EPSExport, QuadraticSegmentBecomesCubicFromThePen) {
  TPDFEPSExport eps;
  eps.BeginDocument(0, 0, 10, 10);
  eps.MoveTo(0, 0);
  eps.QuadCurveTo(3, 3, 6, 0);
  eps.QuadCurveTo(9, -3, 12, 0);  // the pen moved to (6, 0)
  eps.CurveToV(0, 0, 1, 1);       // does not move the pen
  // Starts at (12, 0), where the last quadratic ended, so its first control point is (14, 2). Had
  // CurveToV moved the pen to (1, 1), it would be (10.3333, 2.3333).
  eps.QuadCurveTo(15, 3, 18, 0);
  const std::vector<std::string> body = Body(eps);
  ASSERT_EQ(body.size(), 5u);
  EXPECT_EQ(body[1], "2 2 4 2 6 0 c");
  EXPECT_EQ(body[2], "8 -2 10 -2 12 0 c");
  EXPECT_EQ(body[4], "14 2 16 2 18 0 c");
}

TEST(EPSExport, ColourIsWrittenOnlyWhenItChanges) {
  TPDFEPSExport eps;
  eps.BeginDocument(0, 0, 10, 10);
  // PostScript starts in black, so even this first colour must be written.
  eps.SetColor("0 1 0 setrgbcolor");
  eps.Fill(false);
  eps.SetColor("0 1 0 setrgbcolor");
  eps.Fill(false);
  eps.SaveState();
  eps.SetColor("1 0 0 setrgbcolor");
  eps.Fill(false);
  // The remembered colour must go back together with the interpreter's graphics state. If it
  // stayed red here, a later request for red would be skipped although the interpreter is painting
  // green again.
  eps.RestoreState();
  EXPECT_EQ(eps.CurrentColor(), "0 1 0 setrgbcolor");
  eps.SetColor("0 1 0 setrgbcolor");
  eps.Fill(false);
  // The Q is still written, as the last expected line shows; only the remembered colour has no
  // saved value to return to.
  eps.RestoreState();  // unbalanced: keeps the colour
  EXPECT_EQ(eps.CurrentColor(), "0 1 0 setrgbcolor");
  const std::vector<std::string> expected = {"0 1 0 setrgbcolor", "f", "f", "q", "1 0 0 setrgbcolor", "f", "Q",
                                             "f", "Q"};
  EXPECT_EQ(Body(eps), expected);
}

TEST(EPSExport, SpotColoursAreListedBeforeEndComments) {
  TPDFEPSExport eps;
  eps.BeginDocument(0, 0, 10, 10);
  const std::string gold = "0 0.2 0.8 0.1 (Gold) findcmykcustomcolor 0.5 setcustomcolor";
  eps.SetColor(gold);
  eps.SetColor("0 setgray");
  eps.SetColor("0 0.2 0.8 0.1 (GOLD) FINDCMYKCUSTOMCOLOR 0.5 SETCUSTOMCOLOR");  // the same text but for case
  eps.SetColor("1 0 0 0 (Deep Cyan) findcmykcustomcolor 1 setcustomcolor");
  // Gold comes back after other colours, so its line is written a second time, yet it is not
  // listed again as a custom colour.
  eps.SetColor(gold);
  eps.EndDocument();
  ASSERT_EQ(eps.SpotColors().Count(), 2);
  const std::vector<std::string> lines = LinesOf(eps);
  ASSERT_GE(lines.size(), 9u);
  // The custom colours push %%EndComments from index 4 to 8. In each of the two lists the first
  // colour follows the keyword and the next one continues it with %%+. The upper-case gold adds no
  // entry, and the first spelling is kept.
  EXPECT_EQ(lines[4], "%%DocumentCustomColors: (Gold)");
  EXPECT_EQ(lines[5], "%%+ (Deep Cyan)");
  EXPECT_EQ(lines[6], "%%CMYKCustomColor: 0 0.2 0.8 0.1 (Gold)");
  EXPECT_EQ(lines[7], "%%+ 1 0 0 0 (Deep Cyan)");
  EXPECT_EQ(lines[8], "%%EndComments");
  EXPECT_EQ(CountOf(lines, gold), 2u);

  // The next page lists only its own custom colours.
  eps.BeginDocument(0, 0, 10, 10);
  eps.SetColor("0 setgray");
  eps.EndDocument();
  EXPECT_EQ(LinesOf(eps)[4], "%%EndComments");
}

TEST(EPSExport, ImageIsDefinedOncePerKeyAndDrawnEachTime) {
  TPDFEPSExport eps;
  eps.BeginDocument(0, 0, 10, 10);
  const TBitmap image = RgbImage(2, 1, {kRed, kBlue});
  eps.DrawImage(image, nullptr, false, "12 0 R");
  eps.DrawImage(image, nullptr, false, "12 0 R");
  const std::vector<std::string> lines = LinesOf(eps);
  // Blanks of the key would split the PostScript names.
  const std::string name = "12#200#20R";
  EXPECT_EQ(CountOf(lines, "/datastreamfor" + name + " exch def"), 1u);
  EXPECT_EQ(CountOf(lines, "/ImageDataDictionaryfor" + name + " 8 dict def"), 1u);
  // The matrix maps the unit square to samples with the rows running downwards: the top left
  // corner (0, 1) goes to (0, -1 + 1) = (0, 0), the first sample of the first row.
  EXPECT_EQ(CountOf(lines, "/ImageMatrix [ 2 0 0 -1 0 1 ] def"), 1u);
  EXPECT_EQ(CountOf(lines, "/Decode [ 0 1 0 1 0 1 ] def"), 1u);
  // The data is defined once but read at every draw, so the stream has to be rewound each time;
  // otherwise the second image would find it at its end.
  EXPECT_EQ(CountOf(lines, "datastreamfor" + name + " resetfile"), 2u);
  EXPECT_EQ(CountOf(lines, "ImageDataDictionaryfor" + name + " image"), 2u);
  EXPECT_EQ(CountOf(lines, "/DeviceRGB setcolorspace"), 2u);
  // Red then blue, each read red, green, blue.
  EXPECT_EQ(StreamBytes(lines, "/datastreamfor" + name + " exch def"), std::string("\xFF\x00\x00\x00\x00\xFF", 6));

  // A new page defines its images again.
  eps.BeginDocument(0, 0, 10, 10);
  // The exporter must also forget which keys it has defined. If it remembered this one, the new
  // page would refer to a stream that is not in its lines and the count would be 0.
  eps.DrawImage(image, nullptr, false, "12 0 R");
  EXPECT_EQ(CountOf(LinesOf(eps), "/datastreamfor" + name + " exch def"), 1u);
}

TEST(EPSExport, ImageDepthsChooseSpaceBitsAndDecode) {
  struct TCase {
    TPixelFormat Format;
    bool Decode01;
    const char* Space;
    const char* Bits;
    const char* Decode;
    // Nine pixels make padding visible: a one-bit row needs 2 bytes, and rows padded to four bytes
    // would give 4, 12 and 28 instead of 2, 9 and 27.
    std::size_t RowBytes;
  };
  const TCase cases[] = {
      {TPixelFormat::pf1bit, false, "/DeviceGray setcolorspace", "/BitsPerComponent 1 def", "/Decode [ 1 0 ] def", 2},
      {TPixelFormat::pf1bit, true, "/DeviceGray setcolorspace", "/BitsPerComponent 1 def", "/Decode [ 0 1 ] def", 2},
      {TPixelFormat::pf8bit, false, "/DeviceGray setcolorspace", "/BitsPerComponent 8 def", "/Decode [ 0 1 ] def", 9},
      {TPixelFormat::pf24bit, false, "/DeviceRGB setcolorspace", "/BitsPerComponent 8 def",
       "/Decode [ 0 1 0 1 0 1 ] def", 27},
      {TPixelFormat::pf32bit, false, "/DeviceCMYK setcolorspace", "/BitsPerComponent 8 def",
       "/Decode [ 0 1 0 1 0 1 0 1 ] def", 36},
      // Depths the decoder does not make go as RGB.
      {TPixelFormat::pf4bit, false, "/DeviceRGB setcolorspace", "/BitsPerComponent 8 def",
       "/Decode [ 0 1 0 1 0 1 ] def", 27},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Decode);
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 10, 10);
    // The pixels are left unset, since only the length of the data and the dictionary entries are
    // checked.
    eps.DrawImage(TBitmap(9, 2, c.Format), nullptr, c.Decode01, "K");
    const std::vector<std::string> lines = LinesOf(eps);
    EXPECT_EQ(CountOf(lines, c.Space), 1u);
    EXPECT_EQ(CountOf(lines, c.Bits), 1u);
    EXPECT_EQ(CountOf(lines, c.Decode), 1u);
    EXPECT_EQ(CountOf(lines, "/Width 9 def"), 1u);
    EXPECT_EQ(CountOf(lines, "/Height 2 def"), 1u);
    EXPECT_EQ(StreamBytes(lines, "/datastreamforK exch def").size(), 2 * c.RowBytes);
  }
}

TEST(EPSExport, MaskedImageUsesDoubledDitheredMask) {
  TPDFEPSExport eps;
  eps.BeginDocument(0, 0, 10, 10);
  // Pure black and white come through dithering unchanged, so the mask bits can be predicted.
  // Doubled, the first row is 110011, padded to 0xCC, and the second 001100, padded to 0x30; each
  // is written twice, which makes 6 by 4 samples.
  TBitmap mask = RgbImage(3, 2, {kWhite, kBlack, kWhite, kBlack, kWhite, kBlack});
  eps.DrawImage(RgbImage(3, 2, {kRed, kRed, kRed, kRed, kRed, kRed}), &mask, false, "M");
  // The key was defined with a mask, so a later draw without one still uses the masked dictionaries.
  eps.DrawImage(RgbImage(3, 2, {kRed, kRed, kRed, kRed, kRed, kRed}), nullptr, false, "M");
  const std::vector<std::string> lines = LinesOf(eps);
  EXPECT_EQ(CountOf(lines, "/ImageMatrix [ 6 0 0 -4 0 4 ] def"), 1u);
  EXPECT_EQ(CountOf(lines, "/Width 6 def"), 1u);
  EXPECT_EQ(CountOf(lines, "/DataSource maskstreamforM def"), 1u);
  EXPECT_EQ(CountOf(lines, "/MaskDict ImageMaskDictionaryforM def"), 1u);
  EXPECT_EQ(CountOf(lines, "maskstreamforM resetfile"), 2u);
  EXPECT_EQ(CountOf(lines, "MaskedImageDictionaryforM image"), 2u);
  // Rows of six pixels: white, white, black, black, white, white, one byte each.
  EXPECT_EQ(StreamBytes(lines, "/maskstreamforM exch def"), std::string("\xCC\xCC\x30\x30", 4));
}

// A page interpreted by Ghostscript, cropped to its bounding box, and painted at 72 dpi.
class TGhostscriptPage {
public:
  explicit TGhostscriptPage(const TPDFEPSExport& eps) {
    TMemoryStream stream;
    eps.SaveToStream(stream);
    test::WriteFileBytes(fFolder.File("page.eps"), stream.Data());
    const test::TCommandResult result =
        test::RunCommand("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dEPSCrop -sOutputFile=" +
                         test::ShellQuote(fFolder.File("page.pdf")) + " " + test::ShellQuote(fFolder.File("page.eps")) +
                         " 2>&1");
    Messages = result.Output;
    // If Ghostscript fails there is no page and both sizes are 0. The test's size checks then stop
    // it, showing Messages, before At can use the missing page.
    if (result.Status == 0) fPage = std::make_unique<test::TRenderedPage>(fFolder.File("page.pdf"), 1, 72);
  }

  int Width() const { return fPage ? fPage->Width : 0; }
  int Height() const { return fPage ? fPage->Height : 0; }
  // The colour R + 256 G + 65536 B at a point of user space (y upwards from the bounding box's bottom).
  std::uint32_t At(double x, double y) const {
    const int column = static_cast<int>(x);
    // Rendered rows count from the top: with a height of 100, y = 25 is row 74.
    const int row = Height() - 1 - static_cast<int>(y);
    return fPage->Channel(column, row, 0) + 256u * fPage->Channel(column, row, 1) +
           65536u * fPage->Channel(column, row, 2);
  }

  std::string Messages;

private:
  test::TTempDir fFolder;
  std::unique_ptr<test::TRenderedPage> fPage;
};

// Adds a closed subpath to the current path without starting a new one or painting, so the caller
// decides on BeginPath and on what follows.
void Rectangle(TPDFEPSExport& eps, double left, double bottom, double right, double top) {
  eps.MoveTo(left, bottom);
  eps.LineTo(right, bottom);
  eps.LineTo(right, top);
  eps.LineTo(left, top);
  eps.ClosePath();
}

TEST(EPSExport, GhostscriptDrawsEverythingWhereExpected) {
  if (test::RunCommand("command -v gs").Status != 0) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  TPDFEPSExport eps;
  eps.BeginDocument(0, 0, 300.4, 100.5);

  // A red rectangle.
  eps.SetColor("1 0 0 setrgbcolor");
  Rectangle(eps, 10, 10, 50, 40);
  eps.Fill(false);
  // A thick blue vertical line.
  eps.SetColor("0 0 1 setrgbcolor");
  eps.SetLineWidth(6);
  eps.BeginPath();
  eps.MoveTo(60, 10);
  eps.LineTo(60, 90);
  eps.Stroke();
  // A green area clipped to a smaller rectangle.
  eps.SaveState();
  eps.BeginPath();
  Rectangle(eps, 100, 10, 130, 40);
  eps.Clip(false);
  // Clipping does not clear the path in PostScript, so without this the clip rectangle would still
  // be part of the path filled next.
  eps.BeginPath();
  eps.SetColor("0 1 0 setrgbcolor");
  Rectangle(eps, 90, 0, 150, 100);
  eps.Fill(false);
  // Also ends the clip, without which the glyph, drawn from y = 50 upwards, would be cut away
  // entirely.
  eps.RestoreState();
  // A glyph outline replayed through a matrix, as the font rasterizers do: a square with a square hole.
  TPDFGenericShape glyph;
  glyph.MoveTo(0, 0);
  glyph.LineTo(1, 0);
  glyph.LineTo(1, 1);
  glyph.LineTo(0, 1);
  glyph.ClosePath();
  // The inner square runs in the same direction as the outer one, so only the even-odd rule,
  // Fill(true), leaves it open; the nonzero rule would fill it.
  glyph.MoveTo(0.25, 0.25);
  glyph.LineTo(0.75, 0.25);
  glyph.LineTo(0.75, 0.75);
  glyph.LineTo(0.25, 0.75);
  glyph.ClosePath();
  eps.SetColor("0 setgray");
  eps.BeginPath();
  // Scales the unit square to 100..140 by 50..90, which puts the hole at 110..130 by 60..80,
  // around the probe at (120, 70).
  PaintGenericShape(eps, glyph, {40, 0, 0, 40, 100, 50});
  eps.Fill(true);
  // Fill and stroke of one path: a yellow square with a thick border beyond its edges.
  eps.SetColor("0 0 1 0 setcmykcolor");
  // Half the width falls outside the square, so the border covers x from 8 to 12 and the probe at
  // x = 9 can be yellow only through the stroke.
  eps.SetLineWidth(4);
  eps.BeginPath();
  Rectangle(eps, 10, 55, 40, 85);
  eps.FillStrokePath();
  // Images, each into a 20 x 20 square: an RGB image, the same image again after another colour, a masked
  // image and images of the other depths.
  const TBitmap quadrants = RgbImage(2, 2, {kRed, kGreen, kBlue, kWhite});
  auto drawImage = [&eps](const TBitmap& image, const TBitmap* mask, bool decode01, const char* key, double x,
                          double y) {
    // An image fills the unit square, so the matrix gives it its size and place. Saving and
    // restoring keeps these matrices from piling up from one image to the next.
    eps.SaveState();
    eps.ConcatMatrix({20, 0, 0, 20, x, y});
    eps.DrawImage(image, mask, decode01, key);
    eps.RestoreState();
  };
  eps.SetColor("0 0 1 setrgbcolor");
  drawImage(quadrants, nullptr, false, "7 0 R", 160, 10);
  // Setting a colour space resets the colour to black in PostScript. No colour is set here, so a
  // blue fill shows that the state restored after the image brought it back.
  Rectangle(eps, 185, 10, 195, 20);
  eps.Fill(false);  // still blue after the image
  eps.SetColor("0 setgray");
  drawImage(quadrants, nullptr, false, "7 0 R", 160, 60);
  TBitmap leftVisible = RgbImage(2, 1, {kWhite, kBlack});
  drawImage(RgbImage(2, 1, {kRed, kRed}), &leftVisible, false, "8 0 R", 200, 10);
  TBitmap gray(2, 1, TPixelFormat::pf8bit);
  gray.ScanLine(0)[0] = 0;
  gray.ScanLine(0)[1] = 255;
  drawImage(gray, nullptr, false, "9 0 R", 200, 60);
  TBitmap bits(2, 1, TPixelFormat::pf1bit);
  bits.ScanLine(0)[0] = 0x80;  // first pixel 1, second 0
  // With decode 0 1 a set bit is white, so the left half is white and the right black; the next
  // call, with 1 0, swaps them.
  drawImage(bits, nullptr, true, "10 0 R", 230, 10);
  drawImage(bits, nullptr, false, "11 0 R", 230, 60);
  TBitmap cmyk(2, 1, TPixelFormat::pf32bit);
  const std::uint8_t cmykBytes[8] = {0, 255, 255, 0, 0, 0, 0, 255};  // red, then black
  std::copy(cmykBytes, cmykBytes + 8, cmyk.ScanLine(0));
  drawImage(cmyk, nullptr, false, "12 0 R", 260, 10);
  eps.EndDocument();

  const TGhostscriptPage page(eps);
  ASSERT_EQ(page.Width(), 300) << page.Messages;
  ASSERT_EQ(page.Height(), 100) << page.Messages;
  // Any warning also fails the test, since the command sends error output to the same place.
  EXPECT_EQ(page.Messages, "");
  struct TProbe {
    double X, Y;
    std::uint32_t Color;
    const char* What;
  };
  const TProbe probes[] = {
      {30, 25, kRed, "filled rectangle"},
      {5, 5, kWhite, "background"},
      {60, 50, kBlue, "stroked line"},
      {64, 50, kWhite, "beside the line"},
      {115, 25, kGreen, "inside the clip"},
      {95, 50, kWhite, "outside the clip"},
      {115, 45, kWhite, "clip ended with the saved state"},
      {105, 55, kBlack, "glyph outline"},
      {120, 70, kWhite, "even-odd hole of the glyph"},
      {25, 70, 0x00FFFF, "filled part of fill-and-stroke"},
      {9, 70, 0x00FFFF, "stroked border of fill-and-stroke"},
      {165, 25, kRed, "image, top left"},
      {175, 25, kGreen, "image, top right"},
      {165, 15, kBlue, "image, bottom left"},
      {175, 15, kWhite, "image, bottom right"},
      {190, 15, kBlue, "colour after an image"},
      {165, 75, kRed, "image drawn again, top left"},
      {165, 65, kBlue, "image drawn again, bottom left"},
      {205, 20, kRed, "masked image, visible half"},
      {215, 20, kWhite, "masked image, hidden half"},
      {205, 70, kBlack, "gray image, dark sample"},
      {215, 70, kWhite, "gray image, light sample"},
      {235, 20, kWhite, "one-bit image with 0 1 decode, set bit"},
      {245, 20, kBlack, "one-bit image with 0 1 decode, clear bit"},
      {235, 70, kBlack, "one-bit image with 1 0 decode, set bit"},
      {245, 70, kWhite, "one-bit image with 1 0 decode, clear bit"},
      {265, 20, kRed, "CMYK image, first pixel"},
      {275, 20, kBlack, "CMYK image, second pixel"},
  };
  for (const TProbe& probe : probes) {
    const std::uint32_t color = page.At(probe.X, probe.Y);
    // Ghostscript's CMYK conversion is close to, not exactly, the pure colours.
    auto near = [](std::uint32_t a, std::uint32_t b) {
      // Compares the channels one by one and allows each a difference of 40 out of 255, so a wrong
      // primary colour still fails.
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 40) return false;
      return true;
    };
    EXPECT_TRUE(near(color, probe.Color)) << probe.What << ": got " << std::hex << color;
  }
}

}  // namespace
}  // namespace pvx
