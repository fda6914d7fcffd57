// Small pages of annotations and Type 3 text that other readers draw and read alike, each with the area of
// the page (72 DPI pixels, top row 0) where a fault shows and the words pdftotext -raw reads: appearances
// turned by their own Matrix, annotations in optional-content groups that are off, an annotation written in
// place in /Annots, an isolated group that is both a page XObject and an appearance, and Type 3 fonts whose
// FontMatrix turns or slants the glyphs.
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

inline const std::string kFixtureHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// An appearance stream that reads Helvetica as /H from object 5.
inline std::string FixtureAppearance(const std::string& entries, const std::string& content) {
  return StreamBody("/Type /XObject /Subtype /Form " + entries + " /Resources << /Font << /H 5 0 R >> >>", content);
}

// Three text fields whose appearances (a framed box of 120 x 40 with a word) their Matrix turns a quarter
// either way and by 30 degrees, as on pages turned by /Rotate.
inline TAnnotationFixture TurnedAppearancesFixture() {
  const auto field = [](const char* word, const char* rect, int appearance) {
    return std::string("<< /Type /Annot /Subtype /Widget /FT /Tx /T (") + word + ") /V (" + word +
           ") /DA (/H 20 Tf 0 g) /Rect " + rect + " /AP << /N " + std::to_string(appearance) + " 0 R >> >>";
  };
  const auto appearance = [](const char* word, const char* matrix) {
    return FixtureAppearance(std::string("/BBox [0 0 120 40] /Matrix ") + matrix,
                             std::string("0.8 0.9 1 rg 0 0 120 40 re f 0 0 1 RG 2 w 1 1 118 38 re S BT /H 20 Tf 0 g "
                                         "6 12 Td (") + word + ") Tj ET");
  };
  return {"TurnedAppearances",
          FixturePage("", "<< >>",
                      {kFixtureHelvetica, field("Turned", "[20 20 60 140]", 9), field("Upward", "[140 60 180 180]", 10),
                       field("Slanted", "[70 150 130 190]", 11), appearance("Turned", "[0 1 -1 0 0 0]"),
                       appearance("Upward", "[0 -1 1 0 0 0]"), appearance("Slanted", "[0.866 0.5 -0.5 0.866 0 0]")},
                      "/Annots [6 0 R 7 0 R 8 0 R]",
                      "/AcroForm << /Fields [6 0 R 7 0 R 8 0 R] /DR << /Font << /H 5 0 R >> >> >>"),
          20, 10, 160, 170, u"Turned Upward Slanted"};
}

// A coloured box of 100 x 30 with a word.
inline std::string FixtureBox(const char* colour, const char* word) {
  return FixtureAppearance("/BBox [0 0 100 30]", std::string(colour) + " rg 0 0 100 30 re f BT /H 16 Tf 0 g 5 8 Td (" +
                                                     word + ") Tj ET");
}

// Three notes: one in a group that is off, one in a group that is on, one under a membership dictionary that
// wants both groups on.
inline TAnnotationFixture HiddenGroupsFixture() {
  const auto note = [](const char* rect, int group, int appearance) {
    return std::string("<< /Type /Annot /Subtype /FreeText /Rect ") + rect + " /OC " + std::to_string(group) +
           " 0 R /AP << /N " + std::to_string(appearance) + " 0 R >> >>";
  };
  return {"HiddenGroups",
          FixturePage("", "<< >>",
                      {kFixtureHelvetica, note("[20 150 120 180]", 12, 9), note("[20 100 120 130]", 13, 10),
                       note("[20 50 120 80]", 14, 11), FixtureBox("1 0 0", "Hidden"), FixtureBox("0 1 0", "Shown"),
                       FixtureBox("0 0 1", "Masked"), "<< /Type /OCG /Name (Off) >>", "<< /Type /OCG /Name (On) >>",
                       "<< /Type /OCMD /OCGs [12 0 R 13 0 R] /P /AllOn >>"},
                      "/Annots [6 0 R 7 0 R 8 0 R]",
                      "/OCProperties << /OCGs [12 0 R 13 0 R] /D << /OFF [12 0 R] >> >>"),
          20, 20, 100, 130, u"Shown"};
}

inline TAnnotationFixture AnnotationInPlaceFixture() {
  return {"AnnotationInPlace",
          FixturePage("", "<< >>", {kFixtureHelvetica, FixtureBox("1 1 0", "Direct")},
                      "/Annots [<< /Type /Annot /Subtype /FreeText /Rect [40 80 160 116] /AP << /N 6 0 R >> >>]"),
          40, 84, 120, 36, u"Direct"};
}

// An isolated group that paints red in Difference, shown by the page and as a square's appearance: on its own
// layer red stays red (drawn straight onto the white page it would turn cyan).
inline TAnnotationFixture GroupAlsoAnAppearanceFixture() {
  return {"GroupAlsoAnAppearance",
          FixturePage("q 1 0 0 1 20 20 cm /G Do Q", "<< /XObject << /G 5 0 R >> >>",
                      {StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 60 60] /Group << /S /Transparency /I true >> "
                                  "/Resources << /ExtGState << /D << /BM /Difference >> >> >>",
                                  "/D gs 1 0 0 rg 0 0 60 60 re f"),
                       "<< /Type /Annot /Subtype /Square /Rect [110 110 170 170] /AP << /N 5 0 R >> >>"},
                      "/Annots [6 0 R]"),
          20, 30, 150, 150, u""};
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
  return {TurnedAppearancesFixture(), HiddenGroupsFixture(), AnnotationInPlaceFixture(), GroupAlsoAnAppearanceFixture(),
          TurnedType3Fixture()};
}

}  // namespace pvx::test
