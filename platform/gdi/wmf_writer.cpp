#include "platform/gdi/wmf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/uemf_library.h"

namespace pvx {

namespace {

constexpr int kPlaceableSize = 22;  // the placeable header before the WMF header
constexpr int kCurveSteps = 16;

U_COLORREF ColorRef(TColor color) {
  return UemfLibrary().colorref3_set(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// WMF coordinates are 16-bit.
std::int16_t Coordinate(std::int32_t value) {
  return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

U_POINT16 Point16(const TGdiPoint& point) { return UemfLibrary().point16_set(Coordinate(point.x), Coordinate(point.y)); }

void PutU16(std::string& data, std::size_t at, std::uint32_t value) {
  data[at] = static_cast<char>(value & 0xFF);
  data[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

std::uint32_t RecordWords(const char* record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(record);
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace

std::vector<TFlatFigure> FlattenGdiPath(const TGdiPath& path) {
  std::vector<TFlatFigure> figures;
  for (std::size_t i = 0; i < path.Points.size(); ++i) {
    const std::uint8_t type = path.Types[i] & ~PT_CLOSEFIGURE;
    if (type == PT_MOVETO || figures.empty() || figures.back().Closed) figures.emplace_back();
    TFlatFigure& figure = figures.back();
    if (type == PT_BEZIERTO && i + 2 < path.Points.size() && !figure.Points.empty()) {
      const TGdiPoint p0 = figure.Points.back();
      const TGdiPoint &p1 = path.Points[i], &p2 = path.Points[i + 1], &p3 = path.Points[i + 2];
      for (int step = 1; step <= kCurveSteps; ++step) {
        const double t = static_cast<double>(step) / kCurveSteps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        figure.Points.push_back({static_cast<std::int32_t>(std::lround(a * p0.x + b * p1.x + c * p2.x + d * p3.x)),
                                 static_cast<std::int32_t>(std::lround(a * p0.y + b * p1.y + c * p2.y + d * p3.y))});
      }
      i += 2;
    } else {
      figure.Points.push_back(path.Points[i]);
    }
    if (path.Types[i] & PT_CLOSEFIGURE) figure.Closed = true;
  }
  std::erase_if(figures, [](const TFlatFigure& figure) { return figure.Points.size() < 2; });
  return figures;
}

TWmfWriter::TWmfWriter(std::int32_t width, std::int32_t height, std::int32_t dpi) {
  U_PAIRF* inches = UemfLibrary().U_PAIRF_set(static_cast<float>(width) / dpi, static_cast<float>(height) / dpi);
  char* header = UemfLibrary().U_WMRHEADER_set(inches, static_cast<unsigned>(dpi));
  std::free(inches);
  if (header) {
    fData.assign(header, kPlaceableSize + 18);
    std::free(header);
  }
  Append(UemfLibrary().U_WMRSETWINDOWORG_set(UemfLibrary().point16_set(0, 0)));
  Append(UemfLibrary().U_WMRSETWINDOWEXT_set(UemfLibrary().point16_set(Coordinate(width), Coordinate(height))));
}

void TWmfWriter::Append(char* record) {
  if (!record) return;
  const std::uint32_t words = RecordWords(record);
  fData.append(record, static_cast<std::size_t>(words) * 2);
  fLargestRecord = std::max(fLargestRecord, words);
  std::free(record);
}

void TWmfWriter::Replace(char* creation, std::int32_t& slot) {
  const auto free = std::find(fSlots.begin(), fSlots.end(), false);
  const auto index = static_cast<std::int32_t>(free - fSlots.begin());
  if (free == fSlots.end()) fSlots.push_back(true);
  else *free = true;
  Append(creation);
  Append(UemfLibrary().U_WMRSELECTOBJECT_set(static_cast<std::uint16_t>(index)));
  if (slot >= 0) {
    Append(UemfLibrary().U_WMRDELETEOBJECT_set(static_cast<std::uint16_t>(slot)));
    fSlots[static_cast<std::size_t>(slot)] = false;
  }
  slot = index;
}

void TWmfWriter::SetPolyFillMode(TPolyFillMode mode) {
  Append(UemfLibrary().U_WMRSETPOLYFILLMODE_set(mode == TPolyFillMode::pfmWinding ? U_WINDING : U_ALTERNATE));
}

void TWmfWriter::SelectPen(const TLogPen& pen) {
  if (fPenSlot >= 0 && pen == fPen) return;
  const std::uint16_t style = pen.Style == TPenStyle::psClear ? U_PS_NULL : U_PS_SOLID;
  const auto width = static_cast<std::uint16_t>(std::clamp(pen.Width, 0, 32767));
  Replace(UemfLibrary().U_WMRCREATEPENINDIRECT_set(UemfLibrary().U_PEN_set(style, width, ColorRef(pen.Color))), fPenSlot);
  fPen = pen;
}

void TWmfWriter::SelectBrush(const TLogBrush& brush) {
  if (fBrushSlot >= 0 && brush == fBrush) return;
  const std::uint16_t style = brush.Style == TBrushStyle::bsClear ? U_BS_NULL : U_BS_SOLID;
  Replace(UemfLibrary().U_WMRCREATEBRUSHINDIRECT_set(UemfLibrary().U_WLOGBRUSH_set(style, ColorRef(brush.Color), 0)), fBrushSlot);
  fBrush = brush;
}

void TWmfWriter::PolyPolygon(const std::vector<std::vector<TGdiPoint>>& polygons) {
  std::vector<std::uint16_t> counts;
  std::vector<U_POINT16> points;
  for (const auto& polygon : polygons) {
    if (polygon.size() > 0xFFFF) continue;
    counts.push_back(static_cast<std::uint16_t>(polygon.size()));
    for (const TGdiPoint& point : polygon) points.push_back(Point16(point));
  }
  if (counts.empty() || counts.size() > 0xFFFF) return;
  Append(UemfLibrary().U_WMRPOLYPOLYGON_set(static_cast<std::uint16_t>(counts.size()), counts.data(), points.data()));
}

void TWmfWriter::Polyline(const std::vector<TGdiPoint>& points) {
  if (points.size() < 2 || points.size() > 0xFFFF) return;
  std::vector<U_POINT16> converted;
  for (const TGdiPoint& point : points) converted.push_back(Point16(point));
  Append(UemfLibrary().U_WMRPOLYLINE_set(static_cast<std::uint16_t>(converted.size()), converted.data()));
}

void TWmfWriter::StretchDIB(const TRect& dest, const TBitmap& bitmap, const TRect& source) {
  if (bitmap.Empty()) return;
  TDIBParts dib = DIBParts24(bitmap);
  auto* info = reinterpret_cast<U_BITMAPINFO*>(dib.Header.data());
  const std::int32_t height = bitmap.Height();
  Append(UemfLibrary().U_WMRSTRETCHDIB_set(UemfLibrary().point16_set(Coordinate(dest.Left), Coordinate(dest.Top)),
                             UemfLibrary().point16_set(Coordinate(dest.Width()), Coordinate(dest.Height())),
                             UemfLibrary().point16_set(Coordinate(source.Left), Coordinate(height - source.Bottom)),
                             UemfLibrary().point16_set(Coordinate(source.Width()), Coordinate(source.Height())), U_DIB_RGB_COLORS,
                             U_SRCCOPY, info, static_cast<std::uint32_t>(dib.Rows.size()), dib.Rows.data()));
}

std::string TWmfWriter::Finish() {
  Append(UemfLibrary().U_WMREOF_set());
  if (fData.size() < kPlaceableSize + 18) return {};
  const std::size_t words = (fData.size() - kPlaceableSize) / 2;
  PutU16(fData, kPlaceableSize + 6, static_cast<std::uint32_t>(words & 0xFFFF));
  PutU16(fData, kPlaceableSize + 8, static_cast<std::uint32_t>(words >> 16));
  PutU16(fData, kPlaceableSize + 10, static_cast<std::uint32_t>(fSlots.size()));
  PutU16(fData, kPlaceableSize + 12, fLargestRecord & 0xFFFF);
  PutU16(fData, kPlaceableSize + 14, fLargestRecord >> 16);
  return std::move(fData);
}

}  // namespace pvx
