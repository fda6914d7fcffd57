// Metafiles: pictures recorded as GDI calls. A metafile canvas records what is painted on it; the metafile
// writes the recording as an enhanced metafile (EMF) or, with Enhanced off, as a placeable Windows metafile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/canvas.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/graphic.h"

namespace pvx {

class TBitmap;

class TMetafile : public TGraphic {
public:
  // Logical units are pixels at this resolution.
  static constexpr std::int32_t kDpi = 96;

  TMetafile();
  ~TMetafile() override;

  bool Enhanced = true;

  void SetSize(std::int32_t width, std::int32_t height);
  std::int32_t Width() const override { return fWidth; }
  std::int32_t Height() const override { return fHeight; }
  void SaveToStream(TStream& stream) const override;
  std::string SaveToBytes() const;

private:
  friend class TMetafileDeviceContext;

  // One painting call: a path painted with the pen, brush and fill mode in force, or a bitmap copy.
  struct TRecord {
    TGdiPath Path;
    TLogPen Pen;
    TLogBrush Brush;
    TPolyFillMode FillMode = TPolyFillMode::pfmAlternate;
    bool Fill = false;
    bool Stroke = false;
    std::shared_ptr<const TBitmap> Picture;
    TRect Dest;
    TRect Source;
  };

  std::string SaveAsEMF() const;
  std::string SaveAsWMF() const;

  std::int32_t fWidth = 0;
  std::int32_t fHeight = 0;
  std::vector<TRecord> fRecords;
};

// Records onto the metafile, replacing what it held; the metafile must outlive the canvas.
class TMetafileCanvas : public TCanvas {
public:
  explicit TMetafileCanvas(TMetafile& metafile);
};

}  // namespace pvx
