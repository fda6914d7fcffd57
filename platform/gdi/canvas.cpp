#include "platform/gdi/canvas.h"

namespace pvx {

TCanvas::TCanvas(std::unique_ptr<TDeviceContext> context) : fContext(std::move(context)) {}

TCanvas::~TCanvas() = default;

TDeviceContext& TCanvas::Handle() {
  fContext->SelectPen(Pen);
  fContext->SelectBrush(Brush);
  return *fContext;
}

void TCanvas::CopyRect(const TRect& dest, const TBitmap& source, const TRect& sourceRect) {
  Handle().StretchDIBits(dest, source, sourceRect);
}

}  // namespace pvx
