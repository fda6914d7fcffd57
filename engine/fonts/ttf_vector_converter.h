// Outlines of characters of an installed face as the system's glyph-outline call gives them, turned into
// contours of lines and cubic Bezier segments.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "engine/core/matrix.h"
#include "engine/core/tobject.h"
#include "platform/fonts/font.h"

namespace pvx {

struct TFontLine {
  TPDFPoint ToPoint;
};

struct TFontSpline {
  TPDFPoint Ctrl1;
  TPDFPoint Ctrl2;
  TPDFPoint ToPoint;
};

// A segment runs from the point where the previous one ended (or from its contour's start).
using TFontSegment = std::variant<TFontLine, TFontSpline>;

class TFontCurveCollection : public TObject {
public:
  // The start point of each contour, and the segments of each.
  std::vector<TPDFPoint> Starts;
  std::vector<std::vector<TFontSegment>> Segments;

  void StartContour(const TPDFPoint& start);
  // Both add to the last contour; nothing happens before the first one is started.
  void AddLine(const TPDFPoint& to);
  void AddSpline(const TPDFPoint& ctrl1, const TPDFPoint& ctrl2, const TPDFPoint& to);
  void Clear();
};

class TTTFToVectorConverter : public TObject {
public:
  TTTFToVectorConverter();

  virtual void SetFont(const TFont& font) { WorkFont = font; }
  // Fills Curves with the outline of one character of WorkFont in pixels at the screen's resolution; no
  // contours when the face gives none.
  void GetGlyphOutline(std::int32_t charCode);

  TFont WorkFont;
  TFontCurveCollection Curves;
};

}  // namespace pvx
