// Function-based shadings: the function sampled into a picture over the visible part of its Domain, one
// sample per device pixel (fewer when that part is very large), painted as a clamped texture.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/images/gdiplus_binding.h"
#include "engine/images/shading_brushes.h"

namespace pvx {

namespace {

// The most samples one function-based shading is drawn with; larger areas are sampled more coarsely and
// the texture is stretched smoothly over them.
constexpr double kMaxFunctionSamples = 1 << 20;

}  // namespace

GpBrush* CreateFunctionShadingBrush(TPVXPattern& pattern, const TShadingBrushFrame& frame) {
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  if (!gdiPlus.GdipCreateTexture || !gdiPlus.GdipSetTextureTransform || !gdiPlus.GdipDeleteMatrix) return nullptr;
  const TPDFMatrix toDevice = MultiplyMatrix(pattern.FunctionMatrix(), frame.Matrix);
  const std::optional<TPDFMatrix> toDomain = InvertMatrix(toDevice);
  if (!toDomain) return nullptr;
  const std::array<double, 4>& domain = pattern.FunctionDomain();
  const double xMin = std::min(domain[0], domain[1]), xMax = std::max(domain[0], domain[1]);
  const double yMin = std::min(domain[2], domain[3]), yMax = std::max(domain[2], domain[3]);

  // The device box of the Domain, cut to the visible bounds.
  double left = frame.Bounds.X + frame.Bounds.Width, top = frame.Bounds.Y + frame.Bounds.Height;
  double right = frame.Bounds.X, bottom = frame.Bounds.Y;
  for (const auto& [x, y] : {std::pair{xMin, yMin}, {xMax, yMin}, {xMin, yMax}, {xMax, yMax}}) {
    const TPDFPoint p = TransformPoint(toDevice, {x, y});
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  left = std::floor(std::max<double>(left, frame.Bounds.X));
  top = std::floor(std::max<double>(top, frame.Bounds.Y));
  right = std::ceil(std::min<double>(right, frame.Bounds.X + frame.Bounds.Width));
  bottom = std::ceil(std::min<double>(bottom, frame.Bounds.Y + frame.Bounds.Height));
  // Nothing of the shading shows: a single clear sample paints nothing.
  const double width = right > left ? right - left : 1, height = bottom > top ? bottom - top : 1;
  const bool visible = right > left && bottom > top && std::isfinite(width * height);
  const double scale = visible ? std::min(1.0, std::sqrt(kMaxFunctionSamples / (width * height))) : 1;
  const std::int32_t columns = visible ? std::max(1, static_cast<std::int32_t>(std::ceil(width * scale))) : 1;
  const std::int32_t rows = visible ? std::max(1, static_cast<std::int32_t>(std::ceil(height * scale))) : 1;

  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 4, 0);
  const double stepX = width / columns, stepY = height / rows;
  // Samples at pixel centres may fall a hair outside the Domain at its edges.
  const double slackX = (xMax - xMin) * 1e-9, slackY = (yMax - yMin) * 1e-9;
  for (std::int32_t row = 0; visible && row < rows; ++row) {
    for (std::int32_t column = 0; column < columns; ++column) {
      const TPDFPoint p = TransformPoint(*toDomain, {left + (column + 0.5) * stepX, top + (row + 0.5) * stepY});
      if (p.x < xMin - slackX || p.x > xMax + slackX || p.y < yMin - slackY || p.y > yMax + slackY) continue;
      const ARGB color =
          ShadingARGB(pattern.SampleFunction(std::clamp(p.x, xMin, xMax), std::clamp(p.y, yMin, yMax)), frame.Alpha);
      std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                                     static_cast<std::size_t>(column)) *
                                    4];
      pixel[0] = static_cast<std::uint8_t>(color);
      pixel[1] = static_cast<std::uint8_t>(color >> 8);
      pixel[2] = static_cast<std::uint8_t>(color >> 16);
      pixel[3] = static_cast<std::uint8_t>(color >> 24);
    }
  }
  GpBitmap* picture = nullptr;
  if (gdiPlus.GdipCreateBitmapFromScan0(columns, rows, columns * 4, PixelFormat32bppARGB, pixels.data(), &picture) !=
      Ok)
    return nullptr;
  GpTexture* brush = nullptr;
  const GpStatus status = gdiPlus.GdipCreateTexture(picture, WrapModeClamp, &brush);
  gdiPlus.GdipDisposeImage(picture);
  if (status != Ok) return nullptr;
  SetTextureMatrix(brush, {stepX, 0, 0, stepY, left, top});
  return brush;
}

}  // namespace pvx
