/*
 * Splits a FontMatrix into a scale and a remaining shape, both read through ReadFontMatrix; for a
 * whole matrix with a nonzero first element, shape times scale / 1000 gives the matrix back.
 */
#include "engine/fonts/font_matrix.h"

#include <cmath>

namespace pvx {

TPDFMatrix ReadFontMatrix(const TPDFObject* value, const TPDFMatrix& fallback) {
  TPDFMatrix matrix = fallback;
  const TPDFArray* array = pdf_cast<TPDFArray>(value);
  if (!array) return matrix;
  // Pointers in array order let the loop overwrite the copy in place; an element that is no number
  // keeps its fallback without shifting later ones.
  double* elements[] = {&matrix.a, &matrix.b, &matrix.c, &matrix.d, &matrix.e, &matrix.f};
  for (std::int32_t i = 0; i < 6 && i < array->Count(); ++i)
    if (const TPDFNumeric* number = pdf_cast<TPDFNumeric>(array->GetItem(i))) *elements[i] = number->GetValue();
  return matrix;
}

double FontMatrixScale(const TPDFDictionary* dictionary) {
  const TPDFObject* value = dictionary ? dictionary->GetValue("FontMatrix") : nullptr;
  // The all-zero fallback turns a missing or non-numeric first element into scale 0.
  const double scale = ReadFontMatrix(value, {0, 0, 0, 0, 0, 0}).a * 1000;
  return std::isfinite(scale) ? scale : 0;
}

TPDFMatrix FontMatrixShape(const TPDFDictionary* dictionary) {
  constexpr TPDFMatrix kIdentity{1, 0, 0, 1, 0, 0};
  // Only a whole matrix shapes: a short or broken one leaves the outlines as the scale alone makes them.
  const TPDFArray* array = dictionary ? pdf_cast<TPDFArray>(dictionary->GetValue("FontMatrix")) : nullptr;
  if (!array || array->Count() != 6 || !array->IsAllNumeric()) return kIdentity;
  const TPDFMatrix matrix = ReadFontMatrix(array, kIdentity);
  const double a = matrix.a;
  if (a == 0) return kIdentity;
  // For example, [0.0005 0 0.0001 0.001 0 0] gives [1 0 0.2 2 0 0], beside a scale of 0.5.
  const TPDFMatrix shape{1, matrix.b / a, matrix.c / a, matrix.d / a, matrix.e / a, matrix.f / a};
  // A tiny divisor can overflow a quotient to infinity, and one such element drops the whole
  // shape.
  for (const double element : {shape.b, shape.c, shape.d, shape.e, shape.f})
    if (!std::isfinite(element)) return kIdentity;
  return shape;
}

}  // namespace pvx
