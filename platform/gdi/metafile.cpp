#include "platform/gdi/metafile.h"

#include <algorithm>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/emf_writer.h"
#include "platform/gdi/wmf_writer.h"

namespace pvx {

class TMetafileDeviceContext : public TDeviceContext {
public:
  explicit TMetafileDeviceContext(TMetafile& metafile) : fMetafile(&metafile) { fMetafile->fRecords.clear(); }

protected:
  void PaintPath(const TGdiPath& path, bool fill, bool stroke) override {
    TMetafile::TRecord record;
    record.Path = path;
    record.Pen = Pen();
    record.Brush = Brush();
    record.FillMode = PolyFillMode();
    record.Fill = fill;
    record.Stroke = stroke;
    fMetafile->fRecords.push_back(std::move(record));
  }

  void PaintBitmap(const TRect& dest, const TBitmap& bitmap, const TRect& source) override {
    TMetafile::TRecord record;
    record.Picture = std::make_shared<const TBitmap>(bitmap);
    record.Dest = dest;
    record.Source = source;
    fMetafile->fRecords.push_back(std::move(record));
  }

private:
  TMetafile* fMetafile;
};

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::SetSize(std::int32_t width, std::int32_t height) {
  fWidth = std::max(width, 0);
  fHeight = std::max(height, 0);
}

void TMetafile::SaveToStream(TStream& stream) const { stream.WriteString(SaveToBytes()); }

std::string TMetafile::SaveToBytes() const { return Enhanced ? SaveAsEMF() : SaveAsWMF(); }

std::string TMetafile::SaveAsEMF() const {
  TEmfWriter writer(fWidth, fHeight, kDpi);
  bool haveMode = false;
  TPolyFillMode mode = TPolyFillMode::pfmAlternate;
  for (const TRecord& record : fRecords) {
    if (record.Picture) {
      writer.StretchDIBits(record.Dest, *record.Picture, record.Source);
      continue;
    }
    if (!haveMode || record.FillMode != mode) {
      writer.SetPolyFillMode(record.FillMode);
      mode = record.FillMode;
      haveMode = true;
    }
    TEmfPen pen;
    pen.Color = record.Pen.Color;
    pen.Width = static_cast<std::uint32_t>(std::max(1, record.Pen.Width));
    pen.Null = !record.Stroke || record.Pen.Style == TPenStyle::psClear;
    writer.SelectPen(pen);
    TLogBrush brush = record.Brush;
    if (!record.Fill) brush.Style = TBrushStyle::bsClear;
    writer.SelectBrush(brush);
    writer.WritePath(record.Path, record.Fill);
    if (record.Fill && record.Stroke) writer.StrokeAndFillPath(record.Path);
    else if (record.Fill) writer.FillPath(record.Path);
    else writer.StrokePath(record.Path);
  }
  return writer.Finish();
}

std::string TMetafile::SaveAsWMF() const {
  TWmfWriter writer(fWidth, fHeight, kDpi);
  for (const TRecord& record : fRecords) {
    if (record.Picture) {
      writer.StretchDIB(record.Dest, *record.Picture, record.Source);
      continue;
    }
    writer.SetPolyFillMode(record.FillMode);
    TLogPen pen = record.Pen;
    if (!record.Stroke) pen.Style = TPenStyle::psClear;
    TLogBrush brush = record.Brush;
    if (!record.Fill) brush.Style = TBrushStyle::bsClear;
    writer.SelectPen(pen);
    writer.SelectBrush(brush);
    const std::vector<TFlatFigure> figures = FlattenGdiPath(record.Path);
    if (record.Fill) {
      // A polygon closes its figure and outlines it with the pen, as StrokeAndFillPath does.
      std::vector<std::vector<TGdiPoint>> polygons;
      for (const TFlatFigure& figure : figures) polygons.push_back(figure.Points);
      writer.PolyPolygon(polygons);
      continue;
    }
    for (const TFlatFigure& figure : figures) {
      std::vector<TGdiPoint> line = figure.Points;
      if (figure.Closed) line.push_back(line.front());
      writer.Polyline(line);
    }
  }
  return writer.Finish();
}

TMetafileCanvas::TMetafileCanvas(TMetafile& metafile)
    : TCanvas(std::make_unique<TMetafileDeviceContext>(metafile)) {}

}  // namespace pvx
