// The scene outputs other readers must take: BMP pictures of every depth read back by ImageMagick, enhanced
// metafiles (GDI and EMF+) through emf2svg, Windows metafiles through libwmf.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "platform/gdi/bitmap.h"
#include "platform/os/stream.h"
#include "tests/engine/images/raster_oracles.h"

namespace pvx::test {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

int Probe(const std::string& arguments) { return RunCommand(std::string(PVX_PDFPROBE) + " " + arguments + " 2>&1").Status; }

std::size_t Count(const std::string& text, const std::string& pattern) {
  const std::regex expression(pattern);
  return static_cast<std::size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), expression), std::sregex_iterator()));
}

TEST(SceneOutputTest, BMPOfEveryDepthReadsBackAsOurPixels) {
  if (!HaveCommand("convert")) GTEST_SKIP() << "ImageMagick is needed";
  TTempDir folder;
  for (const char* scene : {"alpha", "image", "fillrules"}) {
    for (const char* bits : {"1", "8", "24"}) {
      SCOPED_TRACE(std::string(scene) + " at " + bits + " bits");
      const std::string path = folder.File(std::string(scene) + bits + ".bmp");
      ASSERT_EQ(Probe(std::string("scene ") + scene + " " + ShellQuote(path) + " --bits " + bits), 0);
      const std::string bytes = ReadFileBytes(path);
      TByteViewStream view(bytes);
      TBitmap ours;
      ASSERT_TRUE(ours.LoadFromStream(view));
      EXPECT_EQ(ours.BitsPerPixel(), std::stoi(bits));
      const TRgbPicture theirs = ReadWithImageMagick(path);
      ASSERT_EQ(theirs.Width, kWidth);
      ASSERT_EQ(theirs.Height, kHeight);
      long differing = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) differing += ours.PixelColor(x, y) != theirs.Color(x, y);
      EXPECT_EQ(differing, 0);
    }
  }
}

// Rasterises an SVG at one pixel per unit without anti-aliasing, the way GDI paints.
bool RasteriseSvg(const std::string& svg, const std::string& png, TTempDir& folder) {
  std::string text = ReadFileBytes(svg);
  // emf2svg sizes the picture from its inclusive bounds, one pixel short.
  text = std::regex_replace(text, std::regex(R"(<svg ([^>]*)width="[^"]*" height="[^"]*">)"),
                            "<svg $1width=\"400\" height=\"300\"><style>* { shape-rendering: crispEdges; "
                            "image-rendering: pixelated }</style>");
  const std::string page = folder.File("crisp.svg");
  WriteFileBytes(page, text);
  return Screenshot(page, png, kWidth, kHeight, 0);
}

TEST(SceneOutputTest, GDIMetafilesConvertAndLookLikeTheGDIPicture) {
  if (!HaveCommand("emf2svg-conv") || !HaveCommand("chromium")) GTEST_SKIP() << "emf2svg and chromium are needed";
  // emf2svg draws no clip (none here: GDI keeps none), but it closes every stroked path and fills paths with
  // the nonzero rule whatever the mode: the scenes that stroke open paths or fill even-odd only convert.
  const std::map<std::string, long> compared = {{"clips", 50}, {"alpha", 800}, {"gradient", 50}, {"image", 50},
                                                {"stencil", 50}};
  for (const char* scene : {"fillrules", "capsjoins", "dashes", "clips", "alpha", "gradient", "image", "stencil"}) {
    SCOPED_TRACE(scene);
    TTempDir folder;
    const std::string emf = folder.File("scene.emf"), svg = folder.File("scene.svg");
    ASSERT_EQ(Probe(std::string("scene ") + scene + " " + ShellQuote(emf) + " --gdi"), 0);
    const TCommandResult converted =
        RunCommand("emf2svg-conv -i " + ShellQuote(emf) + " -o " + ShellQuote(svg) + " 2>&1");
    EXPECT_EQ(converted.Status, 0);
    EXPECT_EQ(converted.Output, "");
    const auto budget = compared.find(scene);
    if (budget == compared.end()) continue;
    const std::string ours = folder.File("ours.bmp"), theirs = folder.File("theirs.png");
    ASSERT_EQ(Probe(std::string("scene ") + scene + " " + ShellQuote(ours) + " --gdi"), 0);
    ASSERT_TRUE(RasteriseSvg(svg, theirs, folder));
    const long differing = DifferingPixels(ours, theirs);
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, budget->second);
  }
}

// emf2svg reads EMF+ records (it does not draw them): each scene holds the drawing records it painted.
TEST(SceneOutputTest, EMFPlusMetafilesHoldTheSceneAsEMFPlusRecords) {
  if (!HaveCommand("emf2svg-conv")) GTEST_SKIP() << "emf2svg is needed";
  const struct {
    const char* Scene;
    std::size_t Fills, Strokes, Clips, Images;
  } scenes[] = {{"fillrules", 3, 0, 0, 0}, {"capsjoins", 0, 5, 0, 0}, {"dashes", 0, 4, 0, 0},
                {"clips", 4, 0, 4, 0},     {"alpha", 3, 1, 0, 0},     {"gradient", 2, 0, 1, 0},
                {"image", 0, 0, 0, 3},     {"stencil", 0, 0, 0, 2}};
  for (const auto& expected : scenes) {
    SCOPED_TRACE(expected.Scene);
    TTempDir folder;
    const std::string emf = folder.File("scene.emf");
    ASSERT_EQ(Probe(std::string("scene ") + expected.Scene + " " + ShellQuote(emf)), 0);
    EXPECT_EQ(RunCommand("emf2svg-conv -p -i " + ShellQuote(emf) + " -o " + ShellQuote(folder.File("scene.svg")) +
                         " 2>&1")
                  .Output,
              "");
    const TCommandResult analysed = RunCommand("emf2svg-conv -p -v -i " + ShellQuote(emf) + " -o /dev/null 2>&1");
    ASSERT_EQ(analysed.Status, 0);
    const std::string& log = analysed.Output;
    EXPECT_EQ(Count(log, R"(U_PMR_Header .*\n.*\n.*IsDual:Y)"), 1u);
    EXPECT_EQ(Count(log, R"(U_PMR_FillPath )"), expected.Fills);
    EXPECT_EQ(Count(log, R"(U_PMR_DrawPath )"), expected.Strokes);
    EXPECT_EQ(Count(log, R"(U_PMR_SetClipPath )"), expected.Clips);
    EXPECT_EQ(Count(log, R"(U_PMR_DrawImagePoints )"), expected.Images);
    EXPECT_EQ(Count(log, R"(U_PMR_EndOfFile )"), 1u);
  }
}

// libwmf lays the picture out anew (it fits the drawn bounds to the page) and leaves polylines filled, so
// the check is on what it read: one element per painting call, fill rules as the scene set them (the clip
// scene's even-odd clip leaves even-odd in force for the fills after it).
TEST(SceneOutputTest, WindowsMetafilesParseWithLibwmf) {
  if (!HaveCommand("wmf2svg")) GTEST_SKIP() << "libwmf is needed";
  const struct {
    const char* Scene;
    std::size_t Filled, EvenOdd, Lines, Images;
  } scenes[] = {{"fillrules", 3, 1, 0, 0}, {"capsjoins", 0, 0, 5, 0}, {"dashes", 0, 0, 4, 0},
                {"clips", 4, 3, 0, 0},     {"alpha", 3, 0, 1, 0},     {"gradient", 1, 1, 0, 0},
                {"image", 0, 0, 0, 1}};
  for (const auto& expected : scenes) {
    SCOPED_TRACE(expected.Scene);
    TTempDir folder;
    const std::string wmf = folder.File("scene.wmf"), svg = folder.File("scene.svg");
    ASSERT_EQ(Probe(std::string("scene ") + expected.Scene + " " + ShellQuote(wmf)), 0);
    const TCommandResult converted = RunCommand("wmf2svg -o " + ShellQuote(svg) + " " + ShellQuote(wmf) + " 2>&1");
    ASSERT_EQ(converted.Status, 0) << converted.Output;
    const std::string text = ReadFileBytes(svg);
    EXPECT_EQ(Count(text, "<path "), expected.Filled);
    EXPECT_EQ(Count(text, "fill-rule:evenodd"), expected.EvenOdd);
    EXPECT_EQ(Count(text, "<polyline "), expected.Lines);
    EXPECT_EQ(Count(text, "<image "), expected.Images);
  }
}

}  // namespace
}  // namespace pvx::test
