// The objects behind the GDI+ handles of this layer (internal to platform/gdiplus).
#pragma once

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/cairo_surfaces.h"
#include "platform/gdi/pixel_buffer.h"
#include "platform/gdiplus/gdiplus_types.h"

namespace pvx {

class TBitmap;
class TEmfPlusRecorder;

// Point types as GDI+ numbers them; kPathPointClose marks the last point of a closed figure.
constexpr std::uint8_t kPathPointStart = 0;
constexpr std::uint8_t kPathPointLine = 1;
constexpr std::uint8_t kPathPointBezier = 3;
constexpr std::uint8_t kPathPointClose = 0x80;

class GpPath {
public:
  GpFillMode FillMode = FillModeAlternate;
  std::vector<GpPointF> Points;
  std::vector<std::uint8_t> Types;
  bool NewFigure = true;  // the next point starts a figure
};

class GpMatrix {
public:
  // m11 m12 m21 m22 dx dy: a point (x, y) maps to (m11 x + m21 y + dx, m12 x + m22 y + dy).
  std::array<double, 6> M{1, 0, 0, 1, 0, 0};
};

class TSolidFillBrush : public GpSolidFill {
public:
  explicit TSolidFillBrush(ARGB color) : Color(color) {}
  ARGB Color;
};

class TLineGradientBrush : public GpLineGradient {
public:
  GpPointF Point1;
  GpPointF Point2;
  ARGB Color1 = 0;
  ARGB Color2 = 0;
  GpWrapMode WrapMode = WrapModeTile;
  std::vector<ARGB> BlendColors;  // a preset blend, when set
  std::vector<REAL> BlendPositions;
  GpMatrix Transform;
};

// An image repeated over the plane; the pixels are copied when the brush is made, as GDI+ does.
class TTextureBrush : public GpTexture {
public:
  TCairoSurface Surface;
  GpWrapMode WrapMode = WrapModeTile;
  // Image pixels to user space.
  GpMatrix Transform;
};

class GpPen {
public:
  ARGB Color = 0;
  // The source of a pen made from a brush, used instead of the colour.
  std::shared_ptr<cairo_pattern_t> Source;
  REAL Width = 1;
  GpUnit Unit = UnitPixel;
  std::vector<REAL> Dashes;  // in multiples of the width
  REAL DashOffset = 0;
  GpLineJoin Join = LineJoinMiter;
  GpLineCap StartCap = LineCapFlat;
  GpLineCap EndCap = LineCapFlat;
  GpDashCap DashCap = DashCapFlat;
  REAL MiterLimit = 10;
  // The pen's shape (width, dashes, caps) is drawn in a space this carries to world space; its offsets are
  // not used.
  GpMatrix Transform;
};

// A region is the intersection of its paths; with none it is infinite.
class GpRegion {
public:
  std::vector<GpPath> Parts;
};

class GpImageAttributes {
public:
  bool KeysEnabled = false;
  ARGB LowKey = 0;
  ARGB HighKey = 0;
  bool MatrixEnabled = false;
  ColorMatrix Matrix{};
  // The share of a picture's opacity kept: the colour matrix's alpha scale (its other terms are not applied).
  double Opacity() const { return MatrixEnabled ? std::clamp<double>(Matrix.m[3][3], 0, 1) : 1; }
};

// Two circles and a ramp between them; Extend paints the end colours beyond the circles.
class TRadialGradientBrush : public GpRadialGradient {
public:
  GpPointF Center0;
  REAL Radius0 = 0;
  GpPointF Center1;
  REAL Radius1 = 0;
  std::vector<ARGB> Colors;
  std::vector<REAL> Positions;
  bool Extend = false;
  GpMatrix Transform;
};

// Triangles and patches with a colour at each corner, painted in order.
class TMeshGradientBrush : public GpMeshGradient {
public:
  struct TPatch {
    std::array<GpPointF, 16> Points{};
    std::uint8_t PointCount = 0;  // 3 for a triangle, 12 for a Coons patch, 16 with the inner points
    std::array<ARGB, 4> Colors{};
  };
  std::vector<TPatch> Patches;
};

// A cairo source for a brush of this layer (nullptr for any other).
cairo_pattern_t* CreateBrushPattern(const GpBrush& brush);
cairo_pattern_t* TexturePattern(const TTextureBrush& brush);
// Places a brush's source: the transform maps brush space to user space.
void SetBrushTransform(cairo_pattern_t* pattern, const GpMatrix& transform);
// Adds a colour stop to a cairo gradient.
void AddGradientStop(cairo_pattern_t* pattern, double offset, ARGB color);

// The property items every image of this layer can carry.
class TImageProperties {
public:
  virtual ~TImageProperties() = default;
  std::map<std::uint32_t, PropertyItem> Properties;  // values owned in PropertyValues
  std::map<std::uint32_t, std::string> PropertyValues;
};

// Pixels are kept premultiplied, as cairo's ARGB32 pixels.
// The pixels of a picture: a scanned page's are tens of MiB.
using TPixelVector = std::vector<ARGB, TPixelAllocator<ARGB>>;

class TBitmapImage : public GpBitmap, public TImageProperties {
public:
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  PixelFormat Format = PixelFormat32bppARGB;
  TPixelVector Pixels;
  // The palette of an indexed picture, in index order (empty for the other formats).
  std::vector<ARGB> Palette;
  REAL DpiX = 96;
  REAL DpiY = 96;
  // The encoded file, kept so that another frame can be decoded.
  std::string Source;
  std::uint32_t FrameCount = 1;
  bool ColorManaged = false;

  // A premultiplied cairo surface of the pixels, with pixels between the keys transparent when asked. Without
  // keys it reads the pixels in place, so it must not outlive them.
  TCairoSurface CreateSurface(const GpImageAttributes* attributes) const;
};

class TMetafileImage : public GpMetafile, public TImageProperties {
public:
  std::shared_ptr<TEmfPlusRecorder> Recorder;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// The cairo source of a radial or mesh brush (nullptr for any other).
cairo_pattern_t* CreateShadingBrushPattern(const GpBrush& brush);

// The patches first to end of the mesh as a cairo source; opaque paints their colours without their alphas.
cairo_pattern_t* CreateMeshPattern(const TMeshGradientBrush& mesh, std::size_t first, std::size_t end, bool opaque);
// The alpha that every corner of the mesh shares, nothing when they differ.
std::optional<std::uint8_t> SharedMeshAlpha(const TMeshGradientBrush& mesh);
// Sets the transform of the TBrush behind a brush handle.
template <class TBrush, class THandle>
GpStatus SetTransformOf(THandle* handle, const GpMatrix* matrix) {
  auto* brush = dynamic_cast<TBrush*>(handle);
  if (!brush || !matrix) return InvalidParameter;
  brush->Transform = *matrix;
  return Ok;
}

class GpGraphics {
public:
  // Paints on a surface, or records (a surface of the frame's extents then only keeps the state).
  GpGraphics(TCairoSurface surface, std::int32_t width, std::int32_t height,
             std::shared_ptr<TEmfPlusRecorder> recorder);

  void ApplyTransform();
  void ApplyClip();
  // Narrows cairo's clip by one more part (Clip.Parts[index], the last one handed to cairo so far).
  void IntersectClip(std::size_t index);
  // For a painting that reaches no further than the device box: when the clip has parts of many figures,
  // saves cairo's state and clips it to the box and those parts to their figures that meet it, which
  // paints the same while sparing cairo every far figure; false (nothing done) for any other clip. The
  // caller restores cairo's state after painting.
  bool NarrowClip(const GpRect& reach);

  TCairoSurface Surface;
  TCairoContext Context;
  std::int32_t Width;
  std::int32_t Height;
  std::shared_ptr<TEmfPlusRecorder> Recorder;
  SmoothingMode Smoothing = SmoothingModeNone;
  PixelOffsetMode PixelOffset = PixelOffsetModeNone;
  InterpolationMode Interpolation = InterpolationModeBilinear;
  CompositingMode Compositing = CompositingModeSourceOver;
  CompositingQuality Quality = CompositingQualityDefault;
  GpUnit PageUnit = UnitDisplay;
  GpRegion Clip;
  // The device box of each figure of a clip part of many points (Clip.Parts[Part]), in order of the parts.
  struct TFigureBox {
    std::size_t First, End;  // the figure's points
    double Left, Top, Right, Bottom;
  };
  struct TClipFigures {
    std::size_t Part;
    std::vector<TFigureBox> Figures;
  };
  std::vector<TClipFigures> ClipFigures;
  // The points of the clip's parts, and those the paintings so far were clipped by: what clipping has cost.
  std::int64_t ClipPoints = 0;
  std::int64_t PaintedClipPoints = 0;
  // The painting under way has its clip narrowed (NarrowClip).
  bool ClipNarrowed = false;
  // The soft mask in force (GdipSetSoftMask) with the device pixel of its top left, and whether the
  // painting under way goes to a group that the mask is applied to when it ends.
  TCairoSurface SoftMask;
  std::int32_t SoftMaskX = 0;
  std::int32_t SoftMaskY = 0;
  bool MaskedGroupOpen = false;
  GpBlendMode Blend = BlendModeNormal;
  // The transparency layers open (GdipBeginLayer), innermost last: how each is painted when it ends.
  struct TLayer {
    TCairoSurface SoftMask;
    std::int32_t SoftMaskX = 0;
    std::int32_t SoftMaskY = 0;
    GpBlendMode Blend = BlendModeNormal;
    // The layer began as a copy of what lay under it, which it replaces.
    bool Copied = false;
  };
  std::vector<TLayer> Layers;
  // The device pixels composited through soft masks so far: what masking has cost.
  std::int64_t MaskedPixels = 0;
  // Asked between the pieces of long paintings (GdipGraphicsSetAbort); not owned.
  GdiplusAbort* Abort = nullptr;
};

// Fills the path set on the graphics' context with the source set, at the opacity given (as painting through
// the path for an opacity below 1). A fill that mayTakeLong (sampling a picture for each device pixel) goes
// one strip of device rows at a time when the graphics has an abort, asking it before each strip: Aborted,
// with the strips before painted, when it stops the fill. The path is used up.
GpStatus FillSetPath(GpGraphics& graphics, bool mayTakeLong, double opacity);
// A mesh painted onto a picture of the device pixels Box, for a fill to paint with.
struct TMeshPicture {
  TCairoSurface Picture;
  GpRect Box;
  // Sets the picture as the context's source, on its device pixels.
  void SetAsSource(cairo_t* context) const;
};
// Of a mesh of many patches whose corners share one alpha, when the graphics has an abort to ask and filling the
// path can touch many pixels: the patches painted with their colours made opaque onto a clear picture of the
// pixels the fill can touch, run by run, each run over the ones before as the patches of one mesh are, asking
// the abort before each run, and the shared alpha laid on the picture; filling the path with the picture paints
// what filling it with the mesh paints. Nothing otherwise, or with status Aborted when the abort stopped the
// painting.
std::optional<TMeshPicture> PaintMeshPicture(GpGraphics& graphics, const TMeshGradientBrush& mesh, const GpPath& path,
                                             GpStatus& status);

// Pixels per unit at the layer's fixed resolution of 96 dpi.
double UnitScale(GpUnit unit);
// Sets the cairo path from a GDI+ path.
void AppendPath(cairo_t* context, const GpPath& path);
// Adds the points first to end (whole figures) of a GDI+ path to the cairo path.
void AppendFigures(cairo_t* context, const GpPath& path, std::size_t first, std::size_t end);
void SetSourceARGB(cairo_t* context, ARGB color);
// The cairo operator that paints in the blend mode.
cairo_operator_t BlendOperator(GpBlendMode mode);
// Paints cairo's source through the soft mask, in the blend mode given, or without one replacing what lies
// under it as far as the mask lets it through; the mask's pixels lie on device pixels.
void PaintThroughSoftMask(cairo_t* context, const TCairoSurface& mask, std::int32_t x, std::int32_t y,
                          std::optional<GpBlendMode> mode);

}  // namespace pvx
