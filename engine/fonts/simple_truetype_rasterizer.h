// The outliner that asks the system for every glyph of an installed face, used for the Japanese face that
// stands in for "HeiseiKakuGo-W5".
#pragma once

#include <string_view>

#include "engine/fonts/font_rasterizer.h"
#include "platform/fonts/font.h"

namespace pvx {

class TPDFSimpleTrueTypeRasterizer : public TPDFFontRasterizer {
public:
  // Outlines the character whose code follows "CID:" or "GID:" (0 for any other key) at 1000 units per em;
  // true when that code is above 0.
  bool DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                 std::string_view glyphKey) override;
  double GetGlyphScale() const override { return 1.0; }

  // The face, style and character set to outline.
  TFont& GetFont() { return fWorkFont; }

private:
  TFont fWorkFont;
};

}  // namespace pvx
