#include "engine/fonts/ttf_vector_converter.h"

namespace pvx {

namespace {

TPDFPoint Point(const TGlyphOutlinePoint& point) { return {point.x, point.y}; }

// The cubic segments of a quadratic B-spline from current: each control point B[j] ends at the midpoint to the
// next control, the last at the record's final point, which lies on the curve.
void AddQuadraticSpline(TFontCurveCollection& curves, const std::vector<TGlyphOutlinePoint>& points,
                        TPDFPoint& current) {
  if (points.size() < 2) return;
  for (std::size_t j = 0; j + 1 < points.size(); ++j) {
    const TPDFPoint control = Point(points[j]);
    const TPDFPoint end = j + 2 == points.size()
                              ? Point(points[j + 1])
                              : TPDFPoint{(control.x + points[j + 1].x) / 2, (control.y + points[j + 1].y) / 2};
    curves.AddSpline({(current.x + 2 * control.x) / 3, (current.y + 2 * control.y) / 3},
                     {(end.x + 2 * control.x) / 3, (end.y + 2 * control.y) / 3}, end);
    current = end;
  }
}

}  // namespace

void TFontCurveCollection::StartContour(const TPDFPoint& start) {
  Starts.push_back(start);
  Segments.emplace_back();
}

void TFontCurveCollection::AddLine(const TPDFPoint& to) {
  if (!Segments.empty()) Segments.back().push_back(TFontLine{to});
}

void TFontCurveCollection::AddSpline(const TPDFPoint& ctrl1, const TPDFPoint& ctrl2, const TPDFPoint& to) {
  if (!Segments.empty()) Segments.back().push_back(TFontSpline{ctrl1, ctrl2, to});
}

void TFontCurveCollection::Clear() {
  Starts.clear();
  Segments.clear();
}

TTTFToVectorConverter::TTTFToVectorConverter() { WorkFont.Size = 28; }

void TTTFToVectorConverter::GetGlyphOutline(std::int32_t charCode) {
  Curves.Clear();
  if (charCode < 0) return;
  for (const TGlyphPolygon& polygon :
       WorkFont.InstalledFace().GetGlyphOutline(static_cast<std::uint32_t>(charCode), false, WorkFont.EmPixels())) {
    TPDFPoint current = Point(polygon.Start);
    Curves.StartContour(current);
    for (const TGlyphCurve& curve : polygon.Curves) {
      if (curve.Kind == TGlyphCurveKind::Line) {
        for (const TGlyphOutlinePoint& point : curve.Points) Curves.AddLine(current = Point(point));
      } else if (curve.Kind == TGlyphCurveKind::QuadraticSpline) {
        AddQuadraticSpline(Curves, curve.Points, current);
      } else {
        // Faces with PostScript outlines give their cubic segments as they are.
        for (std::size_t i = 0; i + 2 < curve.Points.size(); i += 3) {
          current = Point(curve.Points[i + 2]);
          Curves.AddSpline(Point(curve.Points[i]), Point(curve.Points[i + 1]), current);
        }
      }
    }
  }
}

}  // namespace pvx
