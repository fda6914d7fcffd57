// The drawing back-end against outside painters: each test scene of `pdfprobe scene` is also written here as
// PostScript and painted by Ghostscript. The scene bodies call procedures whose definitions say what each
// target is meant to paint: everything (GDI+), whole pixels without anti-aliasing, alpha, dashes, caps,
// joins, clipping, shadings and parallelogram images (GDI), or paths with their colours only (the HTML5
// page, painted by headless Chromium).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/pdf_numbers.h"
#include "platform/gdi/bitmap.h"
#include "platform/os/stream.h"
#include "tests/engine/images/raster_oracles.h"

namespace pvx::test {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

enum class TMode { GDIPlus, GDI, HTML };

// Shared by every mode: the page, y running down as on the device, colours kept by FC and SC, shapes.
constexpr const char* kCommon = R"(%!PS
<< /PageSize [400 300] /PageUsesTransparency true >> setpagedevice
0 300 translate 1 -1 scale false setstrokeadjust 0 0 .setfilladjust2
0 .pushpdf14devicefilter
/FC {/fb exch def /fg exch def /fr exch def} def 0 0 0 FC
/SC {/sb exch def /sg exch def /sr exch def} def 0 0 0 SC
/F {fr fg fb setrgbcolor} def
/S {sr sg sb setrgbcolor} def
/RECT {/hh exch def /ww exch def /yy exch def /xx exch def
  xx yy m xx ww add yy l xx ww add yy hh add l xx yy hh add l h} def
/CIRCLE {/rr exch def /cy exch def /cx exch def /kk rr 0.5522847498 mul def
  cx rr add cy m
  cx rr add cy kk add cx kk add cy rr add cx cy rr add c
  cx kk sub cy rr add cx rr sub cy kk add cx rr sub cy c
  cx rr sub cy kk sub cx kk sub cy rr sub cx cy rr sub c
  cx kk add cy rr sub cx rr add cy kk sub cx rr add cy c h} def
/STAR {/rr exch def /cy exch def /cx exch def
  0 1 4 {/i exch def /a -90 144 i mul add def
    cx rr a cos mul add cy rr a sin mul add i 0 eq {m} {l} ifelse} for h} def
/DeviceRGB setcolorspace
)";

constexpr const char* kGDIPlusProcedures = R"(
/m {moveto} def /l {lineto} def /c {curveto} def /h {closepath} def
/NZFILL {F fill} def /EOFILL {F eofill} def
/W {setlinewidth} def /CAP {setlinecap} def /JOIN {setlinejoin} def /ML {setmiterlimit} def /DASH {setdash} def
/fa 1 def /sa 1 def
/FA {dup /fa exch def .setfillconstantalpha} def /SA {/sa exch def} def
% Ghostscript strokes with the fill alpha.
/STROKE {sa .setfillconstantalpha S stroke fa .setfillconstantalpha} def
/CLIP {clip newpath} def /EOCLIP {eoclip newpath} def
/SH {shfill} def /PATFILL {gsave clip shfill grestore newpath} def
/GRAPHIC {image} def /BITMAP {image} def /KEYED {image} def /MASK {F imagemask} def
)";

// Whole pixels, round pens at least one pixel wide whose lines run through pixel centres, no alpha, dashes,
// clips, shadings; only plain bitmap copies among the images.
constexpr const char* kGDIProcedures = R"(
/m {round exch round exch moveto} def /l {round exch round exch lineto} def /h {closepath} def
/c {6 {round 6 1 roll} repeat curveto} def
/NZFILL {F fill} def /EOFILL {F eofill} def
/STROKE {S strokepath
  [ {0.5 add exch 0.5 add exch /moveto cvx} {0.5 add exch 0.5 add exch /lineto cvx}
    {6 {0.5 add 6 1 roll} repeat /curveto cvx} {/closepath cvx} pathforall ] cvx newpath exec fill} def
1 setlinecap 1 setlinejoin
/W {round dup 1 lt {pop 1} if setlinewidth} def /CAP {pop} def /JOIN {pop} def /ML {pop} def /DASH {pop pop} def
/FA {pop} def /SA {pop} def
/CLIP {newpath} def /EOCLIP {newpath} def
/SH {pop} def /PATFILL {pop F fill} def
/GRAPHIC {pop} def /BITMAP {image} def /KEYED {pop} def /MASK {pop} def
)";

// The canvas's defaults (one pixel wide butt lines, miter joins, nonzero fills); a clip path stays the path
// that the sh fill paints.
constexpr const char* kHTMLProcedures = R"(
/m {moveto} def /l {lineto} def /c {curveto} def /h {closepath} def
/NZFILL {F fill} def /EOFILL {F fill} def /STROKE {S stroke} def
1 setlinewidth 0 setlinecap 0 setlinejoin 10 setmiterlimit
/W {pop} def /CAP {pop} def /JOIN {pop} def /ML {pop} def /DASH {pop pop} def
/FA {pop} def /SA {pop} def
/CLIP {} def /EOCLIP {} def
/SH {pop F fill} def /PATFILL {pop F fill} def
/GRAPHIC {pop} def /BITMAP {pop} def /KEYED {pop} def /MASK {pop} def
)";

std::string Number(double value) { return FloatToPDFText(6, value); }

// The image matrix that puts a width x height picture onto the parallelogram whose top-left, top-right and
// bottom-left corners are given (the inverse of the map from picture to page).
std::string ImageMatrix(int width, int height, double x0, double y0, double x1, double y1, double x2, double y2) {
  const double ax = (x1 - x0) / width, ay = (y1 - y0) / width, bx = (x2 - x0) / height, by = (y2 - y0) / height;
  const double det = ax * by - bx * ay;
  return "[" + Number(by / det) + " " + Number(-ay / det) + " " + Number(-bx / det) + " " + Number(ax / det) + " " +
         Number((bx * y0 - by * x0) / det) + " " + Number((ay * x0 - ax * y0) / det) + "]";
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "<";
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text + ">";
}

// The probe's four by three picture, as R, G, B bytes.
std::string ColourImageSamples() {
  static constexpr std::uint32_t kPixels[3][4] = {{0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF},
                                                  {0xFFFF00, 0xFF00FF, 0x000000, 0xFFFFFF},
                                                  {0x0080FF, 0x800080, 0x808080, 0x006400}};
  std::string samples;
  for (const auto& row : kPixels)
    for (std::uint32_t color : row) {
      samples += static_cast<char>(color & 0xFF);
      samples += static_cast<char>((color >> 8) & 0xFF);
      samples += static_cast<char>((color >> 16) & 0xFF);
    }
  return samples;
}

std::string KeyedImageSamples() {
  std::string samples;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool middle = (x == 3 || x == 4) && (y == 3 || y == 4);
      const bool cross = x == 3 || x == 4 || y == 3 || y == 4;
      samples += middle ? std::string("\xFF\x00\x00", 3) : cross ? std::string(3, '\0') : std::string(3, '\xFF');
    }
  return samples;
}

std::string StencilBits() {
  static constexpr const char* kRows[] = {"................", ".######..######.", ".#....#..#....#.",
                                          ".#.##.#..#.##.#.", ".#.##.#..#.##.#.", ".#....#..#....#.",
                                          ".######..######.", "................", "..############..",
                                          "..#..........#..", "..############..", "................"};
  std::string bits;
  for (const char* row : kRows)
    for (int byte = 0; byte < 2; ++byte) {
      unsigned value = 0;
      for (int bit = 0; bit < 8; ++bit) value = (value << 1) | (row[byte * 8 + bit] == '#' ? 1u : 0u);
      bits += static_cast<char>(value);
    }
  return bits;
}

std::string ImageDictionary(int width, int height, int bits, const std::string& decode, const std::string& matrix,
                            const std::string& samples, const std::string& extra = "") {
  return "<< /ImageType 1 /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
         " /BitsPerComponent " + std::to_string(bits) + " /Decode " + decode + " /ImageMatrix " + matrix +
         " /DataSource " + Hex(samples) + " /Interpolate false " + extra + ">>";
}

std::string SceneBody(const std::string& name) {
  if (name == "fillrules")
    return R"(
1 0 0 FC newpath 100 130 90 STAR NZFILL
0 0 1 FC newpath 300 130 90 STAR EOFILL
0 0.50196 0 FC newpath 40 235 320 50 RECT 60 245 m 60 275 l 340 275 l 340 245 l h NZFILL
)";
  if (name == "capsjoins")
    return R"(
0 0.12549 0.50196 SC 16 W
0 1 2 {/k exch def k CAP k JOIN
  newpath 40 130 k mul add 130 m 85 130 k mul add 40 l 130 130 k mul add 130 l STROKE} for
0 CAP 0 JOIN
10 ML newpath 60 280 m 100 180 l 140 280 l STROKE
1.5 ML newpath 220 280 m 260 180 l 300 280 l STROKE
)";
  if (name == "dashes")
    return R"(
0 0 0 SC 8 W
[30 15] 0 DASH 0 CAP newpath 30 40 m 370 40 l STROKE
[40 10 10 10] 20 DASH 0 CAP newpath 30 90 m 370 90 l STROKE
[0 20] 0 DASH 1 CAP newpath 30 140 m 370 140 l STROKE
6 W [25 12] 0 DASH 1 CAP newpath 30 260 m 130 160 270 320 370 200 c STROKE
)";
  if (name == "clips")
    return R"(
gsave
newpath 200 150 120 CIRCLE CLIP
0.50196 1 0.50196 FC newpath 0 0 400 300 RECT NZFILL
gsave
newpath 100 60 200 180 RECT 150 100 100 100 RECT EOCLIP
0 0.50196 1 FC newpath 0 0 400 300 RECT NZFILL
grestore
1 0 0 FC newpath 0 135 400 30 RECT NZFILL
grestore
0 0 0 FC newpath 10 10 40 40 RECT NZFILL
)";
  if (name == "alpha")
    return R"(
0.5 FA
1 0 0 FC newpath 150 120 80 CIRCLE NZFILL
0 1 0 FC newpath 250 120 80 CIRCLE NZFILL
0 0 1 FC newpath 200 200 80 CIRCLE NZFILL
0.4 SA 0 0 0 SC 20 W newpath 30 280 m 370 20 l STROKE
)";
  if (name == "gradient")
    return R"(
0.50196 0.50196 0.50196 FC
newpath 20 20 360 110 RECT
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 300 0] /Extend [false false]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> PATFILL
gsave
newpath 20 160 360 120 RECT CLIP
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [50 160 350 280] /Extend [true true]
   /Function << /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [
     << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [1 0 1] /N 1 >>
     << /FunctionType 2 /Domain [0 1] /C0 [1 0 1] /C1 [0 1 1] /N 1 >> ] >> >> SH
grestore
)";
  if (name == "image")
    return ImageDictionary(4, 3, 8, "[0 1 0 1 0 1]", ImageMatrix(4, 3, 40, 40, 200, 70, 70, 160), ColourImageSamples()) +
           " GRAPHIC\n" +
           ImageDictionary(4, 3, 8, "[0 1 0 1 0 1]", ImageMatrix(4, 3, 240, 40, 360, 40, 240, 130), ColourImageSamples()) +
           " BITMAP\n" + "<< /ImageType 4 /MaskColor [255 255 255 255 255 255] /Width 8 /Height 8 " +
           "/BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix " + ImageMatrix(8, 8, 240, 170, 360, 170, 240, 280) +
           " /DataSource " + Hex(KeyedImageSamples()) + " /Interpolate false >> KEYED\n";
  if (name == "stencil")
    return "1 0 0 FC " +
           ImageDictionary(16, 12, 1, "[1 0]", ImageMatrix(16, 12, 40, 40, 360, 40, 40, 150), StencilBits()) +
           " MASK\n0 0 1 FC " +
           ImageDictionary(16, 12, 1, "[1 0]", ImageMatrix(16, 12, 60, 180, 340, 200, 40, 290), StencilBits()) +
           " MASK\n";
  return {};
}

std::string ScenePostScript(const std::string& name, TMode mode) {
  const char* procedures = mode == TMode::GDIPlus ? kGDIPlusProcedures : mode == TMode::GDI ? kGDIProcedures
                                                                                             : kHTMLProcedures;
  return std::string(kCommon) + procedures + SceneBody(name) + "\n.poppdf14devicefilter\nshowpage\n";
}

std::string Probe(const std::string& arguments) {
  return std::string(PVX_PDFPROBE) + " " + arguments + " 2>&1";
}

// Pixels allowed to differ (by more than 10%) between our picture and the outside painter's, per scene and
// target; each counts edge pixels only: anti-aliasing, whole-pixel rounding and sampling of scaled images.
struct TBudget {
  long GDIPlus;
  long GDI;
  long HTML;
};

const std::map<std::string, TBudget>& Budgets() {
  static const std::map<std::string, TBudget> budgets = {
      // The clip circle's edge is aliased here and smooth in the supersampled Ghostscript picture; Ghostscript
      // starts an unextended shading one pixel early; scaled images differ where a cell edge meets a pixel
      // centre; GDI rounds curve control points; Chromium draws one-pixel diagonals its own way.
      {"fillrules", {50, 50, 50}},   {"capsjoins", {50, 100, 50}}, {"dashes", {50, 300, 300}},
      {"clips", {600, 50, 50}},      {"alpha", {50, 400, 800}},    {"gradient", {200, 50, 50}},
      {"image", {100, 50, 50}},      {"stencil", {300, 50, 50}}};
  return budgets;
}

class SceneTest : public ::testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    if (!HaveCommand("gs") || !HaveCommand("compare")) GTEST_SKIP() << "Ghostscript and ImageMagick are needed";
  }
  TTempDir fFolder;
};

TEST_P(SceneTest, GDIPlusPaintsWhatGhostscriptPaints) {
  const std::string ours = fFolder.File("ours.png"), theirs = fFolder.File("gs.png");
  ASSERT_EQ(RunCommand(Probe("scene " + GetParam() + " " + ShellQuote(ours))).Status, 0);
  // Images are sampled, not anti-aliased, on both sides.
  const bool sampled = GetParam() == "image" || GetParam() == "stencil";
  ASSERT_TRUE(RenderPostScript(ScenePostScript(GetParam(), TMode::GDIPlus), theirs, kWidth, kHeight, !sampled));
  const long differing = DifferingPixels(ours, theirs);
  EXPECT_GE(differing, 0);
  EXPECT_LE(differing, Budgets().at(GetParam()).GDIPlus);
}

TEST_P(SceneTest, GDIPaintsWhatGhostscriptPaintsWithoutTheGDIPlusFeatures) {
  const std::string ours = fFolder.File("ours.bmp"), theirs = fFolder.File("gs.png");
  ASSERT_EQ(RunCommand(Probe("scene " + GetParam() + " " + ShellQuote(ours) + " --gdi")).Status, 0);
  ASSERT_TRUE(RenderPostScript(ScenePostScript(GetParam(), TMode::GDI), theirs, kWidth, kHeight, false));
  const long differing = DifferingPixels(ours, theirs);
  EXPECT_GE(differing, 0);
  EXPECT_LE(differing, Budgets().at(GetParam()).GDI);
}

TEST_P(SceneTest, ChromiumPaintsTheHTMLPageAsItsStatementsSay) {
  if (!HaveCommand("chromium")) GTEST_SKIP() << "chromium is needed";
  const std::string page = fFolder.File("page.html"), shot = fFolder.File("shot.png"), theirs = fFolder.File("gs.png");
  ASSERT_EQ(RunCommand(Probe("scene " + GetParam() + " " + ShellQuote(page))).Status, 0);
  // The body's default margin puts the canvas 8 pixels in.
  ASSERT_TRUE(Screenshot(page, shot, kWidth, kHeight, 8));
  ASSERT_TRUE(RenderPostScript(ScenePostScript(GetParam(), TMode::HTML), theirs, kWidth, kHeight, true));
  const long differing = DifferingPixels(shot, theirs);
  EXPECT_GE(differing, 0);
  EXPECT_LE(differing, Budgets().at(GetParam()).HTML);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneTest,
                         ::testing::Values("fillrules", "capsjoins", "dashes", "clips", "alpha", "gradient", "image",
                                           "stencil"));

}  // namespace
}  // namespace pvx::test
