// The Encapsulated PostScript writer: a drawing target that collects the PostScript lines of one page. The
// body uses short procedure names defined in its prolog ("q", "cm", "m", "f", ...), so it reads like PDF
// content and the renderer can write user-space coordinates as they come.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/generic_canvas.h"
#include "engine/core/matrix.h"
#include "engine/core/string_list.h"
#include "platform/gdi/bitmap.h"
#include "platform/os/stream.h"

namespace pvx {

class TPDFEPSExport : public TPDFGenericCanvas {
public:
  void BeginPath() override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  // Written as the equivalent cubic, since the pen position gives its first control point.
  void QuadCurveTo(double xc, double yc, double x, double y) override;
  void ClosePath() override;
  void StrokePath() override;
  void FillPath() override;
  void FillStrokePath() override;
  // Pictures reach EPS output only through DrawImage.
  void DrawGraphic(TPDFGraphic* graphic, double x1, double y1, double x2, double y2, double x3,
                   double y3) override;

  // Starts a page: the header with its bounding box (the rendered page box in user space) and the prolog.
  void BeginDocument(double left, double bottom, double right, double top);
  // Lists the custom colours used in the header comments and ends the file.
  void EndDocument();

  void SaveState();
  void RestoreState();
  void ConcatMatrix(const TPDFMatrix& matrix);
  // colorText is a complete PostScript colour setting; repeating the current one writes nothing.
  void SetColor(std::string_view colorText);
  void SetLineWidth(double width);
  void SetLineCap(std::uint8_t cap);
  void SetLineJoin(std::uint8_t join);
  void SetMiterLimit(double limit);
  // PDF "v": the current point is the first control point.
  void CurveToV(double x2, double y2, double x3, double y3);
  // PDF "y": the end point is the second control point.
  void CurveToY(double x1, double y1, double x3, double y3);
  void Fill(bool evenOdd);
  void Stroke();
  void Clip(bool evenOdd);
  // Draws image (1, 8, 24 or 32 bits per pixel; other depths go as 24 bits) into the unit square of the
  // current transformation, its first row at the top. mask, when given, shows the image where it is white.
  // Images are defined once per key and page; a second draw with the same key reuses the definition.
  void DrawImage(const TBitmap& image, const TBitmap* mask, bool decode01, std::string_view key);

  // Every line followed by CR LF.
  void SaveToStream(TStream& stream) const;

  const TParvixStringList& Lines() const { return fLines; }
  const TParvixStringList& SpotColors() const { return fSpotColors; }
  const std::string& CurrentColor() const { return fCurrentColor; }

private:
  void AddLine(std::string line);
  void WriteImageData(const std::string& rows, std::string_view streamName);

  TParvixStringList fLines;
  TParvixCaseSensitiveStringList fDefinedImages;
  TParvixStringList fSpotColors;
  TParvixStringList fSavedColors;
  std::string fCurrentColor;
  double fPenX = 0;
  double fPenY = 0;
};

}  // namespace pvx
