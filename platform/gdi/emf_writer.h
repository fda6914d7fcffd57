// Enhanced metafile records collected in memory: the GDI calls a recording device context or a GDI+ metafile
// makes, serialised with libUEMF, and the header completed when the recording ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/device_context.h"

namespace pvx {

class TBitmap;

// A geometric pen; an empty dash list draws solid lines, dash lengths are in pixels.
struct TEmfPen {
  TColor Color = 0;
  std::uint32_t Width = 1;
  bool Null = false;
  std::uint8_t Cap = 1;   // 0 flat, 1 round, 2 square
  std::uint8_t Join = 1;  // 0 miter, 1 round, 2 bevel
  std::vector<std::uint32_t> Dashes;
  bool operator==(const TEmfPen&) const = default;
};

class TEmfWriter {
public:
  // A frame of width x height pixels at dpi pixels per inch; the header record is written at once.
  TEmfWriter(std::int32_t width, std::int32_t height, std::int32_t dpi);

  void SetPolyFillMode(TPolyFillMode mode);
  void SetMiterLimit(double limit);
  // Objects are created only when they differ from the ones selected.
  void SelectPen(const TEmfPen& pen);
  void SelectBrush(const TLogBrush& brush);
  // The path bracket with the path's figures (closing them all with closeAll).
  void WritePath(const TGdiPath& path, bool closeAll);
  void FillPath(const TGdiPath& path);
  void StrokePath(const TGdiPath& path);
  void StrokeAndFillPath(const TGdiPath& path);
  // Intersects the clip with the path last written by WritePath; ResetClip removes every clip.
  void IntersectClipWithPath();
  void ResetClip();
  void SaveDC();
  void RestoreDC();
  void StretchDIBits(const TRect& dest, const TBitmap& bitmap, const TRect& source);
  void Comment(std::string_view data);

  // Ends the recording and answers the whole file; the writer is empty afterwards.
  std::string Finish();

private:
  // Takes a record made by libUEMF and frees it.
  void Append(char* record);
  void AppendBytes(std::string_view record);
  static std::uint32_t NewObjectSlot(std::uint32_t current, std::uint32_t first);

  std::string fData;
  std::uint32_t fRecords = 0;
  TEmfPen fPen;
  TLogBrush fBrush;
  bool fHavePen = false;
  bool fHaveBrush = false;
  std::uint32_t fPenSlot = 0;    // 0: a stock object is selected
  std::uint32_t fBrushSlot = 0;
};

// The bounds of a path's points, right and bottom inclusive.
TRect GdiPathBounds(const TGdiPath& path);

}  // namespace pvx
