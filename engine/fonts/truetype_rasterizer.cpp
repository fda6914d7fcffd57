#include "engine/fonts/truetype_rasterizer.h"

#include <span>
#include <vector>

#include "engine/core/font_encodings.h"
#include "engine/core/standard_font_tables.h"
#include "engine/fonts/glyph_keys.h"

namespace pvx {

namespace {

// Composite glyphs nest a level or two in real fonts; the limits keep a hostile one (or a loop of components)
// from recursing or drawing without end.
constexpr std::int32_t kMaxCompositeDepth = 8;
constexpr std::int32_t kMaxGlyphComponents = 1024;

// The glyph of a symbolic font's code: the code as it is, or in the symbol area (0xF000 + code), and only
// without either any character of the same low byte. A font may map both 0x30 and 0x2030, and the code
// means the first.
std::int32_t GlyphOfSymbolCode(const TPDFTTEncodingRecord& record, std::int32_t code) {
  for (const std::uint32_t exact : {static_cast<std::uint32_t>(code), 0xF000u + static_cast<std::uint32_t>(code)})
    if (const std::int32_t glyph = FirstGlyphOfCode(record, exact); glyph != 0) return glyph;
  for (std::size_t i = record.Codes.size(); i-- > 0;)
    if (static_cast<std::int32_t>(record.Codes[i] & 0xFF) == code) return record.GlyphIds[i];
  return 0;
}

TPDFPoint Midpoint(const TPDFPoint& p, const TPDFPoint& q) { return {(p.x + q.x) / 2, (p.y + q.y) / 2}; }

// Records one closed contour of quadratic TrueType points: runs of control points between two on-curve points
// curve through the midpoints of neighbouring controls. A contour that begins off the curve starts at its last
// point when that is on the curve, else between its last and first points.
class TContourRecorder {
public:
  TContourRecorder(TPDFGenericShape& shape, const TPDFMatrix& matrix) : fShape(shape), fMatrix(matrix) {}

  void Record(std::span<const TPDFTTPoint> points, std::span<const std::uint8_t> flags) {
    const auto onCurve = [&](std::size_t i) { return (flags[i] & kPointOnCurve) != 0; };
    const auto point = [&](std::size_t i) {
      return TransformPoint(fMatrix, {static_cast<double>(points[i].x), static_cast<double>(points[i].y)});
    };
    const std::size_t last = points.size() - 1;
    std::size_t from = 0;
    std::size_t to = last;
    TPDFPoint start;
    if (onCurve(0)) {
      start = point(0);
      from = 1;
    } else if (onCurve(last)) {
      start = point(last);
      to = last - 1;
    } else {
      start = Midpoint(point(0), point(last));
    }
    fShape.MoveTo(start.x, start.y);
    for (std::size_t i = from; i <= to; ++i) {
      if (onCurve(i))
        CurveTo(point(i));
      else
        fPending.push_back(point(i));
    }
    if (!fPending.empty()) CurveTo(start);
    fShape.ClosePath();
  }

private:
  void CurveTo(const TPDFPoint& end) {
    if (fPending.empty()) {
      fShape.LineTo(end.x, end.y);
      return;
    }
    for (std::size_t i = 0; i + 1 < fPending.size(); ++i) {
      const TPDFPoint through = Midpoint(fPending[i], fPending[i + 1]);
      fShape.QuadCurveTo(fPending[i].x, fPending[i].y, through.x, through.y);
    }
    fShape.QuadCurveTo(fPending.back().x, fPending.back().y, end.x, end.y);
    fPending.clear();
  }

  TPDFGenericShape& fShape;
  const TPDFMatrix& fMatrix;
  std::vector<TPDFPoint> fPending;
};

// Contour k runs from the point after contour k - 1 to its end point; an end point that runs backwards gives
// an empty contour, one past the points is cut at the last point.
void RecordContours(TPDFGenericShape& shape, const TPDFTTglyfTable& glyph, const TPDFMatrix& matrix) {
  const std::span<const TPDFTTPoint> points(glyph.Points);
  const std::span<const std::uint8_t> flags(glyph.PointFlags);
  std::size_t start = 0;
  for (const std::uint16_t endPoint : glyph.EndPoints) {
    if (start >= points.size()) return;
    const std::size_t end = std::min<std::size_t>(endPoint, points.size() - 1);
    if (end < start) continue;
    TContourRecorder(shape, matrix)
        .Record(points.subspan(start, end - start + 1), flags.subspan(start, end - start + 1));
    start = end + 1;
  }
}

}  // namespace

bool TPDFTrueTypeRasterizer2::DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                                        std::string_view glyphKey) {
  if (fParser.GetGlyphCount() < 1) return false;
  auto cached = fShapeCache.find(glyphKey);
  if (cached == fShapeCache.end()) {
    auto shape = std::make_unique<TPDFGenericShape>();
    const double scale = 1000.0 / fParser.UnitsPerEm();
    std::int32_t componentsLeft = kMaxGlyphComponents;
    RecordGlyph(*shape, ResolveGlyph(glyphKey), {scale, 0, 0, scale, 0, 0}, 0, componentsLeft);
    cached = fShapeCache.emplace(std::string(glyphKey), std::move(shape)).first;
  }
  PaintGenericShape(canvas, *cached->second, GlyphPlacement(matrix, x, y));
  return true;
}

std::optional<double> TPDFTrueTypeRasterizer2::GlyphAdvance(std::string_view glyphKey) {
  return fParser.GetAdvanceWidth(ResolveGlyph(glyphKey));
}

std::int32_t TPDFTrueTypeRasterizer2::ResolveGlyph(std::string_view glyphKey) const {
  const std::int32_t unicodeMap = fParser.FindUnicodeEncoding();
  const std::int32_t macMap = fParser.FindEncoding(1, 0);
  std::int32_t glyph = 0;
  if (IsUnicodeGlyphKey(glyphKey)) {
    const std::uint16_t unicode = UnicodeGlyphKeyValue(glyphKey);
    if (unicodeMap >= 0)
      glyph = FirstGlyphOfCode(fParser.GetEncoding(unicodeMap), unicode);
    else if (fParser.GetGlyphNameCount() > 0)
      glyph = std::max(0, fParser.IndexOfGlyphName(UnicodeToGlyphName(unicode)));
  }
  if (IsGIDGlyphKey(glyphKey)) glyph = GlyphKeyNumber(glyphKey);
  if (glyph == 0 && fSymbolic) {
    const std::int32_t code = GlyphKeyNumber(glyphKey);
    for (const std::int32_t map : {fParser.FindEncoding(3, 0), macMap, unicodeMap})
      if (glyph == 0 && map >= 0) glyph = GlyphOfSymbolCode(fParser.GetEncoding(map), code);
  }
  // A variant name that the post table holds (a.sc) names that glyph, not the plain character's; one it lacks
  // stands for the character before its period.
  const bool heldVariant = glyphKey.find('.') != std::string_view::npos && fParser.IndexOfGlyphName(glyphKey) > 0;
  if (glyph == 0 && unicodeMap >= 0 && !heldVariant) {
    // 0 is what an unknown name gives, not a character to look up.
    if (const std::uint32_t unicode = GlyphNameToCharacter(glyphKey); unicode != 0)
      glyph = FirstGlyphOfCode(fParser.GetEncoding(unicodeMap), unicode);
  }
  if (glyph == 0 && macMap >= 0) {
    const TPDFTTEncodingRecord& record = fParser.GetEncoding(macMap);
    const std::int32_t standard = StandardGlyphIndex(glyphKey);
    if (standard >= 1 && record.Codes.size() == 256) {
      const std::int32_t code = kLatinGlyphs[static_cast<std::size_t>(standard - 1)].Codes[kLatinMacRoman];
      if (code >= 0 && code <= 255) glyph = FirstGlyphOfCode(record, static_cast<std::uint32_t>(code));
    }
  }
  if (glyph == 0 && fParser.GetGlyphNameCount() > 0) glyph = std::max(0, fParser.IndexOfGlyphName(glyphKey));
  return glyph;
}

void TPDFTrueTypeRasterizer2::RecordGlyph(TPDFGenericShape& shape, std::int32_t index, const TPDFMatrix& matrix,
                                          std::int32_t depth, std::int32_t& componentsLeft) const {
  const TPDFTTglyfTable& glyph = fParser.GetGlyph(index);
  if (glyph.NumberOfContours != 0) {
    RecordContours(shape, glyph, matrix);
    return;
  }
  if (depth >= kMaxCompositeDepth) return;
  for (const TPDFTTComponent& component : glyph.Components) {
    if (componentsLeft-- <= 0) return;
    TPDFMatrix placement{1, 0, 0, 1, 0, 0};
    if (component.Flags & kComponentArgsAreXYValues)
      placement = {1, 0, 0, 1, double(component.Arg1), double(component.Arg2)};
    if (component.Flags & kComponentHaveScale) {
      placement.a = placement.d = component.XScale;
    } else if (component.Flags & kComponentHaveXYScale) {
      placement.a = component.XScale;
      placement.d = component.YScale;
    } else if (component.Flags & kComponentHaveTwoByTwo) {
      placement = {component.XScale, component.Scale01,      component.Scale10,
                   component.YScale, double(component.Arg1), double(component.Arg2)};
    }
    RecordGlyph(shape, component.GlyphIndex, MultiplyMatrix(placement, matrix), depth + 1, componentsLeft);
  }
}

void TPDFTrueTypeRasterizer2::LoadInstalledFont() {
  TInstalledFontFace face = fWorkFont.InstalledFace();
  std::int64_t whole = face.FontDataSize(kFontCollectionTable);
  std::int64_t size = face.FontDataSize(kFontFileTable);
  if (size == kFontDataError || size > kMaxInstalledFontData) {
    fWorkFont.Name = "Arial";
    face = fWorkFont.InstalledFace();
    size = face.FontDataSize(kFontFileTable);
    whole = 0;
  }
  fFontData.clear();
  if (size > 0 && size < kMaxInstalledFontData) {
    fParser.BaseOffset = whole != 0 && whole != kFontDataError ? whole - size : 0;
    fFontData = face.GetFontData(kFontFileTable).value_or(std::string());
  }
  fParser.LoadFromString(fFontData);
  fHasCFF = !fFontData.empty() && fParser.CFFTableOffset() > 0;
  if (!fHasCFF) fFontData.clear();
}

void TPDFTrueTypeRasterizer2::GetWidths(const TCodeStrings& names, TCodeWidths& widths) const {
  for (std::size_t code = 0; code < names.size(); ++code)
    if (const std::int32_t glyph = fParser.IndexOfGlyphName(names[code]); glyph >= 0)
      widths[code] = fParser.GetAdvanceWidth(glyph);
}

}  // namespace pvx
