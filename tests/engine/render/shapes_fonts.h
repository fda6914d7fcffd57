// Small fonts whose glyphs have distinct shapes, so that a wrong, missing or misplaced glyph changes far more
// of a rendered page than anti-aliasing does: the same five glyphs as TrueType outlines, as a CFF program
// (plain or CID-keyed) and as an OpenType font around that program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/fonts/truetype_test_support.h"
#include "tests/engine/fonts/type1_cff_test_support.h"

namespace pvx::test {

// Glyph 0 a small box, then a square, a triangle, a tall bar and a wide bar, each 800 units wide.
inline std::vector<std::string> ShapeGlyphs() {
  return {SimpleGlyph({Square(0, 0, 100)}), SimpleGlyph({Square(100, 0, 600)}),
          SimpleGlyph({{{50, 0}, {750, 0}, {400, 700}}}), SimpleGlyph({{{300, 0}, {500, 0}, {500, 750}, {300, 750}}}),
          SimpleGlyph({{{50, 300}, {750, 300}, {750, 500}, {50, 500}}})};
}

// The shapes as a TrueType font with the character maps given.
inline std::string ShapesFont(const std::vector<TCmapSubtable>& cmaps = {}) {
  return WithBearingsAtBoxes(TestFont(ShapeGlyphs(), cmaps).Build());
}

// A CFF program of the same shapes (glyph 0 empty): CID-keyed with the charset given (a CID per glyph after the
// first), or a plain font whose glyphs are named A to D. With another em than 1000 units the outlines are drawn
// in that many units and a FontMatrix says so, so that the shapes keep their size. Each charstring gives the
// width 800 thousandths of an em, counted from the private dict's nominalWidthX. A slant or shift (the c, e and f
// elements of the FontMatrix) writes a FontMatrix too.
struct TMatrixSlant {
  std::string C = "0", E = "0", F = "0";
  bool Any() const { return C != "0" || E != "0" || F != "0"; }
};

inline std::string ShapesCFF(const std::vector<int>& cids, int unitsPerEm = 1000, const std::string& privateDict = "",
                             const TMatrixSlant& slant = {}) {
  TCFFProgram program;
  program.PrivateDict = privateDict;
  const double k = unitsPerEm / 1000.0;
  const auto numbers = [k](std::initializer_list<double> values) {
    std::string bytes;
    for (const double v : values) bytes += T2Number(v * k);
    return bytes;
  };
  const auto outline = [&](std::initializer_list<double> start, std::initializer_list<double> lines) {
    return numbers({800}) + numbers(start) + "\x15" + numbers(lines) + "\x05\x0e";
  };
  program.CharStrings = {"\x0e", outline({100, 0}, {600, 0, 0, 600, -600, 0}), outline({50, 0}, {700, 0, -350, 700}),
                         outline({300, 0}, {200, 0, 0, 750, -200, 0}), outline({50, 300}, {700, 0, 0, 200, -700, 0})};
  std::string charset(1, '\0');  // format 0: a SID or CID per glyph after the first
  for (std::size_t glyph = 1; glyph < program.CharStrings.size(); ++glyph) {
    const int value = cids.empty() ? 33 + static_cast<int>(glyph) : cids[glyph - 1];  // "A" is SID 34
    charset += static_cast<char>(value >> 8);
    charset += static_cast<char>(value & 0xFF);
  }
  program.Charset = charset;
  if (!cids.empty()) {
    program.TopDict = DictInt(391) + DictInt(392) + DictInt(0) + "\x0c\x1e";  // ROS Adobe-Identity-0
    program.Strings = {"Adobe", "Identity"};
    program.FDSelect = std::string("\x00", 1) + std::string(program.CharStrings.size(), '\0');
    program.FontDictSubrs = {{"\x0b"}};
  }
  if (unitsPerEm != 1000 || slant.Any()) {
    char text[32];
    std::snprintf(text, sizeof text, "%.12f", 1.0 / unitsPerEm);
    const std::string scale = DictReal(text);
    const auto element = [](const std::string& value) { return value == "0" ? DictInt(0) : DictReal(value); };
    program.TopDict +=
        scale + DictInt(0) + element(slant.C) + scale + element(slant.E) + element(slant.F) + "\x0c\x07";
  }
  return program.Bytes();
}

// The CFF program in an OpenType font of the tables it needs, its glyphs 800 thousandths of an em wide.
inline std::string OpenTypeOf(const std::string& cff, std::uint16_t glyphs, std::uint16_t unitsPerEm = 1000) {
  TSfntBuilder font;
  font.Tables["CFF "] = cff;
  font.Tables["head"] = HeadTable(unitsPerEm, 0);
  font.Tables["hhea"] = HheaTable(glyphs);
  font.Tables["hmtx"] = HmtxTable(std::vector<std::uint16_t>(glyphs, static_cast<std::uint16_t>(unitsPerEm * 4 / 5)));
  font.Tables["maxp"] = MaxpTable(glyphs);
  return font.Build(0x4F54544F);  // "OTTO"
}

}  // namespace pvx::test
