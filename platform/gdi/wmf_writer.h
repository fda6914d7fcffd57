// Windows metafile records collected in memory (a placeable WMF), serialised with libUEMF. WMF has no paths:
// paths arrive flattened into polygons and polylines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"

namespace pvx {

class TBitmap;

class TWmfWriter {
public:
  // A frame of width x height pixels at dpi pixels per inch.
  TWmfWriter(std::int32_t width, std::int32_t height, std::int32_t dpi);

  void SetPolyFillMode(TPolyFillMode mode);
  void SelectPen(const TLogPen& pen);
  void SelectBrush(const TLogBrush& brush);
  void PolyPolygon(const std::vector<std::vector<TGdiPoint>>& polygons);
  void Polyline(const std::vector<TGdiPoint>& points);
  void StretchDIB(const TRect& dest, const TBitmap& bitmap, const TRect& source);

  // Ends the recording and answers the whole file.
  std::string Finish();

private:
  void Append(char* record);
  // Creates an object in the lowest free slot of the object table, selects it and deletes the one it
  // replaces (WMF has no stock objects).
  void Replace(char* creation, std::int32_t& slot);

  std::string fData;
  std::uint32_t fLargestRecord = 0;  // 16-bit words
  std::vector<bool> fSlots;
  std::int32_t fPenSlot = -1;
  std::int32_t fBrushSlot = -1;
  TLogPen fPen;
  TLogBrush fBrush;
};

// The figures of a path as point lists, curves flattened; each figure tells whether it is closed.
struct TFlatFigure {
  std::vector<TGdiPoint> Points;
  bool Closed = false;
};
std::vector<TFlatFigure> FlattenGdiPath(const TGdiPath& path);

}  // namespace pvx
