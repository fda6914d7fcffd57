#include "engine/fonts/simple_truetype_rasterizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fonts/ttf_vector_converter.h"
#include "tests/engine/fonts/truetype_test_support.h"

namespace pvx {
namespace {

using test::TRecordingCanvas;

// The converter's cubic segments of a quadratic outline, turned back into quadratic ones: the control point B
// of a cubic from P0 is (3 Ctrl1 - P0) / 2.
std::vector<test::TSegment> QuadraticSegments(const std::vector<TPDFShapeCommand>& commands) {
  std::vector<TPDFShapeCommand> quadratic;
  TPDFPoint current{0, 0};
  for (const TPDFShapeCommand& c : commands) {
    if (c.Kind == TPDFShapeCommandKind::CurveTo) {
      quadratic.push_back(
          {TPDFShapeCommandKind::QuadCurveTo, (3 * c.x1 - current.x) / 2, (3 * c.y1 - current.y) / 2, c.x3, c.y3});
      current = {c.x3, c.y3};
    } else {
      quadratic.push_back(c);
      if (c.Kind == TPDFShapeCommandKind::MoveTo || c.Kind == TPDFShapeCommandKind::LineTo) current = {c.x1, c.y1};
    }
  }
  return test::SegmentsOf(quadratic, 1);
}

// "GID:" and "CID:" keys outline the character of that code at 1000 units per em, as FreeType reads the face.
TEST(SimpleTrueTypeRasterizer, OutlinesCharactersOfTheInstalledFace) {
  const test::TFreeTypeFont oracle(test::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  ASSERT_TRUE(oracle.SelectCharmap(3, 1));
  TPDFSimpleTrueTypeRasterizer rasterizer;
  rasterizer.GetFont().Name = "DejaVu Sans";
  EXPECT_EQ(rasterizer.GetGlyphScale(), 1.0);
  for (const auto& [key, code] : std::vector<std::pair<std::string, char>>{{"GID:65", 'A'}, {"CID:103", 'g'}}) {
    SCOPED_TRACE(key);
    TRecordingCanvas canvas;
    EXPECT_TRUE(rasterizer.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, key));
    std::vector<test::TSegment> expected = oracle.Outline(oracle.CharIndex(static_cast<unsigned char>(code)));
    for (test::TSegment& segment : expected)
      for (TPDFPoint& p : segment.Points) p = {p.x * 1000 / 2048, p.y * 1000 / 2048};
    test::ExpectSameSegments(expected, QuadraticSegments(canvas.Commands), 0.25, key);
    EXPECT_EQ(canvas.Commands.back().Kind, TPDFShapeCommandKind::ClosePath);
  }
}

TEST(SimpleTrueTypeRasterizer, PlacementAndKeysWithoutCode) {
  TPDFSimpleTrueTypeRasterizer rasterizer;
  rasterizer.GetFont().Name = "DejaVu Sans";
  TRecordingCanvas plain, placed;
  rasterizer.DrawGlyph(plain, {1, 0, 0, 1, 0, 0}, 0, 0, "GID:73");
  rasterizer.DrawGlyph(placed, {2, 0, 0, 2, 5, 0}, 250, 10, "GID:73");
  ASSERT_EQ(plain.Commands.size(), placed.Commands.size());
  ASSERT_FALSE(plain.Commands.empty());
  EXPECT_DOUBLE_EQ(placed.Commands[0].x1, (plain.Commands[0].x1 + 250) * 2 + 5);
  EXPECT_DOUBLE_EQ(placed.Commands[0].y1, (plain.Commands[0].y1 + 10) * 2);

  // Code 0 and keys that carry no code outline character 0 and report it.
  for (const char* key : {"GID:0", "A", "CID:x"}) {
    TRecordingCanvas canvas;
    EXPECT_FALSE(rasterizer.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, key)) << key;
  }
}

TEST(TTFToVectorConverter, OutlinesAtTheFontSize) {
  TTTFToVectorConverter converter;
  EXPECT_EQ(converter.WorkFont.Name, "Arial");
  EXPECT_EQ(converter.WorkFont.Size, 28);
  TFont font;
  font.Name = "DejaVu Sans";
  font.Size = 1536;  // 2048 pixels per em at the screen's 96 pixels per inch: font units
  converter.SetFont(font);
  converter.GetGlyphOutline('l');
  const test::TFreeTypeFont oracle(test::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  ASSERT_TRUE(oracle.SelectCharmap(3, 1));
  const std::vector<test::TSegment> expected = oracle.Outline(oracle.CharIndex('l'));
  // "l" is one rectangle: a start and three lines, the fourth side implied by the close.
  ASSERT_EQ(expected.size(), 5u);
  ASSERT_EQ(converter.Curves.Starts.size(), 1u);
  ASSERT_EQ(converter.Curves.Segments[0].size(), 3u);
  EXPECT_EQ(converter.Curves.Starts[0].x, expected[0].Points[0].x);
  EXPECT_EQ(converter.Curves.Starts[0].y, expected[0].Points[0].y);
  for (std::size_t i = 0; i < 3; ++i) {
    const TFontLine* line = std::get_if<TFontLine>(&converter.Curves.Segments[0][i]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->ToPoint.x, expected[i + 1].Points[0].x);
    EXPECT_EQ(line->ToPoint.y, expected[i + 1].Points[0].y);
  }
  converter.GetGlyphOutline(-1);
  EXPECT_TRUE(converter.Curves.Starts.empty());
}

}  // namespace
}  // namespace pvx
