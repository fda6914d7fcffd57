// The six-number affine matrix of PDF: a point (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
#pragma once

#include <cmath>
#include <optional>

namespace pvx {

struct TPDFMatrix {
  double a, b, c, d, e, f;
};

struct TPDFPoint {
  double x, y;
};

// m1 followed by m2.
constexpr TPDFMatrix MultiplyMatrix(const TPDFMatrix& m1, const TPDFMatrix& m2) {
  return {m1.a * m2.a + m1.b * m2.c,        m1.a * m2.b + m1.b * m2.d,
          m1.c * m2.a + m1.d * m2.c,        m1.c * m2.b + m1.d * m2.d,
          m1.e * m2.a + m1.f * m2.c + m2.e, m1.e * m2.b + m1.f * m2.d + m2.f};
}

constexpr TPDFPoint TransformPoint(const TPDFMatrix& m, const TPDFPoint& p) {
  return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

// The matrix that undoes m; none when m flattens the plane (or holds no finite numbers).
inline std::optional<TPDFMatrix> InvertMatrix(const TPDFMatrix& m) {
  const double determinant = m.a * m.d - m.b * m.c;
  if (determinant == 0 || !std::isfinite(determinant)) return std::nullopt;
  return TPDFMatrix{m.d / determinant,  -m.b / determinant, -m.c / determinant, m.a / determinant,
                    (m.c * m.f - m.d * m.e) / determinant, (m.b * m.e - m.a * m.f) / determinant};
}

}  // namespace pvx
