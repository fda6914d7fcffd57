#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <string>
#include <vector>

#include "platform/fonts/installed_fonts.h"

namespace pvx {
namespace {

// A drawn segment: 'L' line, 'Q' quadratic (control, end), 'C' cubic, each starting where the last ended; a
// contour starts with 'M'.
struct TPiece {
  char Kind;
  std::vector<TGlyphOutlinePoint> Points;
};

// The pieces of native records: each quadratic record's controls curve through the midpoints between them,
// and every contour closes with a line back to its start unless it ends there.
std::vector<TPiece> PiecesOf(const std::vector<TGlyphPolygon>& polygons) {
  std::vector<TPiece> pieces;
  for (const TGlyphPolygon& polygon : polygons) {
    pieces.push_back({'M', {polygon.Start}});
    TGlyphOutlinePoint current = polygon.Start;
    for (const TGlyphCurve& curve : polygon.Curves) {
      const std::vector<TGlyphOutlinePoint>& p = curve.Points;
      if (curve.Kind == TGlyphCurveKind::Line) {
        for (const TGlyphOutlinePoint& point : p) pieces.push_back({'L', {current = point}});
      } else if (curve.Kind == TGlyphCurveKind::QuadraticSpline) {
        for (std::size_t j = 0; j + 1 < p.size(); ++j) {
          current =
              j + 2 == p.size() ? p[j + 1] : TGlyphOutlinePoint{(p[j].x + p[j + 1].x) / 2, (p[j].y + p[j + 1].y) / 2};
          pieces.push_back({'Q', {p[j], current}});
        }
      } else {
        for (std::size_t j = 0; j + 2 < p.size(); j += 3) pieces.push_back({'C', {p[j], p[j + 1], current = p[j + 2]}});
      }
    }
    if (!(current == polygon.Start)) pieces.push_back({'L', {polygon.Start}});
  }
  return pieces;
}

// FreeType's own decomposition of the glyph in font units times scale, the closing line dropped where the
// contour already ends at its start.
std::vector<TPiece> FreeTypePieces(const char* file, unsigned glyph, double scale) {
  FT_Library library;
  FT_Face face;
  std::vector<TPiece> pieces;
  if (FT_Init_FreeType(&library) != 0) return pieces;
  if (FT_New_Face(library, file, 0, &face) == 0) {
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
      struct TSink {
        std::vector<TPiece>* Pieces;
        double Scale;
        TGlyphOutlinePoint Current;
        TGlyphOutlinePoint P(const FT_Vector* v) const { return {v->x * Scale, v->y * Scale}; }
      } sink{&pieces, scale, {}};
      FT_Outline_Funcs funcs{};
      funcs.move_to = [](const FT_Vector* to, void* u) {
        auto* s = static_cast<TSink*>(u);
        s->Pieces->push_back({'M', {s->Current = s->P(to)}});
        return 0;
      };
      funcs.line_to = [](const FT_Vector* to, void* u) {
        auto* s = static_cast<TSink*>(u);
        if (!(s->P(to) == s->Current)) s->Pieces->push_back({'L', {s->Current = s->P(to)}});
        return 0;
      };
      funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
        auto* s = static_cast<TSink*>(u);
        s->Pieces->push_back({'Q', {s->P(c), s->Current = s->P(to)}});
        return 0;
      };
      funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
        auto* s = static_cast<TSink*>(u);
        s->Pieces->push_back({'C', {s->P(c1), s->P(c2), s->Current = s->P(to)}});
        return 0;
      };
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return pieces;
}

void ExpectSamePieces(const std::vector<TPiece>& expected, const std::vector<TPiece>& actual, double tolerance) {
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(expected[i].Kind, actual[i].Kind) << "piece " << i;
    ASSERT_EQ(expected[i].Points.size(), actual[i].Points.size());
    for (std::size_t j = 0; j < expected[i].Points.size(); ++j) {
      EXPECT_NEAR(expected[i].Points[j].x, actual[i].Points[j].x, tolerance) << "piece " << i;
      EXPECT_NEAR(expected[i].Points[j].y, actual[i].Points[j].y, tolerance) << "piece " << i;
    }
  }
}

// Quadratic outlines come as B-spline records, PostScript outlines as cubic records; both give back what
// FreeType reads from the face's file (within its rounding of implied midpoints to whole font units).
TEST(TInstalledFontFace, GlyphOutlines) {
  struct TCase {
    const char* Face;
    const char* File;
    std::uint32_t Code;
    bool ByGlyphIndex;
    unsigned Glyph;  // 0: the character's glyph, as FreeType finds it
    double UnitsPerEm;
  };
  const TCase cases[] = {
      {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 'a', false, 0, 2048},
      {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0x00E9, false, 0, 2048},
      {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 36, true, 36, 2048},
      {"Liberation Serif", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 'S', false, 0, 2048},
      {"Nimbus Sans", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 'g', false, 0, 1000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Face) + " " + std::to_string(c.Code));
    const TInstalledFontFace face(c.Face, false, false);
    ASSERT_EQ(face.FaceName(), c.Face);
    const double emPixels = 1000;
    const std::vector<TGlyphPolygon> outline = face.GetGlyphOutline(c.Code, c.ByGlyphIndex, emPixels);
    ASSERT_FALSE(outline.empty());
    unsigned glyph = c.Glyph;
    if (glyph == 0) {
      FT_Library library;
      FT_Face ftFace;
      ASSERT_EQ(FT_Init_FreeType(&library), 0);
      ASSERT_EQ(FT_New_Face(library, c.File, 0, &ftFace), 0);
      glyph = FT_Get_Char_Index(ftFace, c.Code);
      FT_Done_Face(ftFace);
      FT_Done_FreeType(library);
    }
    const double scale = emPixels / c.UnitsPerEm;
    ExpectSamePieces(FreeTypePieces(c.File, glyph, scale), PiecesOf(outline), scale / 2 + 1e-9);
  }
}

TEST(TInstalledFontFace, GlyphOutlinesOfGlyphsWithoutOne) {
  const TInstalledFontFace face("DejaVu Sans", false, false);
  EXPECT_TRUE(face.GetGlyphOutline(' ', false, 1000).empty());
  EXPECT_TRUE(face.GetGlyphOutline(60000, true, 1000).empty());
  // A character the face lacks gives its missing glyph.
  EXPECT_EQ(face.GetGlyphOutline(0xE000, false, 1000).size(), face.GetGlyphOutline(0, true, 1000).size());
}

}  // namespace
}  // namespace pvx
