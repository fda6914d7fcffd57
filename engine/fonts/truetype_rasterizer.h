// The outliner of fonts with TrueType outlines read from sfnt tables: an embedded FontFile2 program, the
// built-in dingbats face, or an installed face read back as a font file in place of a font without a program.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/font_encodings.h"
#include "engine/core/generic_canvas.h"
#include "engine/fonts/font_rasterizer.h"
#include "engine/fonts/truetype_parser.h"
#include "platform/fonts/font.h"

namespace pvx {

// Installed faces whose font data is larger than this are read as "Arial" instead.
inline constexpr std::int64_t kMaxInstalledFontData = 0x6400000;

class TPDFTrueTypeRasterizer2 : public TPDFFontRasterizer {
public:
  TPDFTrueTypeRasterizer2() = default;
  TPDFTrueTypeRasterizer2(const TPDFTrueTypeRasterizer2&) = delete;
  TPDFTrueTypeRasterizer2& operator=(const TPDFTrueTypeRasterizer2&) = delete;

  // Resolves the key to a glyph (glyph 0 when nothing knows it), outlines it once in 1000 units per em and
  // replays it; false only when the font has no glyphs at all.
  bool DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                 std::string_view glyphKey) override;
  double GetGlyphScale() const override { return 1.0; }
  // The hmtx advance of the glyph the key resolves to.
  std::optional<double> GlyphAdvance(std::string_view glyphKey) override;

  // The font that names the installed face LoadInstalledFont reads.
  TFont& GetFont() { return fWorkFont; }
  // Symbolic when the font descriptor's Flags has bit 4 (value 4).
  void SetFontFlags(std::int32_t flags) { fSymbolic = (flags & 4) != 0; }
  bool Symbolic() const { return fSymbolic; }

  // Reads the face GetFont names into the parser; a face the system cannot give, or one above
  // kMaxInstalledFontData, is replaced by "Arial".
  void LoadInstalledFont();
  // Whether the installed face has a "CFF " table; FontData then keeps its data for a CFF outliner.
  bool HasCFF() const { return fHasCFF; }
  const std::string& FontData() const { return fFontData; }

  // Widths[code] := the advance width of the glyph the post table names Names[code]; other codes keep theirs.
  void GetWidths(const TCodeStrings& names, TCodeWidths& widths) const;

  TPDFTrueTypeParser& Parser() { return fParser; }
  const TPDFTrueTypeParser& Parser() const { return fParser; }

private:
  std::int32_t ResolveGlyph(std::string_view glyphKey) const;
  // Records glyph index's outline through matrix; composites nest at most kMaxCompositeDepth deep and draw
  // at most componentsLeft components in all.
  void RecordGlyph(TPDFGenericShape& shape, std::int32_t index, const TPDFMatrix& matrix, std::int32_t depth,
                   std::int32_t& componentsLeft) const;

  bool fSymbolic = false;
  TPDFTrueTypeParser fParser;
  // Glyph key to the glyph's outline in 1000 units per em.
  std::map<std::string, std::unique_ptr<TPDFGenericShape>, std::less<>> fShapeCache;
  TFont fWorkFont;
  bool fHasCFF = false;
  std::string fFontData;
};

}  // namespace pvx
