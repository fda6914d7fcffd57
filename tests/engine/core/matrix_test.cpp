#include "engine/core/generic_canvas.h"
#include "engine/core/matrix.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pvx {
namespace {

std::string Text(const TPDFMatrix& m) {
  std::ostringstream out;
  out << m.a << ' ' << m.b << ' ' << m.c << ' ' << m.d << ' ' << m.e << ' ' << m.f;
  return out.str();
}

TEST(MultiplyMatrix, AppliesTheFirstMatrixFirst) {
  const TPDFMatrix translate{1, 0, 0, 1, 10, 20};
  const TPDFMatrix scale{2, 0, 0, 2, 0, 0};
  const TPDFMatrix rotate{0, 1, -1, 0, 5, 5};
  const TPDFMatrix general{1, 2, 3, 4, 5, 6};
  const TPDFMatrix identity{1, 0, 0, 1, 0, 0};
  struct TCase {
    TPDFMatrix m1, m2;
    const char* product;
  };
  const TCase cases[] = {
      {translate, scale, "2 0 0 2 20 40"},
      {scale, translate, "2 0 0 2 10 20"},
      {general, identity, "1 2 3 4 5 6"},
      {identity, general, "1 2 3 4 5 6"},
      {general, rotate, "-2 1 -4 3 -1 10"},
      {general, general, "7 10 15 22 28 40"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Text(MultiplyMatrix(c.m1, c.m2)), c.product) << Text(c.m1) << " x " << Text(c.m2);

  // Transforming by the product equals transforming by each in turn.
  const TPDFPoint p{3, -4};
  const TPDFPoint viaProduct = TransformPoint(MultiplyMatrix(general, rotate), p);
  const TPDFPoint stepwise = TransformPoint(rotate, TransformPoint(general, p));
  EXPECT_DOUBLE_EQ(viaProduct.x, stepwise.x);
  EXPECT_DOUBLE_EQ(viaProduct.y, stepwise.y);

  // The result may replace an operand.
  TPDFMatrix m = general;
  m = MultiplyMatrix(m, m);
  EXPECT_EQ(Text(m), "7 10 15 22 28 40");
}

TEST(TransformPoint, MapsPointsThePDFWay) {
  const TPDFPoint rotated = TransformPoint({0, 1, -1, 0, 5, 5}, {1, 1});
  EXPECT_DOUBLE_EQ(rotated.x, 4);
  EXPECT_DOUBLE_EQ(rotated.y, 6);
  const TPDFPoint general = TransformPoint({1, 2, 3, 4, 5, 6}, {10, 100});
  EXPECT_DOUBLE_EQ(general.x, 1 * 10 + 3 * 100 + 5);
  EXPECT_DOUBLE_EQ(general.y, 2 * 10 + 4 * 100 + 6);
}

// Writes every call it receives as a line of text.
class TRecordingCanvas : public TPDFGenericCanvas {
public:
  std::vector<std::string> calls;

  void BeginPath() override { Record("BeginPath", {}); }
  void MoveTo(double x, double y) override { Record("MoveTo", {x, y}); }
  void LineTo(double x, double y) override { Record("LineTo", {x, y}); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    Record("CurveTo", {x1, y1, x2, y2, x3, y3});
  }
  void QuadCurveTo(double xc, double yc, double x, double y) override { Record("QuadCurveTo", {xc, yc, x, y}); }
  void ClosePath() override { Record("ClosePath", {}); }
  void StrokePath() override { Record("StrokePath", {}); }
  void FillPath() override { Record("FillPath", {}); }
  void FillStrokePath() override { Record("FillStrokePath", {}); }
  void DrawGraphic(TPDFGraphic*, double, double, double, double, double, double) override {
    Record("DrawGraphic", {});
  }

private:
  void Record(const char* name, std::vector<double> values) {
    std::ostringstream out;
    out << name;
    for (double v : values) out << ' ' << v;
    calls.push_back(out.str());
  }
};

TEST(PaintGenericShape, ReplaysCommandsThroughTheMatrix) {
  TPDFGenericShape shape;
  shape.MoveTo(0, 0);
  shape.LineTo(10, 0);
  shape.ClosePath();
  TRecordingCanvas flipped;
  PaintGenericShape(flipped, shape, {1, 0, 0, -1, 0, 100});
  EXPECT_EQ(flipped.calls, (std::vector<std::string>{"MoveTo 0 100", "LineTo 10 100", "ClosePath"}));

  TPDFGenericShape curves;
  curves.CurveTo(1, 2, 3, 4, 5, 6);
  curves.QuadCurveTo(7, 8, 9, 10);
  TRecordingCanvas scaled;
  PaintGenericShape(scaled, curves, {2, 0, 0, 3, 1, 1});
  EXPECT_EQ(scaled.calls, (std::vector<std::string>{"CurveTo 3 7 7 13 11 19", "QuadCurveTo 15 25 19 31"}));

  // A shape is replayed many times, through different matrices, unchanged.
  TRecordingCanvas again;
  PaintGenericShape(again, shape, {1, 0, 0, 1, 0, 0});
  EXPECT_EQ(again.calls, (std::vector<std::string>{"MoveTo 0 0", "LineTo 10 0", "ClosePath"}));
}

TEST(PaintGenericShape, ReplaysPaintingCommandsAndNothingForAnEmptyShape) {
  TRecordingCanvas canvas;
  PaintGenericShape(canvas, TPDFGenericShape(), {1, 0, 0, 1, 0, 0});
  EXPECT_TRUE(canvas.calls.empty());

  TPDFGenericShape shape;
  shape.AddCommand({TPDFShapeCommandKind::BeginPath});
  shape.MoveTo(1, 1);
  shape.AddCommand({TPDFShapeCommandKind::FillPath});
  shape.AddCommand({TPDFShapeCommandKind::StrokePath});
  shape.AddCommand({TPDFShapeCommandKind::FillStrokePath});
  PaintGenericShape(canvas, shape, {1, 0, 0, 1, 0, 0});
  EXPECT_EQ(canvas.calls,
            (std::vector<std::string>{"BeginPath", "MoveTo 1 1", "FillPath", "StrokePath", "FillStrokePath"}));
}

TEST(TPDFGenericShape, RecordsManyCommandsInOrder) {
  TPDFGenericShape shape;
  for (int i = 0; i < 25; ++i) shape.LineTo(i, -i);
  ASSERT_EQ(shape.Commands().size(), 25u);
  TRecordingCanvas canvas;
  PaintGenericShape(canvas, shape, {1, 0, 0, 1, 0, 0});
  ASSERT_EQ(canvas.calls.size(), 25u);
  EXPECT_EQ(canvas.calls.front(), "LineTo 0 0");
  EXPECT_EQ(canvas.calls.back(), "LineTo 24 -24");
}

}  // namespace
}  // namespace pvx
