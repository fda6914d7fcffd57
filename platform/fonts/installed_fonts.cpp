#include "platform/fonts/installed_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <memory>

namespace pvx {

namespace {

struct TPatternFree {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct TFontSetFree {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct TObjectSetFree {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct TConfigFree {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using TPattern = std::unique_ptr<FcPattern, TPatternFree>;
using TFontSet = std::unique_ptr<FcFontSet, TFontSetFree>;

// The configuration and font list of the process, loaded on first use. Held here rather than in fontconfig's
// implicit default so that it is freed when the program ends.
FcConfig* FontConfig() {
  static const std::unique_ptr<FcConfig, TConfigFree> config(FcInitLoadConfigAndFonts());
  return config.get();
}

// A pattern for the faces of a character set; false for a set that is not supported.
bool AddCharset(FcPattern* pattern, std::int32_t charset) {
  if (charset == kDefaultCharset) return true;
  if (charset == kShiftJISCharset)
    return FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja")) == FcTrue;
  return false;
}

std::string PatternString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// One FreeType face of a file, open for the length of one request.
class TOpenFace {
public:
  TOpenFace(const std::string& path, std::int32_t index) {
    if (path.empty() || FT_Init_FreeType(&fLibrary) != 0) return;
    if (FT_New_Face(fLibrary, path.c_str(), index, &fFace) != 0 || !FT_IS_SFNT(fFace)) Close();
  }
  ~TOpenFace() { Close(); }
  TOpenFace(const TOpenFace&) = delete;
  TOpenFace& operator=(const TOpenFace&) = delete;

  bool IsOpen() const { return fFace != nullptr; }
  FT_Face Face() const { return fFace; }

  // Size of a table, or with tag 0 of the whole file; kFontDataError when absent.
  std::int64_t TableSize(std::uint32_t tag) const {
    FT_ULong length = 0;
    if (!fFace || FT_Load_Sfnt_Table(fFace, tag, 0, nullptr, &length) != 0) return kFontDataError;
    return static_cast<std::int64_t>(length);
  }

  // count bytes of a table (or of the file for tag 0) from offset; nullopt when they cannot all be read.
  std::optional<std::string> Read(std::uint32_t tag, std::int64_t offset, std::int64_t count) const {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    FT_ULong length = static_cast<FT_ULong>(count);
    if (count == 0) return bytes;
    if (!fFace ||
        FT_Load_Sfnt_Table(fFace, tag, static_cast<FT_Long>(offset), reinterpret_cast<FT_Byte*>(bytes.data()),
                           &length) != 0 ||
        length != static_cast<FT_ULong>(count))
      return std::nullopt;
    return bytes;
  }

private:
  void Close() {
    if (fFace) FT_Done_Face(fFace);
    if (fLibrary) FT_Done_FreeType(fLibrary);
    fFace = nullptr;
    fLibrary = nullptr;
  }

  FT_Library fLibrary = nullptr;
  FT_Face fFace = nullptr;
};

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Where the data of a table request lies: tag 0 reads the file itself. A face's own file (kFontFileTable) runs
// from its table directory to the end of the file: for a face of a collection, the directory that the
// collection header names. False where the request has no data.
struct TDataExtent {
  std::uint32_t Tag = 0;
  std::int64_t Offset = 0;
  std::int64_t Size = 0;
};

bool FindExtent(const TOpenFace& face, std::int32_t index, std::uint32_t table, TDataExtent& extent) {
  if (table != kFontFileTable && table != kFontCollectionTable) {
    extent = {table, 0, face.TableSize(table)};
    return extent.Size != kFontDataError;
  }
  const std::int64_t fileSize = face.TableSize(0);
  const std::optional<std::string> tag = face.Read(0, 0, 4);
  if (fileSize == kFontDataError || !tag) return false;
  const bool collection = BigEndian32(*tag, 0) == kFontCollectionTable;
  if (table == kFontCollectionTable || !collection) {
    extent = {0, 0, fileSize};
    return collection || table == kFontFileTable;
  }
  const std::int64_t entry = 12 + 4 * static_cast<std::int64_t>(index);
  const std::optional<std::string> header = entry + 4 <= fileSize ? face.Read(0, 0, entry + 4) : std::nullopt;
  if (!header || BigEndian32(*header, 8) <= static_cast<std::uint32_t>(index)) return false;
  const std::int64_t offset = BigEndian32(*header, static_cast<std::size_t>(entry));
  extent = {0, offset, fileSize - offset};
  return offset < fileSize;
}

// Collects the records of one contour as the system's native outline lists them.
class TPolygonBuilder {
public:
  explicit TPolygonBuilder(const TGlyphOutlinePoint& start) { fPolygon.Start = start; }

  void OnCurve(const TGlyphOutlinePoint& point) {
    if (!fConic.empty()) {
      fConic.push_back(point);
      fPolygon.Curves.push_back({TGlyphCurveKind::QuadraticSpline, std::move(fConic)});
      fConic.clear();
    } else if (fCubic.size() == 2) {
      Append(TGlyphCurveKind::CubicSpline, {fCubic[0], fCubic[1], point});
      fCubic.clear();
    } else {
      fCubic.clear();
      Append(TGlyphCurveKind::Line, {point});
    }
  }
  void Conic(const TGlyphOutlinePoint& point) { fConic.push_back(point); }
  void Cubic(const TGlyphOutlinePoint& point) {
    if (fCubic.size() < 2) fCubic.push_back(point);
  }

  // Ends the contour: pending control points curve back to the start, a line back to it stays implied.
  TGlyphPolygon Finish() {
    if (!fConic.empty() || fCubic.size() == 2) OnCurve(fPolygon.Start);
    return std::move(fPolygon);
  }

private:
  // Lines follow lines, and cubic segments cubic segments, in one record.
  void Append(TGlyphCurveKind kind, std::initializer_list<TGlyphOutlinePoint> points) {
    if (fPolygon.Curves.empty() || fPolygon.Curves.back().Kind != kind) fPolygon.Curves.push_back({kind, {}});
    std::vector<TGlyphOutlinePoint>& target = fPolygon.Curves.back().Points;
    target.insert(target.end(), points);
  }

  TGlyphPolygon fPolygon;
  std::vector<TGlyphOutlinePoint> fConic;
  std::vector<TGlyphOutlinePoint> fCubic;
};

std::vector<TGlyphPolygon> OutlinePolygons(const FT_Outline& outline, double scale) {
  std::vector<TGlyphPolygon> polygons;
  const auto point = [&](int i) {
    return TGlyphOutlinePoint{static_cast<double>(outline.points[i].x) * scale,
                              static_cast<double>(outline.points[i].y) * scale};
  };
  const auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[i]); };
  int first = 0;
  for (int contour = 0; contour < outline.n_contours; ++contour) {
    const int last = outline.contours[contour];
    if (last < first || last >= outline.n_points) break;
    // A contour may begin off the curve: it then starts at its last point, or between its last and first.
    int from = first;
    int to = last;
    TGlyphOutlinePoint start;
    if (tag(first) == FT_CURVE_TAG_ON) {
      start = point(first);
      from = first + 1;
    } else if (tag(last) == FT_CURVE_TAG_ON) {
      start = point(last);
      to = last - 1;
    } else {
      start = {(point(first).x + point(last).x) / 2, (point(first).y + point(last).y) / 2};
    }
    TPolygonBuilder builder(start);
    for (int i = from; i <= to; ++i) {
      if (tag(i) == FT_CURVE_TAG_ON)
        builder.OnCurve(point(i));
      else if (tag(i) == FT_CURVE_TAG_CONIC)
        builder.Conic(point(i));
      else
        builder.Cubic(point(i));
    }
    polygons.push_back(builder.Finish());
    first = last + 1;
  }
  return polygons;
}

}  // namespace

std::vector<std::string> EnumerateFontFaces(std::int32_t charset) {
  std::vector<std::string> faces;
  TPattern pattern(FcPatternCreate());
  if (!FontConfig() || !pattern || !AddCharset(pattern.get(), charset)) return faces;
  std::unique_ptr<FcObjectSet, TObjectSetFree> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  TFontSet fonts(FcFontList(FontConfig(), pattern.get(), objects.get()));
  if (!fonts) return faces;
  for (int i = 0; i < fonts->nfont; ++i) {
    std::string family = PatternString(fonts->fonts[i], FC_FAMILY);
    bool seen = family.empty();
    for (const std::string& face : faces) seen = seen || face == family;
    if (!seen) faces.push_back(std::move(family));
  }
  return faces;
}

TInstalledFontFace::TInstalledFontFace(std::string_view faceName, bool bold, bool italic, std::int32_t charset) {
  TPattern pattern(FcPatternCreate());
  if (!FontConfig() || !pattern) return;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(faceName).c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  AddCharset(pattern.get(), charset);
  FcConfigSubstitute(FontConfig(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  TFontSet candidates(FcFontSort(FontConfig(), pattern.get(), FcFalse, nullptr, &result));
  if (!candidates) return;
  // The best candidate whose file gives font data, else the best of all.
  for (int pass = 0; pass < 2 && fFaceName.empty(); ++pass) {
    for (int i = 0; i < candidates->nfont; ++i) {
      FcPattern* candidate = candidates->fonts[i];
      int index = 0;
      FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
      const std::string path = PatternString(candidate, FC_FILE);
      if (pass == 0 && !TOpenFace(path, index & 0xFFFF).IsOpen()) continue;
      fFaceName = PatternString(candidate, FC_FAMILY);
      fPath = path;
      fIndex = index & 0xFFFF;  // the high bits name an instance of a variable font
      break;
    }
  }
}

std::int64_t TInstalledFontFace::FontDataSize(std::uint32_t table) const {
  const TOpenFace face(fPath, fIndex);
  TDataExtent extent;
  return FindExtent(face, fIndex, table, extent) ? extent.Size : kFontDataError;
}

std::optional<std::string> TInstalledFontFace::GetFontData(std::uint32_t table) const {
  const TOpenFace face(fPath, fIndex);
  TDataExtent extent;
  if (!FindExtent(face, fIndex, table, extent)) return std::nullopt;
  return face.Read(extent.Tag, extent.Offset, extent.Size);
}

std::vector<TGlyphPolygon> TInstalledFontFace::GetGlyphOutline(std::uint32_t code, bool byGlyphIndex,
                                                               double emPixels) const {
  const TOpenFace face(fPath, fIndex);
  if (!face.IsOpen() || face.Face()->units_per_EM == 0) return {};
  const FT_UInt glyph = byGlyphIndex ? code : FT_Get_Char_Index(face.Face(), code);
  if (FT_Load_Glyph(face.Face(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      face.Face()->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return {};
  return OutlinePolygons(face.Face()->glyph->outline, emPixels / face.Face()->units_per_EM);
}

}  // namespace pvx
