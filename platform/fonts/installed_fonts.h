// The installed font faces, as the font code of a Windows program knows them: the face names listed per
// character set (EnumFontFamiliesEx), the bytes of a chosen face's font file or tables (GetFontData) and the
// native outline of one of its glyphs (GetGlyphOutline). Faces come from fontconfig; their files are read
// through FreeType.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pvx {

// Character sets of the listing and of face selection.
inline constexpr std::int32_t kDefaultCharset = 1;     // every installed face
inline constexpr std::int32_t kShiftJISCharset = 128;  // faces that cover Japanese

// A table tag as the four characters of its name, first character in the high byte.
constexpr std::uint32_t FontTableTag(std::string_view name) {
  std::uint32_t tag = 0;
  for (std::size_t i = 0; i < 4; ++i) tag = tag << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : ' ');
  return tag;
}

// GetFontData's table 0: the face's own font file, from its table directory to the end of the file.
inline constexpr std::uint32_t kFontFileTable = 0;
// The whole font collection file of a face that is part of one.
inline constexpr std::uint32_t kFontCollectionTable = FontTableTag("ttcf");
// What FontDataSize answers when the data does not exist.
inline constexpr std::int64_t kFontDataError = -1;

// A point of a glyph outline in pixels, y up from the baseline.
struct TGlyphOutlinePoint {
  double x = 0;
  double y = 0;
  bool operator==(const TGlyphOutlinePoint&) const = default;
};

// The record kinds of a native outline, numbered as the system numbers them.
enum class TGlyphCurveKind : std::uint8_t { Line = 1, QuadraticSpline = 2, CubicSpline = 3 };

// One record of a contour, drawn on from the point where the previous one ended: lines to each point; a
// quadratic B-spline whose last point lies on the curve and whose other points are control points (the
// on-curve midpoints between two of them left out); or cubic Bezier segments of three points each.
struct TGlyphCurve {
  TGlyphCurveKind Kind = TGlyphCurveKind::Line;
  std::vector<TGlyphOutlinePoint> Points;
};

// One contour: it starts at Start, runs through its records and closes back to Start.
struct TGlyphPolygon {
  TGlyphOutlinePoint Start;
  std::vector<TGlyphCurve> Curves;
};

// The family names of the installed faces that cover a character set, each once, in the order the system
// lists them. Any other character set than the two above lists nothing.
std::vector<std::string> EnumerateFontFaces(std::int32_t charset);

// The installed face that best matches a face name, style and character set, chosen the way a font is
// selected for drawing: a face that is not installed gives a similar one (a TrueType or OpenType face when
// one matches at all), never none while any font is installed.
class TInstalledFontFace {
public:
  TInstalledFontFace(std::string_view faceName, bool bold, bool italic, std::int32_t charset = kDefaultCharset);

  // The family name of the chosen face; empty when nothing is installed.
  const std::string& FaceName() const { return fFaceName; }

  // Size of a table's data (a tag, kFontFileTable or kFontCollectionTable), or kFontDataError when the face has
  // no such table, is not part of a collection, or is not a TrueType or OpenType face.
  std::int64_t FontDataSize(std::uint32_t table) const;
  // The data whose size FontDataSize gives; nullopt where it gives kFontDataError.
  std::optional<std::string> GetFontData(std::uint32_t table) const;
  // The unhinted outline of a character (through the face's Unicode character map; a character the face
  // lacks gives its missing glyph) or, with byGlyphIndex, of a glyph index, scaled so that one em is
  // emPixels; empty for a glyph index the face does not have and for a glyph without outline.
  std::vector<TGlyphPolygon> GetGlyphOutline(std::uint32_t code, bool byGlyphIndex, double emPixels) const;

private:
  std::string fFaceName;
  std::string fPath;
  std::int32_t fIndex = 0;  // of the face within its file
};

}  // namespace pvx
