// The glyph outliner that every font of a collection may carry: it adds the outline of one glyph, named by a
// glyph key (glyph_keys.h), to the path being built on a drawing target. Outliners never begin, fill, stroke
// or clip the path; the caller does.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "engine/core/generic_canvas.h"
#include "engine/core/matrix.h"
#include "engine/core/object_events.h"
#include "engine/core/tobject.h"

namespace pvx {

class TPDFFontRasterizer : public TObject {
public:
  // Resolves references met while the outliner reads objects of its own font; unset, a reference resolves
  // through its structure.
  TPDFObjectLookupEvent OnLookup;
  // Both are called only when set and only for a stream reached through a reference.
  TPDFStreamCryptEvent OnDecryptStream;
  TPDFStreamCryptEvent OnEncryptStream;

  // Adds the glyph's outline to canvas: a glyph-space point p lands at (p + (x, y)) mapped through matrix. The
  // result says whether the outliner found the glyph, by each class's own rule.
  virtual bool DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                         std::string_view glyphKey) = 0;
  // Glyph-space units per thousandth of an em: the caller divides advance widths by it unless it is 0 or 1.
  virtual double GetGlyphScale() const = 0;
  // The advance width the program itself gives the glyph, in thousandths of an em; nothing where it gives none.
  virtual std::optional<double> GlyphAdvance(std::string_view glyphKey) { return std::nullopt; }
};

// The matrix that draws glyph-space points at (x, y) through matrix: the translation first.
constexpr TPDFMatrix GlyphPlacement(const TPDFMatrix& matrix, double x, double y) {
  return MultiplyMatrix(TPDFMatrix{1, 0, 0, 1, x, y}, matrix);
}

}  // namespace pvx
