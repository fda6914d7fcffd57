// The drawing surface as the back-ends know it: a device context with the pen and brush that the next GDI
// call uses, selected into the context when the handle is asked for.
#pragma once

#include <memory>

#include "platform/gdi/device_context.h"

namespace pvx {

class TBitmap;

class TCanvas {
public:
  explicit TCanvas(std::unique_ptr<TDeviceContext> context);
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TLogPen Pen;
  TLogBrush Brush;

  // The device context with Pen and Brush selected.
  TDeviceContext& Handle();
  // Stretches the source part of a bitmap onto the destination rectangle.
  void CopyRect(const TRect& dest, const TBitmap& source, const TRect& sourceRect);

private:
  std::unique_ptr<TDeviceContext> fContext;
};

}  // namespace pvx
