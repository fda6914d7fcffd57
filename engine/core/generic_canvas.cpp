#include "engine/core/generic_canvas.h"

namespace pvx {

void PaintGenericShape(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape, const TPDFMatrix& matrix) {
  for (const TPDFShapeCommand& command : shape.Commands()) {
    const TPDFPoint p1 = TransformPoint(matrix, {command.x1, command.y1});
    const TPDFPoint p2 = TransformPoint(matrix, {command.x2, command.y2});
    const TPDFPoint p3 = TransformPoint(matrix, {command.x3, command.y3});
    switch (command.Kind) {
      case TPDFShapeCommandKind::BeginPath: canvas.BeginPath(); break;
      case TPDFShapeCommandKind::MoveTo: canvas.MoveTo(p1.x, p1.y); break;
      case TPDFShapeCommandKind::LineTo: canvas.LineTo(p1.x, p1.y); break;
      case TPDFShapeCommandKind::CurveTo: canvas.CurveTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y); break;
      case TPDFShapeCommandKind::QuadCurveTo: canvas.QuadCurveTo(p1.x, p1.y, p2.x, p2.y); break;
      case TPDFShapeCommandKind::ClosePath: canvas.ClosePath(); break;
      case TPDFShapeCommandKind::StrokePath: canvas.StrokePath(); break;
      case TPDFShapeCommandKind::FillPath: canvas.FillPath(); break;
      case TPDFShapeCommandKind::FillStrokePath: canvas.FillStrokePath(); break;
    }
  }
}

}  // namespace pvx
