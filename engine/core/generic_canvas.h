// The drawing target that every output back-end implements, and a recorded path that can be
// replayed onto any target through a matrix (glyph outlines are recorded once, painted many times).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/matrix.h"
#include "engine/core/tobject.h"
#include "platform/gdi/graphic.h"

namespace pvx {

// The platform's graphic object: a picture that writes itself in its own file format.
using TPDFGraphic = TGraphic;

// Coordinates arrive already transformed into the target's space.
class TPDFGenericCanvas : public TObject {
public:
  virtual void BeginPath() = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  // Cubic Bezier: two control points, then the end point.
  virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
  // Quadratic Bezier: one control point, then the end point.
  virtual void QuadCurveTo(double xc, double yc, double x, double y) = 0;
  virtual void ClosePath() = 0;
  virtual void StrokePath() = 0;
  virtual void FillPath() = 0;
  virtual void FillStrokePath() = 0;
  // Draws the picture onto the parallelogram spanned by three corners; each back-end defines their roles.
  virtual void DrawGraphic(TPDFGraphic* graphic, double x1, double y1, double x2, double y2, double x3,
                           double y3) = 0;
};

// Numbered as the canvas operations they replay to.
enum class TPDFShapeCommandKind : std::uint8_t {
  BeginPath,
  MoveTo,
  LineTo,
  CurveTo,
  QuadCurveTo,
  ClosePath,
  StrokePath,
  FillPath,
  FillStrokePath,
};

// Points a kind does not use are ignored.
struct TPDFShapeCommand {
  TPDFShapeCommandKind Kind = TPDFShapeCommandKind::BeginPath;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

class TPDFGenericShape : public TObject {
public:
  void MoveTo(double x, double y) { AddCommand({TPDFShapeCommandKind::MoveTo, x, y}); }
  void LineTo(double x, double y) { AddCommand({TPDFShapeCommandKind::LineTo, x, y}); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    AddCommand({TPDFShapeCommandKind::CurveTo, x1, y1, x2, y2, x3, y3});
  }
  void QuadCurveTo(double xc, double yc, double x, double y) {
    AddCommand({TPDFShapeCommandKind::QuadCurveTo, xc, yc, x, y});
  }
  void ClosePath() { AddCommand({TPDFShapeCommandKind::ClosePath}); }
  void AddCommand(const TPDFShapeCommand& command) { fCommands.push_back(command); }

  const std::vector<TPDFShapeCommand>& Commands() const { return fCommands; }

private:
  std::vector<TPDFShapeCommand> fCommands;
};

// Replays the commands in order with every point transformed by matrix. Adds no begin, close,
// stroke or fill of its own: the caller brackets the replay.
void PaintGenericShape(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape, const TPDFMatrix& matrix);

}  // namespace pvx
