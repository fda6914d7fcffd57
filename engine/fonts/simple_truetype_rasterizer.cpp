#include "engine/fonts/simple_truetype_rasterizer.h"

#include <cmath>

#include "engine/fonts/glyph_keys.h"
#include "engine/fonts/ttf_vector_converter.h"

namespace pvx {

bool TPDFSimpleTrueTypeRasterizer::DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                                             std::string_view glyphKey) {
  const TPDFMatrix placement = GlyphPlacement(matrix, x, y);
  TTTFToVectorConverter converter;
  TFont font = fWorkFont;
  // One em of the converter's font is then 1000 pixels.
  font.Size = static_cast<std::int32_t>(std::nearbyint(72000.0 / kScreenPixelsPerInch));
  converter.SetFont(font);
  const std::int32_t code = IsCIDGlyphKey(glyphKey) || IsGIDGlyphKey(glyphKey) ? GlyphKeyNumber(glyphKey) : 0;
  converter.GetGlyphOutline(code);
  const TFontCurveCollection& curves = converter.Curves;
  for (std::size_t contour = 0; contour < curves.Starts.size(); ++contour) {
    const TPDFPoint start = TransformPoint(placement, curves.Starts[contour]);
    canvas.MoveTo(start.x, start.y);
    for (const TFontSegment& segment : curves.Segments[contour]) {
      if (const TFontLine* line = std::get_if<TFontLine>(&segment)) {
        const TPDFPoint to = TransformPoint(placement, line->ToPoint);
        canvas.LineTo(to.x, to.y);
      } else {
        const TFontSpline& spline = std::get<TFontSpline>(segment);
        const TPDFPoint c1 = TransformPoint(placement, spline.Ctrl1);
        const TPDFPoint c2 = TransformPoint(placement, spline.Ctrl2);
        const TPDFPoint to = TransformPoint(placement, spline.ToPoint);
        canvas.CurveTo(c1.x, c1.y, c2.x, c2.y, to.x, to.y);
      }
    }
    canvas.ClosePath();
  }
  return code > 0;
}

}  // namespace pvx
