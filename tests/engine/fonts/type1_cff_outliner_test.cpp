// The outline command list turned into paths, the glyph caches, the glyph scale and the glyph lookup.
#include "engine/fonts/type1_cff_outliner.h"

#include <gtest/gtest.h>

#include "engine/core/pdf_numbers.h"
#include "tests/engine/fonts/truetype_test_support.h"
#include "tests/engine/fonts/type1_cff_test_support.h"

namespace pvx {
namespace {

using test::TRecordingCanvas;

constexpr TPDFMatrix kIdentity{1, 0, 0, 1, 0, 0};

// The canvas calls as text, points rounded to thousandths.
std::string CallsText(const std::vector<TPDFShapeCommand>& commands) {
  std::string text;
  const auto number = [](double v) { return FloatToPDFText(3, v); };
  for (const TPDFShapeCommand& c : commands) {
    switch (c.Kind) {
      case TPDFShapeCommandKind::MoveTo:
        text += "M " + number(c.x1) + " " + number(c.y1) + "; ";
        break;
      case TPDFShapeCommandKind::LineTo:
        text += "L " + number(c.x1) + " " + number(c.y1) + "; ";
        break;
      case TPDFShapeCommandKind::CurveTo:
        text += "C " + number(c.x1) + " " + number(c.y1) + " " + number(c.x2) + " " + number(c.y2) + " " +
                number(c.x3) + " " + number(c.y3) + "; ";
        break;
      case TPDFShapeCommandKind::ClosePath:
        text += "Z; ";
        break;
      default:
        text += "?; ";
        break;
    }
  }
  return text;
}

// Draws a glyph whose command list is given, through a decoder that holds no font program.
std::string DrawCommands(const std::vector<std::string>& commands, double x = 0, double y = 0,
                         const TPDFMatrix& matrix = kIdentity) {
  TPDFType1Decoder decoder;
  decoder.CommandCache["g"] = commands;
  TRecordingCanvas canvas;
  decoder.DrawGlyph(canvas, matrix, x, y, "g");
  return CallsText(canvas.Commands);
}

TEST(Type1CFFOutliner, CommandListsBecomePaths) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Commands;
    const char* Expected;
  };
  const TCase cases[] = {
      {"hsbw places the start at the side bearing; every move closes first",
       {"hsbw(20,500)", "rmoveto(10,0)", "rlineto(100,0)", "rlineto(0,100)", "closepath", "endchar"},
       "Z; M 30 0; L 130 0; L 130 100; Z; "},
      {"sbw sets both side bearings", {"sbw(5,7,500,0)", "rmoveto(0,0)", "rlineto(1,1)"}, "Z; M 5 7; L 6 8; "},
      {"curves are relative to their own control points",
       {"hsbw(0,0)", "rmoveto(10,10)", "rrcurveto(10,0,10,10,0,10)"},
       "Z; M 10 10; C 20 10 30 20 30 30; "},
      {"setcurrentpoint moves without drawing",
       {"rmoveto(1,1)", "setcurrentpoint(50,60)", "rlineto(1,0)"},
       "Z; M 1 1; L 51 60; "},
      {"hmoveto and vmoveto are accepted", {"hmoveto(5)", "vmoveto(6)"}, "Z; M 5 0; Z; M 5 6; "},
      {"a Type 1 flex shifts its first control point by the reference point",
       {"rmoveto(0,0)", "flex(100,0,10,20,10,20,10,20,10,-20,10,-20,10,-20)"},
       "Z; M 0 0; C 110 20 120 40 130 60; C 140 40 150 20 160 0; "},
      {"a Type 2 flex is two curves and ignores its depth",
       {"rmoveto(0,0)", "t2flex(10,20,10,20,10,20,10,-20,10,-20,10,-20,50)"},
       "Z; M 0 0; C 10 20 20 40 30 60; C 40 40 50 20 60 0; "},
      {"an accent is placed from the base's side bearing and its own hsbw moves nothing",
       {"hsbw(30,600)", "hsbw(30,600)", "rmoveto(0,0)", "rlineto(10,0)", "endchar", "seac(5,200,300)", "hsbw(5,300)",
        "rmoveto(1,2)", "rlineto(10,0)", "endchar"},
       "Z; M 30 0; L 40 0; Z; M 231 302; L 241 302; "},
      {"hints, leftover operands and unknown words are ignored",
       {"hstem(0,20)", "vstem(5,5)", "dotsection", "123", "hintmask", "rmoveto(1,1)"},
       "Z; M 1 1; "},
      {"broken arguments read as 0", {"rmoveto(x,)", "rlineto(5", "rlineto"}, "Z; M 0 0; L 5 0; L 5 0; "},
  };
  for (const TCase& c : cases) EXPECT_EQ(DrawCommands(c.Commands), c.Expected) << c.Name;
}

TEST(Type1CFFOutliner, PlacementAndScaleApplyInGlyphSpace) {
  // A glyph drawn at X = 250 lands 250 units to the right; the caller's matrix acts last.
  EXPECT_EQ(DrawCommands({"rmoveto(10,0)", "rlineto(0,10)"}, 250, 0), "Z; M 260 0; L 260 10; ");
  EXPECT_EQ(DrawCommands({"rmoveto(10,0)", "rlineto(0,10)"}, 250, 5, {2, 0, 0, 3, 1, 1}), "Z; M 521 16; L 521 46; ");

  // A FontMatrix of 0.0005 gives the scale 0.5, which acts before the placement is mapped.
  TPDFType1Decoder decoder;
  decoder.GlyphScale = 0.5;
  decoder.CommandCache["g"] = {"rmoveto(0,0)", "rlineto(10,0)"};
  EXPECT_DOUBLE_EQ(decoder.GetGlyphScale(), 0.5);
  TRecordingCanvas canvas;
  decoder.DrawGlyph(canvas, kIdentity, 100, 0, "g");
  EXPECT_EQ(CallsText(canvas.Commands), "Z; M 50 0; L 55 0; ");
}

TEST(Type1CFFOutliner, GlyphsAreBuiltOnceAndReplayedThroughEachMatrix) {
  TPDFType1Decoder decoder;
  decoder.LenIV = -1;
  decoder.AddGlyph("A", test::T1({0, 500}) + test::Op(13) + test::T1({10, 20}) + test::Op(21) + test::Op(14));
  TRecordingCanvas first, second, scaled;
  EXPECT_TRUE(decoder.DrawGlyph(first, kIdentity, 0, 0, "A"));
  ASSERT_EQ(decoder.CommandCache.count("A"), 1u);
  EXPECT_EQ(decoder.CommandCache["A"], (std::vector<std::string>{"hsbw(0,500)", "rmoveto(10,20)", "endchar"}));

  // A changed command list is not read again: the recorded shape is replayed.
  decoder.CommandCache["A"] = {"rmoveto(99,99)"};
  EXPECT_TRUE(decoder.DrawGlyph(second, kIdentity, 0, 0, "A"));
  EXPECT_EQ(CallsText(second.Commands), CallsText(first.Commands));
  decoder.DrawGlyph(scaled, {2, 0, 0, 2, 0, 0}, 0, 0, "A");
  EXPECT_EQ(CallsText(scaled.Commands), "Z; M 20 40; ");
}

TEST(Type1CFFOutliner, MissingGlyphsAreRememberedAsFoundNothing) {
  for (const int type : {1, 2}) {
    TPDFType1Decoder decoder;
    decoder.CharstringType = type;
    TRecordingCanvas canvas;
    EXPECT_FALSE(decoder.DrawGlyph(canvas, kIdentity, 0, 0, "nosuchglyph")) << type;
    EXPECT_TRUE(decoder.DrawGlyph(canvas, kIdentity, 0, 0, "nosuchglyph")) << type;
    EXPECT_EQ(CallsText(canvas.Commands), "") << type;
    // A CFF glyph without a charstring keeps the list its builder starts with.
    EXPECT_EQ(decoder.CommandCache["nosuchglyph"],
              type == 2 ? std::vector<std::string>{"hsbw(0,0)"} : std::vector<std::string>{})
        << type;
  }
}

TEST(Type1CFFOutliner, GlyphLookupByNameThenCIDThenIndex) {
  TPDFType1Decoder decoder;
  decoder.AddGlyph(".notdef", "n");
  decoder.AddGlyph("CID:5", "cid five");
  decoder.AddGlyph("GID:1", "named GID:1");
  decoder.AddGlyph("x", "three");
  decoder.FDSelect = {0, 7, 3};
  struct TCase {
    const char* Key;
    const char* CharString;
    std::int32_t FontDict;
  };
  const TCase cases[] = {
      {"x", "three", -1},           // a name; beyond FDSelect
      {"GID:5", "cid five", 7},     // the CID name before the index
      {"GID:1", "named GID:1", 3},  // a glyph name wins over an index
      {"GID:3", "three", -1},       // the index itself
      {"GID:4", "", -1},            // an index equal to the glyph count
      {"GID:-1", "", -1},
      {"GID:abc", "", -1},  // not a number: no glyph (no exception)
      {"GID:99999999999999999999", "", -1},
      {"CID:5", "cid five", 7},
      {"cid:5", "", -1},  // keys are case-sensitive
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(decoder.GetCharString(c.Key), c.CharString) << c.Key;
    EXPECT_EQ(decoder.CurrentFD, c.FontDict) << c.Key;
  }
}

TEST(Type1CFFOutliner, FirstGlyphOfANameWins) {
  TPDFType1Decoder decoder;
  decoder.AddGlyph("a", "first");
  decoder.AddGlyph("a", "second");
  EXPECT_EQ(decoder.GetCharString("a"), "first");
  decoder.ClearGlyphs();
  EXPECT_EQ(decoder.GetCharString("a"), "");
  EXPECT_TRUE(decoder.GlyphNames().empty());
}

}  // namespace
}  // namespace pvx
