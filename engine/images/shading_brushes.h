// The GDI+ brushes shadings are painted with, one maker per shading family: a ramp along an axis (in the
// drawing back-end), a ramp between two circles, a function sampled into a picture at device resolution,
// and a mesh of triangles and patches. Each answers nullptr when the library lacks the brush.
#pragma once

#include <atomic>
#include <vector>

#include "engine/core/matrix.h"
#include "engine/images/axial_pattern.h"
#include "engine/images/gradient_stops.h"
#include "platform/gdiplus/gdiplus_types.h"

namespace pvx {

// Where a shading brush is made for.
struct TShadingBrushFrame {
  TPDFMatrix Matrix{1, 0, 0, 1, 0, 0};  // the shading's space to device pixels
  GpRectF Bounds{};                     // the visible part of the page, in device pixels
  double Alpha = 1;                     // the constant alpha the shading is painted with
  // Once it turns true (when given), what is being made is left unfinished: the page is being abandoned.
  const std::atomic<bool>* Cancelled = nullptr;
};

// The ramp of an axial or radial shading as stops at climbing positions 0..1, thinned as a brush needs it.
void RampStops(const TPVXPattern& pattern, double alpha, std::vector<ARGB>& colors, std::vector<double>& positions);
// A matrix as a GDI+ matrix, or nullptr; the caller deletes it.
GpMatrix* CreateFrameMatrix(const TPDFMatrix& matrix);
// Places a texture brush's pixels on the device by the matrix.
void SetTextureMatrix(GpTexture* texture, const TPDFMatrix& matrix);

GpBrush* CreateRadialShadingBrush(const TPVXPattern& pattern, const TShadingBrushFrame& frame);
GpBrush* CreateFunctionShadingBrush(TPVXPattern& pattern, const TShadingBrushFrame& frame);
GpBrush* CreateMeshShadingBrush(const TPVXPattern& pattern, const TShadingBrushFrame& frame);

}  // namespace pvx
