// The drawing back-end: the drawing target on which pages are painted, through GDI on a canvas, through GDI+
// on a canvas or into an EMF+ recording, or as statements of an HTML5 canvas page. Besides the ten drawing
// operations it keeps the fill and stroke state, clipping, shading brushes, image drawing and image
// re-encoding. Coordinates arrive in device pixels; only shading coordinates pass through the matrix kept
// here. GDI+ painting (not recording) paints in the blend mode kept and gathers transparency layers; the other
// targets paint in normal mode and paint a layer's content as it comes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/generic_canvas.h"
#include "engine/core/matrix.h"
#include "engine/images/coverage_mask.h"
#include "engine/images/gdiplus_settings.h"
#include "engine/images/image_bytes_stream_adapter.h"
#include "engine/images/soft_mask.h"
#include "platform/gdiplus/gdiplus_types.h"

namespace pvx {

class TBitmap;
class TCanvas;
class TDeviceContext;
class TPVXPattern;
class TStream;

enum class TPicassoTarget : std::uint8_t { None = 0, GDI = 1, GDIPlus = 2, HTML5 = 3 };

// Dash lengths in device pixels.
using TGPDashArray = std::vector<float>;

class TPDFPicasso : public TPDFGenericCanvas {
public:
  TPDFPicasso();
  ~TPDFPicasso() override;
  TPDFPicasso(const TPDFPicasso&) = delete;
  TPDFPicasso& operator=(const TPDFPicasso&) = delete;

  // Targets. The canvas is not owned and must outlive the object.
  void BeginGDI(TCanvas* canvas);
  // Marks an EMF+ recording of a width x height pixel frame into the stream (not owned); call before
  // BeginGDIPlus, whose canvas is then not used. When GDI+ cannot start, the target falls back to GDI with
  // nothing to paint on: TargetKind tells the caller.
  void BeginEMFPlus(std::int32_t width, std::int32_t height, TStream* stream);
  // GDI+ on the canvas (or the EMF+ recording), or GDI on the same canvas when GDI+ cannot start.
  void BeginGDIPlus(TCanvas* canvas, const TGDIPlusSettings& settings);
  // GDI+ on a picture of the layer, which keeps what is painted with its transparency; nothing is painted
  // when GDI+ cannot start. The picture is not owned.
  void BeginGDIPlusImage(GpImage* image, const TGDIPlusSettings& settings);
  // The HTML5 canvas page: the head at once, the tail with the page size in pixels.
  void BeginHTML(TStream* stream);
  void EndHTML(std::int32_t width, std::int32_t height);

  // Drawing state. Colours are R + 256 G + 65536 B.
  void SetFillColor(std::int32_t color);
  void SetStrokeColor(std::int32_t color);
  // Patterns are not owned. A stroke pattern keeps the matrix in force when it is set, since a fill
  // pattern set after it may bring its own.
  void SetFillPattern(TPVXPattern* pattern) {
    fFillPattern = pattern;
    fFillTile = {};
  }
  void SetStrokePattern(TPVXPattern* pattern) {
    fStrokePattern = pattern;
    fStrokeMatrix = fMatrix;
    fStrokeTile = {};
  }
  // A cell picture repeated over the plane, placement carrying its pixels to device pixels (GDI+ only; the
  // other targets paint the colour); with copies, it is not repeated but painted once at each placement
  // listed. The picture is shared, so it lives while painting needs it; a colour or pattern set later
  // replaces it.
  void SetFillTile(std::shared_ptr<GpBitmap> cell, const TPDFMatrix& placement, std::vector<TPDFMatrix> copies = {});
  void SetStrokeTile(std::shared_ptr<GpBitmap> cell, const TPDFMatrix& placement, std::vector<TPDFMatrix> copies = {});
  void SetFillAlpha(double alpha) { fFillAlpha = alpha; }
  void SetStrokeAlpha(double alpha) { fStrokeAlpha = alpha; }
  void SetLineWidth(double width) { fLineWidth = width; }
  // The space the line width and dashes are measured in, whose linear part carries the pen's shape to device
  // pixels (GDI+ only; the identity, device pixels, at creation): a page stretched unevenly stretches its
  // pens too.
  void SetPenSpace(const TPDFMatrix& space) { fPenSpace = {space.a, space.b, space.c, space.d, 0, 0}; }
  // 0 butt, 1 round, 2 projecting square.
  void SetLineCap(std::int32_t cap) { fLineCap = cap; }
  // 0 miter, 1 round, 2 bevel.
  void SetLineJoin(std::int32_t join) { fLineJoin = join; }
  void SetMiterLimit(double limit) { fMiterLimit = limit; }
  void SetDash(const TGPDashArray& lengths, double phase);
  // 1 nonzero winding, 2 even-odd.
  void SetFillRule(std::uint8_t rule);
  // The PDF blend modes in their standard order, 0 Normal to 15 Luminosity (GpBlendMode numbers them alike).
  void SetBlendMode(std::uint8_t mode);
  // GDI+ only: what is painted from now on shows through the mask (nullptr: unmasked).
  void SetSoftMask(std::shared_ptr<const TPDFSoftMask> mask);
  // Transparency layers (GDI+ painting only; false, and nothing gathered, on other targets): what is painted
  // until EndLayer is gathered and then painted as one picture at the alpha given, in the blend mode and
  // through the soft mask in force at BeginLayer, which are in force again after it. An isolated layer
  // starts clear, another with what lies under it (see GdipBeginLayer). The clip at EndLayer must be the one
  // at BeginLayer.
  bool BeginLayer(bool isolated);
  void EndLayer(double alpha);
  // Whether this target gathers layers and paints blend modes (GDI+ painting).
  bool Composites() const;
  // The matrix that places shading coordinates. It is applied to the axis as it stands: a shading pattern's
  // own Matrix is the caller's to fold in.
  void SetMatrix(const TPDFMatrix& matrix) { fMatrix = matrix; }
  // Once *cancelled (when given) turns true, a long painting under way (a mesh of many patches, a fill with a
  // fine tiling, a large picture) stops where it stands, and so does everything painted after it: the page is
  // being left unfinished. Set it once the target has begun.
  void SetCancelFlag(const std::atomic<bool>* cancelled);

  // The ten drawing operations.
  void BeginPath() override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void QuadCurveTo(double xc, double yc, double x, double y) override;
  void ClosePath() override;
  void StrokePath() override;
  void FillPath() override;
  void FillStrokePath() override;
  // Draws the picture onto the parallelogram whose top-left, top-right and bottom-left corners are given.
  void DrawGraphic(TPDFGraphic* graphic, double x1, double y1, double x2, double y2, double x3, double y3) override;

  // Clipping: W and W* mark the path as the next clip, n ends the path applying it, sh fills the clip area.
  void MarkClip(std::uint8_t rule);
  void EndPath();
  void FillClipArea();
  // GDI+ only: a handle of the clip in force (the same while it has not changed), and back to one; the
  // other targets answer nullptr and ignore restores.
  GpRegion* SaveClip();
  void RestoreClip(GpRegion* region);
  // GDI+ only: the device box of the clip in force, which nothing painted passes; nothing on other targets.
  std::optional<GpRectF> VisibleClipBounds() const;
  // Whether the path built is to become the clip (W) once it is painted.
  bool ClipPending() const { return fClipPending; }
  // Whether the path built can hold what is painted next inside it as a clip (MarkClip, EndPath): a path is
  // built, on GDI+ painting that applies clips, not a recording (which keeps no tiles).
  bool ClipsToPathBuilt() const {
    return fTargetKind == TPicassoTarget::GDIPlus && !fEMFPlusRecording && fSettings.ClipPaths && fPath;
  }

  // Coverage masks (picasso_coverage.cpp). Whether masks can be painted now: GDI+ painting (not recording)
  // with anti-aliasing, a plain fill colour and no clip pending.
  bool PaintsCoverageMasks() const;
  // The coverage of filling the path built since BeginPath, which it ends; empty when it covers nothing.
  // Nothing when the path, moved by (x, y) device pixels, lies wholly outside the clip (another band of a page
  // drawn in bands): it is not filled, as nothing of it would show there.
  std::optional<TPDFCoverageMask> TakePathCoverage(std::int32_t x = 0, std::int32_t y = 0);
  // Paints the fill colour, or the fill's shading, with its alpha through the mask, moved by (x, y) device
  // pixels.
  void FillCoverage(const TPDFCoverageMask& mask, std::int32_t x = 0, std::int32_t y = 0);
  // Whether the fill paints a shading that FillThroughPicture can paint.
  bool FillsWithShading() const;
  // Paints the fill through a picture drawn onto the parallelogram of the image corners given, as much as
  // each pixel of the picture is white (a stencil drawn white on transparency, or its coverage in gray).
  void FillThroughPicture(TStream& stream, double x1, double y1, double x2, double y2, double x3, double y3);

  // ARGB of the fill and stroke colours with their alphas.
  ARGB FillARGB() const;
  ARGB StrokeARGB() const;
  // A GDI+ brush for a shading painted with the alpha given and placed by the matrix, or nullptr; the caller
  // deletes it.
  GpBrush* CreateShadingBrush(TPVXPattern* pattern, double alpha, const TPDFMatrix& matrix);

  // Images. Points are the top-left, top-right and bottom-left corners of the picture on the page. An upright
  // picture covers the whole device pixels its edges reach into, unless switched off here: the pictures of
  // glyphs, a few pixels each, are drawn where they lie, or every glyph would grow by up to a pixel each way.
  void SetImagesOnWholePixels(bool whole) { fImagesOnWholePixels = whole; }
  bool ImagesOnWholePixels() const { return fImagesOnWholePixels; }
  void DrawBitmap(const TBitmap& bitmap, double x, double y, double width, double height);
  // Of a 24-bit bitmap only the rows that the clip can show are handed to the drawing (a band of a page drawn
  // in bands needs a band of a page-sized picture), drawn where they lie in the whole.
  void DrawBitmapPoints(const TBitmap& bitmap, double x1, double y1, double x2, double y2, double x3, double y3);
  // frame is 1-based; frame 1 draws the first without selecting.
  void DrawImageStream(TStream& stream, std::int32_t frame, double x, double y, double width, double height,
                       bool useColorManagement);
  // A PNG or BMP picture; of an uncompressed BMP only the rows that the clip can show are read, as a bitmap's.
  void DrawPNGStream(TStream& stream, double x1, double y1, double x2, double y2, double x3, double y3);
  // Pixels whose channels all lie between the two keys are left out.
  void DrawColorKeyedImage(TStream& stream, std::int32_t sourceWidth, std::int32_t sourceHeight, double x1, double y1,
                           double x2, double y2, double x3, double y3, ARGB lowKey, ARGB highKey);
  void BeginImageDrawing();
  void EndImageDrawing();
  // Re-encodes an image stream; needs GDI+ started by BeginGDIPlus on this object.
  bool SaveWithEncoder(TStream& source, TStream& destination, const CLSID& encoder);
  // A one-bit TIFF with CCITT Group 4 compression.
  bool SaveAsBilevelTIFF(TStream& source, TStream& destination);

  // The HTML5 page.
  void WriteHTML(std::string_view text);
  // At most three decimals, "." as the separator, no exponent, no trailing zeros.
  static std::string FormatNumber(double x);

  TPicassoTarget TargetKind() const { return fTargetKind; }
  std::uint8_t BlendMode() const { return fBlendMode; }
  std::uint8_t FillRule() const { return fFillRule; }
  // The encoders BeginGDIPlus found, all zero when missing.
  const CLSID& BMPEncoder() const { return fBMPEncoder; }
  const CLSID& PNGEncoder() const { return fPNGEncoder; }
  std::size_t KeptRegionCount() const { return fKeptRegions.size(); }

private:
  struct TTile {
    std::shared_ptr<GpBitmap> Cell;
    TPDFMatrix Placement{1, 0, 0, 1, 0, 0};
    std::vector<TPDFMatrix> Copies;
  };

  // Answers the back-end's question whether to go on from the cancel flag.
  class TCancelAbort final : public GdiplusAbort {
  public:
    std::int32_t Abort() override { return Flag && Flag->load(std::memory_order_relaxed) ? 1 : 0; }
    const std::atomic<bool>* Flag = nullptr;
  };

  void FallBackToGDI(TCanvas* canvas);
  // A texture brush of the tile placed as given (repeated or not) with its opacity scaled by alpha, or
  // nullptr; the caller deletes it.
  GpBrush* CreateTileBrush(const TTile& tile, const TPDFMatrix& placement, bool repeat, double alpha) const;
  // Pen for the stroke state, with the brush given instead of the colour when there is one.
  GpPen* CreatePen(GpBrush* brush);
  // Paints the path once per copy of a tile painted without repeating.
  void PaintTileCopies(const TTile& tile, bool fill);
  bool StartEMFPlusRecording(TDeviceContext* reference);
  void ApplyQuality(bool antiAlias);
  void CloseTwoPointPath();
  void ApplyPendingClip();
  void DeletePath();
  void Paint(bool fill, bool stroke);
  void PaintGDI(bool fill, bool stroke);
  void PaintGDIPlus(bool fill, bool stroke);
  void PaintHTML(bool fill, bool stroke);
  // GDI+ painting with the entry points of coverage masks.
  bool PaintsMasks() const;
  // Paints a shading brush by paint (the path, or a mask) inside the shading's BBox, over its Background
  // unless sh paints it.
  void FillWithShading(GpBrush* brush, const TPVXPattern& pattern, const std::function<void(GpBrush*)>& paint);
  GpImage* LoadImage(TStream& stream, bool colorManaged);
  // A 24-bit bitmap's pixels are taken as they lie, only count rows from row first on when given (count -1:
  // all); any other bitmap is read back whole from its bytes.
  GpImage* LoadBitmap(const TBitmap& bitmap, std::int32_t first = 0, std::int32_t count = -1);
  // The picture of a stream, or of a BMP stream only the rows of it that the clip shows: the image, the first
  // row it holds and the rows of the whole (0 when it is whole).
  struct TLoadedRows {
    GpImage* Image = nullptr;
    std::int32_t FirstRow = 0;
    std::int32_t WholeHeight = 0;
  };
  TLoadedRows LoadShownRows(TStream& stream, double x1, double y1, double x2, double y2, double x3, double y3);
  // Of a picture height rows high drawn onto the corner points, the rows the clip can show, and the rows the
  // drawing may read around them: the first and how many (none when the clip shows none of it, all of them
  // when the clip is not known or the picture is recorded).
  std::pair<std::int32_t, std::int32_t> RowsInClip(std::int32_t height, double x1, double y1, double x2, double y2,
                                                   double x3, double y3) const;
  // Draws onto the corner points between BeginImageDrawing and EndImageDrawing, at the fill alpha. An image
  // of some rows of a picture wholeHeight rows high, the first of them firstRow, is drawn where those rows lie
  // in the picture drawn onto the corner points.
  void DrawImagePoints(GpImage* image, double x1, double y1, double x2, double y2, double x3, double y3,
                       std::int32_t firstRow = 0, std::int32_t wholeHeight = 0);
  // Image attributes that scale a picture's opacity by alpha, or nullptr; the caller disposes of them.
  static GpImageAttributes* OpacityAttributes(double alpha);

  double fCurrentX = 0;
  double fCurrentY = 0;
  TGDIPlusSettings fSettings;
  std::int32_t fFillColor = 0;
  std::int32_t fStrokeColor = 0;
  double fLineWidth = 1;
  std::int32_t fLineCap = 0;
  std::int32_t fLineJoin = 0;
  double fMiterLimit = 10;
  TGPDashArray fDashArray;
  double fDashPhase = 0;
  TPicassoTarget fTargetKind = TPicassoTarget::None;
  TCanvas* fCanvas = nullptr;
  double fStrokeAlpha = 1.0;
  double fFillAlpha = 1.0;
  bool fImagesOnWholePixels = true;
  std::uint8_t fBlendMode = 0;
  std::uint8_t fFillRule = 0;
  bool fClipPending = false;
  bool fFillingClipArea = false;  // sh is painting
  bool fClipChanged = true;
  GpRegion* fCurrentClipRegion = nullptr;
  TPVXPattern* fFillPattern = nullptr;
  TPVXPattern* fStrokePattern = nullptr;
  TTile fFillTile;
  TTile fStrokeTile;
  GpImage* fTargetImage = nullptr;
  bool fEMFPlusRecording = false;
  std::int32_t fFrameWidth = 0;
  std::int32_t fFrameHeight = 0;
  TComPtr<TImageBytesStreamAdapter> fEMFPlusAdapter;
  GpMetafile* fMetafile = nullptr;
  std::unique_ptr<TDeviceContext> fReferenceDC;
  TPDFMatrix fMatrix{1, 0, 0, 1, 0, 0};
  TPDFMatrix fStrokeMatrix{1, 0, 0, 1, 0, 0};
  TPDFMatrix fPenSpace{1, 0, 0, 1, 0, 0};
  std::shared_ptr<const TPDFSoftMask> fSoftMask;
  // The pictures of the last masks set, kept while the graphics may read them; a state that goes back and
  // forth between masks sets each without making its picture again.
  std::vector<std::pair<std::shared_ptr<const TPDFSoftMask>, GpBitmap*>> fMaskPictures;
  // The soft mask and blend mode in force as each open layer began, innermost last.
  std::vector<std::pair<std::shared_ptr<const TPDFSoftMask>, std::uint8_t>> fLayers;
  GpGraphics* fGraphics = nullptr;
  std::uintptr_t fToken = 0;
  GpPath* fPath = nullptr;
  std::vector<GpRegion*> fKeptRegions;
  CLSID fBMPEncoder;
  CLSID fPNGEncoder;
  TStream* fHTMLStream = nullptr;
  GdiplusStartupOutput fStartupOutput;
  std::uintptr_t fHookToken = 0;
  TCancelAbort fAbort;
};

}  // namespace pvx
