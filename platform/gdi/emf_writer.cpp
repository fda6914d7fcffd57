#include "platform/gdi/emf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/uemf_library.h"

namespace pvx {

namespace {

// Object table slots: pens alternate between 1 and 2, brushes between 3 and 4, so that a new object is
// selected before the one it replaces is deleted.
constexpr std::uint32_t kFirstPenSlot = 1;
constexpr std::uint32_t kFirstBrushSlot = 3;
constexpr std::uint16_t kHandleCount = 5;

U_COLORREF ColorRef(TColor color) {
  return UemfLibrary().colorref3_set(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

U_RECTL RectL(const TRect& rect) {
  return UemfLibrary().rectl_set(UemfLibrary().point32_set(rect.Left, rect.Top), UemfLibrary().point32_set(rect.Right, rect.Bottom));
}

void PutU32(std::string& data, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(const char* data) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return value;
}

}  // namespace

TRect GdiPathBounds(const TGdiPath& path) {
  if (path.Points.empty()) return {};
  TRect bounds{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
               std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
  for (const TGdiPoint& point : path.Points) {
    bounds.Left = std::min(bounds.Left, point.x);
    bounds.Top = std::min(bounds.Top, point.y);
    bounds.Right = std::max(bounds.Right, point.x);
    bounds.Bottom = std::max(bounds.Bottom, point.y);
  }
  return bounds;
}

TEmfWriter::TEmfWriter(std::int32_t width, std::int32_t height, std::int32_t dpi) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const auto hundredths = [dpi](std::int32_t pixels) {
    return static_cast<std::int32_t>(std::lround(pixels * 2540.0 / dpi));
  };
  const U_RECTL bounds = UemfLibrary().rectl_set(UemfLibrary().point32_set(0, 0), UemfLibrary().point32_set(width - 1, height - 1));
  const U_RECTL frame = UemfLibrary().rectl_set(UemfLibrary().point32_set(0, 0), UemfLibrary().point32_set(hundredths(width) - 1, hundredths(height) - 1));
  const U_SIZEL millimetres = UemfLibrary().sizel_set(static_cast<std::int32_t>(std::lround(width * 25.4 / dpi)),
                                        static_cast<std::int32_t>(std::lround(height * 25.4 / dpi)));
  Append(UemfLibrary().U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, UemfLibrary().sizel_set(width, height), millimetres, 0));
  Append(UemfLibrary().U_EMRSETMAPMODE_set(U_MM_TEXT));
}

void TEmfWriter::Append(char* record) {
  if (!record) return;
  AppendBytes(std::string_view(record, GetU32(record + 4)));
  std::free(record);
}

void TEmfWriter::AppendBytes(std::string_view record) {
  fData.append(record);
  ++fRecords;
}

void TEmfWriter::SetPolyFillMode(TPolyFillMode mode) {
  Append(UemfLibrary().U_EMRSETPOLYFILLMODE_set(mode == TPolyFillMode::pfmWinding ? U_WINDING : U_ALTERNATE));
}

void TEmfWriter::SetMiterLimit(double limit) {
  Append(UemfLibrary().U_EMRSETMITERLIMIT_set(static_cast<std::uint32_t>(std::max(1.0, std::round(limit)))));
}

std::uint32_t TEmfWriter::NewObjectSlot(std::uint32_t current, std::uint32_t first) {
  return current == first ? first + 1 : first;
}

void TEmfWriter::SelectPen(const TEmfPen& pen) {
  if (fHavePen && pen == fPen) return;
  const std::uint32_t old = fPenSlot;
  if (pen.Null) {
    Append(UemfLibrary().U_EMRSELECTOBJECT_set(U_NULL_PEN));
    fPenSlot = 0;
  } else {
    static constexpr std::uint32_t kCaps[] = {U_PS_ENDCAP_FLAT, U_PS_ENDCAP_ROUND, U_PS_ENDCAP_SQUARE};
    static constexpr std::uint32_t kJoins[] = {U_PS_JOIN_MITER, U_PS_JOIN_ROUND, U_PS_JOIN_BEVEL};
    std::vector<U_STYLEENTRY> dashes(pen.Dashes.begin(), pen.Dashes.end());
    const std::uint32_t style = U_PS_GEOMETRIC | (dashes.empty() ? U_PS_SOLID : U_PS_USERSTYLE) |
                                kCaps[std::min<std::uint8_t>(pen.Cap, 2)] | kJoins[std::min<std::uint8_t>(pen.Join, 2)];
    PU_EXTLOGPEN logPen = UemfLibrary().extlogpen_set(style, std::max<std::uint32_t>(pen.Width, 1), U_BS_SOLID, ColorRef(pen.Color), 0,
                                        static_cast<U_NUM_STYLEENTRY>(dashes.size()), dashes.empty() ? nullptr : dashes.data());
    const std::uint32_t slot = NewObjectSlot(fPenSlot, kFirstPenSlot);
    Append(UemfLibrary().U_EMREXTCREATEPEN_set(slot, nullptr, 0, nullptr, logPen));
    std::free(logPen);
    Append(UemfLibrary().U_EMRSELECTOBJECT_set(slot));
    fPenSlot = slot;
  }
  if (old != 0) Append(UemfLibrary().U_EMRDELETEOBJECT_set(old));
  fPen = pen;
  fHavePen = true;
}

void TEmfWriter::SelectBrush(const TLogBrush& brush) {
  if (fHaveBrush && brush == fBrush) return;
  const std::uint32_t old = fBrushSlot;
  if (brush.Style == TBrushStyle::bsClear) {
    Append(UemfLibrary().U_EMRSELECTOBJECT_set(U_NULL_BRUSH));
    fBrushSlot = 0;
  } else {
    const std::uint32_t slot = NewObjectSlot(fBrushSlot, kFirstBrushSlot);
    Append(UemfLibrary().U_EMRCREATEBRUSHINDIRECT_set(slot, UemfLibrary().logbrush_set(U_BS_SOLID, ColorRef(brush.Color), 0)));
    Append(UemfLibrary().U_EMRSELECTOBJECT_set(slot));
    fBrushSlot = slot;
  }
  if (old != 0) Append(UemfLibrary().U_EMRDELETEOBJECT_set(old));
  fBrush = brush;
  fHaveBrush = true;
}

void TEmfWriter::WritePath(const TGdiPath& path, bool closeAll) {
  Append(UemfLibrary().U_EMRBEGINPATH_set());
  bool figure = false;
  for (std::size_t i = 0; i < path.Points.size(); ++i) {
    const std::uint8_t type = path.Types[i] & ~PT_CLOSEFIGURE;
    const TGdiPoint& point = path.Points[i];
    if (type == PT_MOVETO) {
      if (figure && closeAll) Append(UemfLibrary().U_EMRCLOSEFIGURE_set());
      Append(UemfLibrary().U_EMRMOVETOEX_set(UemfLibrary().point32_set(point.x, point.y)));
    } else if (type == PT_BEZIERTO && i + 2 < path.Points.size()) {
      U_POINTL points[3];
      TRect bounds{point.x, point.y, point.x, point.y};
      for (int k = 0; k < 3; ++k) {
        const TGdiPoint& p = path.Points[i + k];
        points[k] = UemfLibrary().point32_set(p.x, p.y);
        bounds = {std::min(bounds.Left, p.x), std::min(bounds.Top, p.y), std::max(bounds.Right, p.x),
                  std::max(bounds.Bottom, p.y)};
      }
      Append(UemfLibrary().U_EMRPOLYBEZIERTO_set(RectL(bounds), 3, points));
      i += 2;
    } else {
      Append(UemfLibrary().U_EMRLINETO_set(UemfLibrary().point32_set(point.x, point.y)));
    }
    figure = true;
    if (path.Types[i] & PT_CLOSEFIGURE) {
      Append(UemfLibrary().U_EMRCLOSEFIGURE_set());
      figure = false;
    }
  }
  if (figure && closeAll) Append(UemfLibrary().U_EMRCLOSEFIGURE_set());
  Append(UemfLibrary().U_EMRENDPATH_set());
}

void TEmfWriter::FillPath(const TGdiPath& path) { Append(UemfLibrary().U_EMRFILLPATH_set(RectL(GdiPathBounds(path)))); }

void TEmfWriter::StrokePath(const TGdiPath& path) { Append(UemfLibrary().U_EMRSTROKEPATH_set(RectL(GdiPathBounds(path)))); }

void TEmfWriter::StrokeAndFillPath(const TGdiPath& path) {
  Append(UemfLibrary().U_EMRSTROKEANDFILLPATH_set(RectL(GdiPathBounds(path))));
}

void TEmfWriter::IntersectClipWithPath() { Append(UemfLibrary().U_EMRSELECTCLIPPATH_set(U_RGN_AND)); }

void TEmfWriter::ResetClip() {
  // EMR_EXTSELECTCLIPRGN without region data: copy mode with no region removes the clip.
  std::string record(16, '\0');
  PutU32(record, 0, U_EMR_EXTSELECTCLIPRGN);
  PutU32(record, 4, 16);
  PutU32(record, 12, U_RGN_COPY);
  AppendBytes(record);
}

void TEmfWriter::SaveDC() { Append(UemfLibrary().U_EMRSAVEDC_set()); }

void TEmfWriter::RestoreDC() {
  Append(UemfLibrary().U_EMRRESTOREDC_set(-1));
  // The restored state may have other objects and modes selected: choose ours again on the next call.
  fHavePen = false;
  fHaveBrush = false;
}

void TEmfWriter::StretchDIBits(const TRect& dest, const TBitmap& bitmap, const TRect& source) {
  if (bitmap.Empty()) return;
  TDIBParts dib = DIBParts24(bitmap);
  auto* info = reinterpret_cast<U_BITMAPINFO*>(dib.Header.data());
  const std::int32_t height = bitmap.Height();
  Append(UemfLibrary().U_EMRSTRETCHDIBITS_set(RectL(dest), UemfLibrary().point32_set(dest.Left, dest.Top), UemfLibrary().point32_set(dest.Width(), dest.Height()),
                                UemfLibrary().point32_set(source.Left, height - source.Bottom), UemfLibrary().point32_set(source.Width(), source.Height()),
                                U_DIB_RGB_COLORS, U_SRCCOPY, info, static_cast<std::uint32_t>(dib.Rows.size()),
                                dib.Rows.data()));
}

void TEmfWriter::Comment(std::string_view data) {
  Append(UemfLibrary().U_EMRCOMMENT_set(static_cast<U_CBDATA>(data.size()), data.data()));
}

std::string TEmfWriter::Finish() {
  // EMR_EOF with no palette: type, size, entry count, entry offset, size again.
  std::string eof(20, '\0');
  PutU32(eof, 0, U_EMR_EOF);
  PutU32(eof, 4, 20);
  PutU32(eof, 12, 16);
  PutU32(eof, 16, 20);
  AppendBytes(eof);
  // nBytes, nRecords and nHandles of the header.
  PutU32(fData, 48, static_cast<std::uint32_t>(fData.size()));
  PutU32(fData, 52, fRecords);
  fData[56] = static_cast<char>(kHandleCount);
  fData[57] = 0;
  std::string data = std::move(fData);
  fData.clear();
  fRecords = 0;
  return data;
}

}  // namespace pvx
