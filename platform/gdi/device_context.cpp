#include "platform/gdi/device_context.h"

namespace pvx {

TPolyFillMode TDeviceContext::SetPolyFillMode(TPolyFillMode mode) {
  const TPolyFillMode previous = fFillMode;
  fFillMode = mode;
  return previous;
}

bool TDeviceContext::BeginPath() {
  fPath = TGdiPath();
  fBracket = TBracket::Open;
  fFigureOpen = false;
  return true;
}

bool TDeviceContext::EndPath() {
  if (fBracket != TBracket::Open) return false;
  fBracket = TBracket::Closed;
  return true;
}

bool TDeviceContext::AbortPath() {
  fPath = TGdiPath();
  fBracket = TBracket::None;
  fFigureOpen = false;
  return true;
}

void TDeviceContext::AddPoint(TGdiPoint point, std::uint8_t type) {
  fPath.Points.push_back(point);
  fPath.Types.push_back(type);
}

bool TDeviceContext::MoveToEx(std::int32_t x, std::int32_t y) {
  fPosition = {x, y};
  if (fBracket == TBracket::Open) {
    AddPoint(fPosition, PT_MOVETO);
    fFigureOpen = true;
  }
  return true;
}

bool TDeviceContext::LineTo(std::int32_t x, std::int32_t y) {
  const TGdiPoint target{x, y};
  if (fBracket == TBracket::Open) {
    if (!fFigureOpen) AddPoint(fPosition, PT_MOVETO);
    AddPoint(target, PT_LINETO);
    fFigureOpen = true;
  } else {
    TGdiPath segment;
    segment.Points = {fPosition, target};
    segment.Types = {PT_MOVETO, PT_LINETO};
    PaintPath(segment, false, true);
  }
  fPosition = target;
  return true;
}

bool TDeviceContext::PolyBezierTo(std::span<const TGdiPoint> points) {
  if (points.size() % 3 != 0) return false;
  if (points.empty()) return true;
  if (fBracket == TBracket::Open) {
    if (!fFigureOpen) AddPoint(fPosition, PT_MOVETO);
    for (const TGdiPoint& point : points) AddPoint(point, PT_BEZIERTO);
    fFigureOpen = true;
  } else {
    TGdiPath curve;
    curve.Points.push_back(fPosition);
    curve.Types.push_back(PT_MOVETO);
    for (const TGdiPoint& point : points) {
      curve.Points.push_back(point);
      curve.Types.push_back(PT_BEZIERTO);
    }
    PaintPath(curve, false, true);
  }
  fPosition = points.back();
  return true;
}

bool TDeviceContext::CloseFigure() {
  if (fBracket != TBracket::Open || !fFigureOpen) return false;
  fPath.Types.back() |= PT_CLOSEFIGURE;
  fFigureOpen = false;
  return true;
}

bool TDeviceContext::PaintClosedPath(bool fill, bool stroke) {
  if (fBracket != TBracket::Closed) return false;
  const TGdiPath path = std::move(fPath);
  fPath = TGdiPath();
  fBracket = TBracket::None;
  fFigureOpen = false;
  if (!path.Empty()) PaintPath(path, fill, stroke);
  return true;
}

bool TDeviceContext::FillPath() { return PaintClosedPath(true, false); }
bool TDeviceContext::StrokePath() { return PaintClosedPath(false, true); }
bool TDeviceContext::StrokeAndFillPath() { return PaintClosedPath(true, true); }

bool TDeviceContext::StretchDIBits(const TRect& dest, const TBitmap& bitmap, const TRect& source) {
  PaintBitmap(dest, bitmap, source);
  return true;
}

}  // namespace pvx
