// Helpers of the TrueType tests: a canvas that records what it is given, FreeType as an independent reader of
// the same fonts, and a builder of small sfnt fonts with exactly the tables a test needs.
#pragma once

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/generic_canvas.h"
#include "tests/support/test_support.h"

namespace pvx::test {

// TrueType fonts from Debian's font packages, and the subset that rl-truetype.pdf embeds (a (1,0) format 6
// character map and a version 3 post table).
inline const std::vector<std::string> kTrueTypeTestFonts = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
    "rl-truetype.pdf",
};

inline std::string TrueTypeTestFontData(const std::string& source) {
  if (source != "rl-truetype.pdf") return ReadFileBytes(source);
  return RunCommand("qpdf --show-object=13 --filtered-stream-data " + ShellQuote(TestDataPath("pdf/rl-truetype.pdf")))
      .Output;
}

class TRecordingCanvas : public TPDFGenericCanvas {
public:
  std::vector<TPDFShapeCommand> Commands;

  void BeginPath() override { Commands.push_back({TPDFShapeCommandKind::BeginPath}); }
  void MoveTo(double x, double y) override { Commands.push_back({TPDFShapeCommandKind::MoveTo, x, y}); }
  void LineTo(double x, double y) override { Commands.push_back({TPDFShapeCommandKind::LineTo, x, y}); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    Commands.push_back({TPDFShapeCommandKind::CurveTo, x1, y1, x2, y2, x3, y3});
  }
  void QuadCurveTo(double xc, double yc, double x, double y) override {
    Commands.push_back({TPDFShapeCommandKind::QuadCurveTo, xc, yc, x, y});
  }
  void ClosePath() override { Commands.push_back({TPDFShapeCommandKind::ClosePath}); }
  void StrokePath() override { Commands.push_back({TPDFShapeCommandKind::StrokePath}); }
  void FillPath() override { Commands.push_back({TPDFShapeCommandKind::FillPath}); }
  void FillStrokePath() override { Commands.push_back({TPDFShapeCommandKind::FillStrokePath}); }
  void DrawGraphic(TPDFGraphic*, double, double, double, double, double, double) override {}
};

// One drawn segment with its points: 'M' move, 'L' line, 'Q' quadratic (control, end), 'C' cubic.
struct TSegment {
  char Kind = 'M';
  std::vector<TPDFPoint> Points;
};

// Segments of recorded commands with every coordinate multiplied by scale; a close adds the line back to the
// contour's start, and lines that go nowhere are dropped, so that outlines compare however they close.
inline std::vector<TSegment> SegmentsOf(const std::vector<TPDFShapeCommand>& commands, double scale) {
  std::vector<TSegment> segments;
  TPDFPoint start{0, 0}, current{0, 0};
  const auto line = [&](const TPDFPoint& to) {
    if (to.x != current.x || to.y != current.y) segments.push_back({'L', {to}});
    current = to;
  };
  for (const TPDFShapeCommand& c : commands) {
    const TPDFPoint p1{c.x1 * scale, c.y1 * scale}, p2{c.x2 * scale, c.y2 * scale}, p3{c.x3 * scale, c.y3 * scale};
    switch (c.Kind) {
      case TPDFShapeCommandKind::MoveTo:
        segments.push_back({'M', {p1}});
        start = current = p1;
        break;
      case TPDFShapeCommandKind::LineTo:
        line(p1);
        break;
      case TPDFShapeCommandKind::QuadCurveTo:
        segments.push_back({'Q', {p1, p2}});
        current = p2;
        break;
      case TPDFShapeCommandKind::CurveTo:
        segments.push_back({'C', {p1, p2, p3}});
        current = p3;
        break;
      case TPDFShapeCommandKind::ClosePath:
        line(start);
        break;
      default:
        break;
    }
  }
  return segments;
}

inline std::string SegmentText(const std::vector<TSegment>& segments) {
  std::string text;
  for (const TSegment& segment : segments) {
    text += segment.Kind;
    for (const TPDFPoint& p : segment.Points) text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    text += "\n";
  }
  return text;
}

// Expects the same segments with every coordinate within tolerance.
inline void ExpectSameSegments(const std::vector<TSegment>& expected, const std::vector<TSegment>& actual,
                               double tolerance, const std::string& what) {
  bool same = expected.size() == actual.size();
  for (std::size_t i = 0; same && i < expected.size(); ++i) {
    same = expected[i].Kind == actual[i].Kind && expected[i].Points.size() == actual[i].Points.size();
    for (std::size_t j = 0; same && j < expected[i].Points.size(); ++j)
      same = std::abs(expected[i].Points[j].x - actual[i].Points[j].x) <= tolerance &&
             std::abs(expected[i].Points[j].y - actual[i].Points[j].y) <= tolerance;
  }
  EXPECT_TRUE(same) << what << "\nexpected:\n" << SegmentText(expected) << "actual:\n" << SegmentText(actual);
}

// A font opened by FreeType from memory, read without scaling or hinting.
class TFreeTypeFont {
public:
  explicit TFreeTypeFont(std::string data, int faceIndex = 0) : fData(std::move(data)) {
    if (FT_Init_FreeType(&fLibrary) != 0) return;
    if (FT_New_Memory_Face(fLibrary, reinterpret_cast<const FT_Byte*>(fData.data()), static_cast<FT_Long>(fData.size()),
                           faceIndex, &fFace) != 0)
      fFace = nullptr;
  }
  ~TFreeTypeFont() {
    if (fFace) FT_Done_Face(fFace);
    if (fLibrary) FT_Done_FreeType(fLibrary);
  }
  TFreeTypeFont(const TFreeTypeFont&) = delete;
  TFreeTypeFont& operator=(const TFreeTypeFont&) = delete;

  FT_Face Face() const { return fFace; }
  int GlyphCount() const { return fFace ? static_cast<int>(fFace->num_glyphs) : 0; }
  int UnitsPerEm() const { return fFace->units_per_EM; }

  bool Load(unsigned glyph) const {
    return FT_Load_Glyph(fFace, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
  }
  // The glyph's outline in font units, or its advance width.
  std::vector<TSegment> Outline(unsigned glyph) const {
    std::vector<TSegment> segments;
    if (!Load(glyph) || fFace->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return segments;
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
      static_cast<TSink*>(user)->Move(Point(to));
      return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
      static_cast<TSink*>(user)->Line(Point(to));
      return 0;
    };
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
      static_cast<TSink*>(user)->Segments.push_back({'Q', {Point(control), Point(to)}});
      static_cast<TSink*>(user)->Current = Point(to);
      return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
      static_cast<TSink*>(user)->Segments.push_back({'C', {Point(c1), Point(c2), Point(to)}});
      static_cast<TSink*>(user)->Current = Point(to);
      return 0;
    };
    TSink sink;
    FT_Outline_Decompose(&fFace->glyph->outline, &funcs, &sink);
    return sink.Segments;
  }
  long Advance(unsigned glyph) const { return Load(glyph) ? fFace->glyph->metrics.horiAdvance : -1; }

  // Selects the character map of a platform and encoding; false when the font has none.
  bool SelectCharmap(int platform, int encoding) const {
    for (int i = 0; fFace && i < fFace->num_charmaps; ++i)
      if (fFace->charmaps[i]->platform_id == platform && fFace->charmaps[i]->encoding_id == encoding)
        return FT_Set_Charmap(fFace, fFace->charmaps[i]) == 0;
    return false;
  }
  unsigned CharIndex(unsigned long code) const { return FT_Get_Char_Index(fFace, code); }
  std::string GlyphName(unsigned glyph) const {
    char name[128] = {};
    return FT_Get_Glyph_Name(fFace, glyph, name, sizeof name) == 0 ? name : "";
  }

private:
  struct TSink {
    std::vector<TSegment> Segments;
    TPDFPoint Current{0, 0};
    void Move(const TPDFPoint& p) {
      Segments.push_back({'M', {p}});
      Current = p;
    }
    void Line(const TPDFPoint& p) {
      if (p.x != Current.x || p.y != Current.y) Segments.push_back({'L', {p}});
      Current = p;
    }
  };
  static TPDFPoint Point(const FT_Vector* v) { return {static_cast<double>(v->x), static_cast<double>(v->y)}; }

  std::string fData;
  FT_Library fLibrary = nullptr;
  FT_Face fFace = nullptr;
};

// ---- Building small sfnt fonts ----

inline std::uint32_t GetU16(const std::string& data, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[at])) << 8 | static_cast<std::uint8_t>(data[at + 1]);
}
inline std::uint32_t GetU32(const std::string& data, std::size_t at) {
  return GetU16(data, at) << 16 | GetU16(data, at + 2);
}

// The font with every glyph's left side bearing in hmtx set to its xMin. FreeType moves a glyph (and each
// component of a composite) by the difference between the two; the outliners draw glyphs where glyf puts
// them, so comparisons are made on fonts where the two agree.
inline std::string WithBearingsAtBoxes(std::string font) {
  std::map<std::string, std::size_t> tables;
  for (std::uint32_t i = 0; i < GetU16(font, 4); ++i)
    tables[font.substr(12 + 16 * i, 4)] = GetU32(font, 12 + 16 * i + 8);
  const std::uint32_t glyphs = GetU16(font, tables["maxp"] + 4);
  const std::uint32_t metrics = GetU16(font, tables["hhea"] + 34);
  const bool longOffsets = GetU16(font, tables["head"] + 50) == 1;
  const auto offset = [&](std::uint32_t glyph) {
    return longOffsets ? GetU32(font, tables["loca"] + 4 * glyph) : 2 * GetU16(font, tables["loca"] + 2 * glyph);
  };
  for (std::uint32_t glyph = 0; glyph < glyphs; ++glyph) {
    if (offset(glyph + 1) <= offset(glyph)) continue;
    const std::size_t bearing =
        tables["hmtx"] + (glyph < metrics ? 4 * glyph + 2 : 4 * metrics + 2 * (glyph - metrics));
    font.replace(bearing, 2, font.substr(tables["glyf"] + offset(glyph) + 2, 2));
  }
  return font;
}

inline void PutU16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value >> 8 & 0xFF);
  out += static_cast<char>(value & 0xFF);
}
inline void PutU32(std::string& out, std::uint32_t value) {
  PutU16(out, value >> 16);
  PutU16(out, value & 0xFFFF);
}

struct TTestPoint {
  int x = 0;
  int y = 0;
  bool OnCurve = true;
};
using TTestContour = std::vector<TTestPoint>;

// A simple glyph: one flag per point and 16-bit deltas, no instructions.
inline std::string SimpleGlyph(const std::vector<TTestContour>& contours) {
  std::string out, flags, xs, ys;
  int minX = 0, minY = 0, maxX = 0, maxY = 0, count = 0, lastX = 0, lastY = 0;
  std::vector<int> ends;
  for (const TTestContour& contour : contours) {
    for (const TTestPoint& p : contour) {
      flags += static_cast<char>(p.OnCurve ? 1 : 0);
      PutU16(xs, static_cast<std::uint16_t>(p.x - lastX));
      PutU16(ys, static_cast<std::uint16_t>(p.y - lastY));
      lastX = p.x;
      lastY = p.y;
      minX = count == 0 ? p.x : std::min(minX, p.x);
      minY = count == 0 ? p.y : std::min(minY, p.y);
      maxX = count == 0 ? p.x : std::max(maxX, p.x);
      maxY = count == 0 ? p.y : std::max(maxY, p.y);
      ++count;
    }
    ends.push_back(count - 1);
  }
  PutU16(out, static_cast<std::uint16_t>(contours.size()));
  for (int v : {minX, minY, maxX, maxY}) PutU16(out, static_cast<std::uint16_t>(v));
  for (int end : ends) PutU16(out, static_cast<std::uint16_t>(end));
  PutU16(out, 0);
  return out + flags + xs + ys;
}

struct TTestComponent {
  std::uint16_t Flags = 0x0002 | 0x0001;  // offsets as 16-bit x and y
  std::uint16_t Glyph = 0;
  int Arg1 = 0;
  int Arg2 = 0;
  std::vector<std::int16_t> Scales;  // 2.14 values as the flags ask for
};

inline std::string CompositeGlyph(const std::vector<TTestComponent>& components) {
  std::string out;
  PutU16(out, 0xFFFF);
  for (int i = 0; i < 4; ++i) PutU16(out, 0);
  for (std::size_t i = 0; i < components.size(); ++i) {
    const TTestComponent& c = components[i];
    PutU16(out, c.Flags | (i + 1 < components.size() ? 0x0020 : 0));
    PutU16(out, c.Glyph);
    if (c.Flags & 0x0001) {
      PutU16(out, static_cast<std::uint16_t>(c.Arg1));
      PutU16(out, static_cast<std::uint16_t>(c.Arg2));
    } else {
      out += static_cast<char>(c.Arg1);
      out += static_cast<char>(c.Arg2);
    }
    for (std::int16_t scale : c.Scales) PutU16(out, static_cast<std::uint16_t>(scale));
  }
  return out;
}

inline std::string HeadTable(std::uint16_t unitsPerEm, std::int16_t indexToLocFormat) {
  std::string out;
  PutU32(out, 0x00010000);
  PutU32(out, 0x00010000);
  PutU32(out, 0);
  PutU32(out, 0x5F0F3CF5);
  PutU16(out, 0);
  PutU16(out, unitsPerEm);
  out += std::string(16, '\0');
  for (int v : {0, -200, 1000, 800}) PutU16(out, static_cast<std::uint16_t>(v));
  PutU16(out, 0);
  PutU16(out, 8);
  PutU16(out, 2);
  PutU16(out, static_cast<std::uint16_t>(indexToLocFormat));
  PutU16(out, 0);
  return out;
}

inline std::string MaxpTable(std::uint16_t glyphCount) {
  std::string out;
  PutU32(out, 0x00005000);
  PutU16(out, glyphCount);
  return out;
}

inline std::string HheaTable(std::uint16_t numberOfHMetrics) {
  std::string out;
  PutU32(out, 0x00010000);
  for (int v : {800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0}) PutU16(out, static_cast<std::uint16_t>(v));
  PutU16(out, numberOfHMetrics);
  return out;
}

inline std::string HmtxTable(const std::vector<std::uint16_t>& advances) {
  std::string out;
  for (std::uint16_t advance : advances) {
    PutU16(out, advance);
    PutU16(out, 0);
  }
  return out;
}

// post version 2.0: a name index per glyph, then the custom names.
inline std::string PostTable2(const std::vector<std::uint16_t>& indices, const std::vector<std::string>& names) {
  std::string out;
  PutU32(out, 0x00020000);
  out += std::string(28, '\0');
  PutU16(out, static_cast<std::uint16_t>(indices.size()));
  for (std::uint16_t index : indices) PutU16(out, index);
  for (const std::string& name : names) out += static_cast<char>(name.size()) + name;
  return out;
}

inline std::string PostTableVersion(std::uint32_t version) {
  std::string out;
  PutU32(out, version);
  out += std::string(28, '\0');
  return out;
}

struct TCmapSegment {
  std::uint16_t Start = 0;
  std::uint16_t End = 0;
  std::int16_t Delta = 0;
  std::vector<std::uint16_t> Glyphs;  // through the glyph-id array when not empty
};

// Format 4 with the closing 0xFFFF segment added.
inline std::string CmapFormat4(std::vector<TCmapSegment> segments) {
  segments.push_back({0xFFFF, 0xFFFF, 1, {}});
  const std::size_t count = segments.size();
  std::string ends, starts, deltas, offsets, glyphs;
  std::size_t glyphAt = 0;
  for (std::size_t i = 0; i < count; ++i) {
    PutU16(ends, segments[i].End);
    PutU16(starts, segments[i].Start);
    PutU16(deltas, static_cast<std::uint16_t>(segments[i].Delta));
    PutU16(offsets, segments[i].Glyphs.empty() ? 0 : static_cast<std::uint16_t>(2 * (count - i + glyphAt)));
    for (std::uint16_t g : segments[i].Glyphs) PutU16(glyphs, g);
    glyphAt += segments[i].Glyphs.size();
  }
  std::string body;
  PutU16(body, static_cast<std::uint16_t>(2 * count));
  PutU16(body, 0);
  PutU16(body, 0);
  PutU16(body, 0);
  body += ends;
  PutU16(body, 0);
  body += starts + deltas + offsets + glyphs;
  std::string out;
  PutU16(out, 4);
  PutU16(out, static_cast<std::uint16_t>(6 + body.size()));
  PutU16(out, 0);
  return out + body;
}

inline std::string CmapFormat0(const std::vector<std::uint8_t>& glyphs) {
  std::string out;
  PutU16(out, 0);
  PutU16(out, 262);
  PutU16(out, 0);
  for (int code = 0; code < 256; ++code)
    out += static_cast<char>(code < static_cast<int>(glyphs.size()) ? glyphs[static_cast<std::size_t>(code)] : 0);
  return out;
}

inline std::string CmapFormat6(std::uint16_t first, const std::vector<std::uint16_t>& glyphs) {
  std::string out;
  PutU16(out, 6);
  PutU16(out, static_cast<std::uint16_t>(10 + 2 * glyphs.size()));
  PutU16(out, 0);
  PutU16(out, first);
  PutU16(out, static_cast<std::uint16_t>(glyphs.size()));
  for (std::uint16_t g : glyphs) PutU16(out, g);
  return out;
}

// Formats 8, 12 and 13: groups of (first code, last code, glyph); format 8 after a bitmap that marks no 16-bit
// value as the start of a 32-bit code.
inline std::string CmapGroups(std::uint16_t format, const std::vector<std::array<std::uint32_t, 3>>& groups) {
  const std::string bitmap(format == 8 ? 8192 : 0, '\0');
  std::string out;
  PutU16(out, format);
  PutU16(out, 0);
  PutU32(out, static_cast<std::uint32_t>(16 + bitmap.size() + 12 * groups.size()));
  PutU32(out, 0);
  out += bitmap;
  PutU32(out, static_cast<std::uint32_t>(groups.size()));
  for (const auto& group : groups)
    for (std::uint32_t v : group) PutU32(out, v);
  return out;
}

// Format 12 groups of (first code, last code, first glyph).
inline std::string CmapFormat12(const std::vector<std::array<std::uint32_t, 3>>& groups) {
  return CmapGroups(12, groups);
}

// Format 10: glyphs for the codes from first on.
inline std::string CmapFormat10(std::uint32_t first, const std::vector<std::uint16_t>& glyphs) {
  std::string out;
  PutU16(out, 10);
  PutU16(out, 0);
  PutU32(out, static_cast<std::uint32_t>(20 + 2 * glyphs.size()));
  PutU32(out, 0);
  PutU32(out, first);
  PutU32(out, static_cast<std::uint32_t>(glyphs.size()));
  for (std::uint16_t g : glyphs) PutU16(out, g);
  return out;
}

// Format 2 with one-byte codes from first on (subheader 0) and, when high is not 0, two-byte codes of that high
// byte, their low bytes from first on (subheader 1) with delta added; both share the glyph array.
inline std::string CmapFormat2(std::uint16_t first, const std::vector<std::uint16_t>& glyphs, std::uint8_t high = 0,
                               std::int16_t delta = 0) {
  const std::uint16_t subheaders = high == 0 ? 1 : 2;
  std::string out;
  PutU16(out, 2);
  PutU16(out, static_cast<std::uint16_t>(6 + 512 + 8 * subheaders + 2 * glyphs.size()));
  PutU16(out, 0);
  for (int key = 0; key < 256; ++key) PutU16(out, high != 0 && key == high ? 8 : 0);
  for (std::uint16_t subheader = 0; subheader < subheaders; ++subheader) {
    PutU16(out, first);
    PutU16(out, static_cast<std::uint16_t>(glyphs.size()));
    PutU16(out, static_cast<std::uint16_t>(subheader == 0 ? 0 : delta));
    // From this field to the glyph array.
    PutU16(out, static_cast<std::uint16_t>(2 + 8 * (subheaders - 1 - subheader)));
  }
  for (std::uint16_t g : glyphs) PutU16(out, g);
  return out;
}

struct TCmapSubtable {
  std::uint16_t Platform = 3;
  std::uint16_t Encoding = 1;
  std::string Data;
};

inline std::string CmapTable(const std::vector<TCmapSubtable>& subtables) {
  std::string out;
  PutU16(out, 0);
  PutU16(out, static_cast<std::uint16_t>(subtables.size()));
  std::string data;
  const std::size_t headerSize = 4 + 8 * subtables.size();
  for (const TCmapSubtable& subtable : subtables) {
    PutU16(out, subtable.Platform);
    PutU16(out, subtable.Encoding);
    PutU32(out, static_cast<std::uint32_t>(headerSize + data.size()));
    data += subtable.Data;
  }
  return out + data;
}

// The tables of an sfnt font under their tags; Build lays out the directory and the tables, each padded to
// four bytes.
struct TSfntBuilder {
  std::map<std::string, std::string> Tables;

  // loca and glyf of the glyphs, loca in the head table's format.
  void SetGlyphs(const std::vector<std::string>& glyphs, std::int16_t indexToLocFormat) {
    std::string loca, glyf;
    for (std::size_t i = 0; i <= glyphs.size(); ++i) {
      if (indexToLocFormat == 0)
        PutU16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
      else
        PutU32(loca, static_cast<std::uint32_t>(glyf.size()));
      if (i < glyphs.size()) {
        glyf += glyphs[i];
        glyf.append((4 - glyf.size() % 4) % 4, '\0');
      }
    }
    Tables["loca"] = loca;
    Tables["glyf"] = glyf;
  }

  std::string Build(std::uint32_t version = 0x00010000) const {
    std::string out;
    PutU32(out, version);
    PutU16(out, static_cast<std::uint16_t>(Tables.size()));
    for (int i = 0; i < 3; ++i) PutU16(out, 0);
    std::string data;
    const std::size_t dataStart = 12 + 16 * Tables.size();
    for (const auto& [tag, table] : Tables) {
      out += tag;
      PutU32(out, 0);
      PutU32(out, static_cast<std::uint32_t>(dataStart + data.size()));
      PutU32(out, static_cast<std::uint32_t>(table.size()));
      data += table;
      data.append((4 - data.size() % 4) % 4, '\0');
    }
    return out + data;
  }
};

// A complete small font: glyphs with their advances, the given character maps and post table, 1000 units per
// em unless told.
inline TSfntBuilder TestFont(const std::vector<std::string>& glyphs, const std::vector<TCmapSubtable>& cmaps,
                             std::string post = PostTableVersion(0x00030000), std::uint16_t unitsPerEm = 1000) {
  TSfntBuilder font;
  font.Tables["head"] = HeadTable(unitsPerEm, 0);
  font.Tables["maxp"] = MaxpTable(static_cast<std::uint16_t>(glyphs.size()));
  font.Tables["hhea"] = HheaTable(static_cast<std::uint16_t>(glyphs.size()));
  std::vector<std::uint16_t> advances;
  for (std::size_t i = 0; i < glyphs.size(); ++i) advances.push_back(static_cast<std::uint16_t>(500 + 10 * i));
  font.Tables["hmtx"] = HmtxTable(advances);
  font.Tables["cmap"] = CmapTable(cmaps);
  font.Tables["post"] = std::move(post);
  font.SetGlyphs(glyphs, 0);
  return font;
}

// A square contour of side size at (x, y).
inline TTestContour Square(int x, int y, int size) {
  return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

}  // namespace pvx::test
