// What a Type 3 font needs for drawing: its dictionary, its FontMatrix and the decoded content of every glyph
// procedure. The renderer runs a glyph's procedure itself as nested content; this outliner outlines nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/matrix.h"
#include "engine/core/pdf_object.h"
#include "engine/core/string_list.h"
#include "engine/fonts/font_rasterizer.h"

namespace pvx {

// The glyph procedures of one font hold at most this many decoded bytes in all; procedures beyond it stay
// empty, so that a font of many inflating streams cannot exhaust memory.
inline constexpr std::int64_t kMaxType3ProcedureBytes = std::int64_t{64} << 20;

class TPDFType3Rasterizer : public TPDFFontRasterizer {
public:
  TPDFType3Rasterizer() = default;
  TPDFType3Rasterizer(const TPDFType3Rasterizer&) = delete;
  TPDFType3Rasterizer& operator=(const TPDFType3Rasterizer&) = delete;

  // Draws nothing: the renderer runs the procedure. True when the font has a procedure of that name.
  bool DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                 std::string_view glyphKey) override;
  double GetGlyphScale() const override { return 1.0; }

  // Reads FontMatrix and CharProcs of the font dictionary (not owned); called once, after the events are set.
  void LoadFont(TPDFDictionary* fontDict);
  // The content of the procedure named exactly glyphName; empty when there is none.
  std::string GetCharProc(std::string_view glyphName) const;
  TPDFObject* LookupObject(TPDFObject* object) const;

  TPDFDictionary* FontDict = nullptr;
  // The names of CharProcs in dictionary order, and the decoded content of each (empty for an entry that is
  // not a reference to a stream).
  TParvixCaseSensitiveStringList CharNames;
  TParvixStringList CharProcs;
  TPDFMatrix FontMatrix{1, 0, 0, 1, 0, 0};
  // Glyph-space units in one unit of unscaled text space, which character and word spacing are given in.
  double GlyphUnitsPerTextUnit() const { return FontMatrix.a != 0 ? 1 / FontMatrix.a : 1; }
  // The same up the glyph space of LineMatrix, where text rise moves glyphs.
  double GlyphUnitsPerTextUnitUp() const { return FontMatrix.d != 0 ? 1 / FontMatrix.d : 1; }
  // The FontMatrix without its turn and slant: how the line of text, the advances along it and the rise and
  // height across it, reach text space.
  TPDFMatrix LineMatrix() const { return {FontMatrix.a, 0, 0, FontMatrix.d, FontMatrix.e, FontMatrix.f}; }
  // Where in glyph space a glyph starts that lies advance glyph units along the line and rise units of text
  // space (per unit of font size) above it. The line runs along text space whatever the FontMatrix turns or
  // slants: only the horizontal part of an advance moves the text, as it does with the widths, and the point
  // is taken back into glyph space through the inverse of the matrix.
  TPDFPoint GlyphOrigin(double advance, double rise) const {
    const std::optional<TPDFMatrix> inverse =
        InvertMatrix({FontMatrix.a, FontMatrix.b, FontMatrix.c, FontMatrix.d, 0, 0});
    return inverse ? TransformPoint(*inverse, {FontMatrix.a * advance, rise}) : TPDFPoint{advance, rise};
  }
};

}  // namespace pvx
