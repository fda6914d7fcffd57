// EMF+ recording for GDI+ metafiles: every drawing call of a metafile's graphics becomes EMF+ records inside
// EMF comment records; a dual metafile also carries the GDI rendering of each call for readers without EMF+.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gdi/emf_writer.h"
#include "platform/gdiplus/gdiplus_objects.h"

namespace pvx {

class TEmfPlusRecorder {
public:
  // Receives the finished metafile; answers whether it could be stored.
  using TSink = std::function<bool(const std::string& data)>;

  TEmfPlusRecorder(std::int32_t width, std::int32_t height, bool dual, TSink sink);
  ~TEmfPlusRecorder();
  TEmfPlusRecorder(const TEmfPlusRecorder&) = delete;
  TEmfPlusRecorder& operator=(const TEmfPlusRecorder&) = delete;

  void SetSmoothing(SmoothingMode mode);
  void SetInterpolation(InterpolationMode mode);
  void SetPixelOffset(PixelOffsetMode mode);
  void Clear(ARGB color);
  void FillPath(const GpPath& path, const GpBrush& brush);
  void DrawPath(const GpPath& path, const GpPen& pen);
  // Replaces the clip with the region (infinite when it has no parts).
  void SetClip(const GpRegion& clip);
  // The source rectangle of the image onto the parallelogram of three corners (top-left, top-right,
  // bottom-left); transparent pixels stay transparent.
  void DrawImage(const TBitmapImage& image, const GpPointF* corners, const GpRectF& source);

  // Ends the recording and hands the metafile to the sink; later calls do nothing.
  bool Finish();
  bool Finished() const { return fFinished; }

private:
  void FillGradientBands(const GpPath& path, const TLineGradientBrush& brush);
  // Records the fill of a shading brush as a picture of the path's box, clear outside the path.
  void FillWithPicture(const GpPath& path, cairo_pattern_t* pattern);

  TEmfWriter fEmf;
  std::int32_t fWidth;
  std::int32_t fHeight;
  bool fDual;
  TSink fSink;
  bool fFinished = false;
  bool fClipped = false;
};

}  // namespace pvx
