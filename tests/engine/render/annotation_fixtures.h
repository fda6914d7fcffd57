// Small pages that other readers draw and read alike, each with the area of the page (72 DPI pixels, top row
// 0) where a fault shows and the words pdftotext -raw reads: Type 3 fonts whose FontMatrix turns or slants the
// glyphs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/render/render_test_support.h"

namespace pvx::test {

struct TAnnotationFixture {
  const char* Name;
  std::string Pdf;
  // Left, top, width and height of the area that shows the fault, on a 200 x 200 point page.
  int X, Y, Width, Height;
  std::u16string Words;
};

inline std::ostream& operator<<(std::ostream& out, const TAnnotationFixture& fixture) { return out << fixture.Name; }

inline std::string FixturePage(const std::string& content, const std::string& resources,
                               const std::vector<std::string>& extra, const std::string& pageEntries,
                               const std::string& catalogEntries = "") {
  TPageParts parts(content, resources, extra);
  parts.PageEntries = pageEntries;
  parts.CatalogEntries = catalogEntries;
  parts.MediaBox = "[0 0 200 200]";
  return OnePagePdf(parts);
}

// A line in a Type 3 font whose FontMatrix turns the glyphs by 30 degrees, and one in a font whose FontMatrix
// slants them, its middle pair raised by 8 points: a square glyph A and a triangle B, 600 units wide.
inline TAnnotationFixture TurnedType3Fixture() {
  const auto font = [](const char* matrix) {
    return std::string("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix ") + matrix +
           " /CharProcs << /A 7 0 R /B 8 0 R >> /Encoding << /Type /Encoding /Differences [65 /A /B] >> "
           "/FirstChar 65 /LastChar 66 /Widths [600 600] >>";
  };
  return {"TurnedType3",
          FixturePage("BT /R 20 Tf 10 150 Td (ABABAB) Tj ET BT /S 20 Tf 10 60 Td (AB) Tj 8 Ts (AB) Tj 0 Ts (AB) Tj ET",
                      "<< /Font << /R 5 0 R /S 6 0 R >> >>",
                      {font("[0.000866 0.0005 -0.0005 0.000866 0 0]"), font("[0.001 0 0.0005 0.001 0 0]"),
                       StreamBody("", "600 0 0 0 500 500 d1 50 0 400 500 re f"),
                       StreamBody("", "600 0 0 0 500 500 d1 50 0 m 450 0 l 250 500 l f")},
                      ""),
          0, 20, 100, 140, u"ABABAB ABABAB"};
}

inline std::vector<TAnnotationFixture> AnnotationFixtures() {
  return {TurnedType3Fixture()};
}

}  // namespace pvx::test
