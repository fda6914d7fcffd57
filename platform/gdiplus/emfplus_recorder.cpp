#include "platform/gdiplus/emfplus_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/uemf_library.h"
#include "platform/gdiplus/image_codecs.h"

namespace pvx {

namespace {

constexpr std::uint32_t kVersion = 0xDBC01002;  // EMF+ signature and graphics version 2
constexpr std::int32_t kDpi = 96;
// Object table slots reused by every call.
constexpr std::uint32_t kPathSlot = 0;
constexpr std::uint32_t kBrushSlot = 1;
constexpr std::uint32_t kPenSlot = 2;
constexpr std::uint32_t kImageSlot = 3;
constexpr std::uint32_t kAttributesSlot = 4;
constexpr int kGradientBands = 64;

U_PSEUDO_OBJ* Color(ARGB color) {
  return UemfLibrary().U_PMF_ARGB_set(static_cast<std::uint8_t>(color >> 24), static_cast<std::uint8_t>(color >> 16),
                        static_cast<std::uint8_t>(color >> 8), static_cast<std::uint8_t>(color));
}

TEmfPen NullPen() {
  TEmfPen pen;
  pen.Null = true;
  return pen;
}

TColor GdiColor(ARGB color) { return static_cast<TColor>(((color >> 16) & 0xFF) | (color & 0xFF00) | ((color & 0xFF) << 16)); }

// Frees a pseudo object when it goes.
struct TPseudo {
  U_PSEUDO_OBJ* Object;
  explicit TPseudo(U_PSEUDO_OBJ* object) : Object(object) {}
  ~TPseudo() {
    if (Object) UemfLibrary().U_PO_free(&Object);
  }
  TPseudo(const TPseudo&) = delete;
  TPseudo& operator=(const TPseudo&) = delete;
};

U_PSEUDO_OBJ* PathObject(const GpPath& path) {
  U_DPSEUDO_OBJ* points = UemfLibrary().U_PATH_create(0, nullptr, 0, 0);
  if (!points) return nullptr;
  for (std::size_t i = 0; i < path.Points.size(); ++i) {
    const std::uint8_t type = path.Types[i] & 0x07;
    const U_PMF_POINTF point{path.Points[i].X, path.Points[i].Y};
    if (type == kPathPointStart) {
      UemfLibrary().U_PATH_moveto(points, point, 0);
    } else if (type == kPathPointBezier && i + 2 < path.Points.size()) {
      const U_PMF_POINTF curve[3] = {point, {path.Points[i + 1].X, path.Points[i + 1].Y},
                                     {path.Points[i + 2].X, path.Points[i + 2].Y}};
      UemfLibrary().U_PATH_polybezierto(points, 3, curve, 0, 0);
      i += 2;
    } else {
      UemfLibrary().U_PATH_lineto(points, point, 0);
    }
    if (path.Types[i] & kPathPointClose) UemfLibrary().U_PATH_closepath(points);
  }
  U_PSEUDO_OBJ* object = UemfLibrary().U_PMF_PATH_set2(kVersion, points);
  UemfLibrary().U_DPO_free(&points);
  return object;
}

U_PSEUDO_OBJ* SolidBrushObject(ARGB color) {
  TPseudo argb(Color(color));
  TPseudo data(UemfLibrary().U_PMF_SOLIDBRUSHDATA_set(argb.Object));
  return UemfLibrary().U_PMF_BRUSH_set(kVersion, data.Object);
}

// A linear gradient along the axis: the brush rectangle spans the axis in brush space and the transform
// turns and moves it onto the axis.
U_PSEUDO_OBJ* GradientBrushObject(const TLineGradientBrush& brush) {
  const double dx = brush.Point2.X - brush.Point1.X, dy = brush.Point2.Y - brush.Point1.Y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return nullptr;
  const double c = dx / length, s = dy / length;
  U_PMF_LINEARGRADIENTBRUSHDATA data{};
  data.Flags = U_BD_Transform | (brush.BlendColors.empty() ? 0 : U_BD_PresetColors);
  data.WrapMode = brush.WrapMode;
  data.RectF = {0, static_cast<U_FLOAT>(-length / 2), static_cast<U_FLOAT>(length), static_cast<U_FLOAT>(length)};
  const ARGB first = brush.BlendColors.empty() ? brush.Color1 : brush.BlendColors.front();
  const ARGB last = brush.BlendColors.empty() ? brush.Color2 : brush.BlendColors.back();
  data.StartColor = UemfLibrary().U_PMF_ARGBOBJ_set(first >> 24, first >> 16, first >> 8, first);
  data.EndColor = UemfLibrary().U_PMF_ARGBOBJ_set(last >> 24, last >> 16, last >> 8, last);
  std::memcpy(&data.Reserved1, &data.StartColor, 4);
  std::memcpy(&data.Reserved2, &data.EndColor, 4);
  // Brush space to user space, then the brush's own transform.
  const auto& t = brush.Transform.M;
  const double m[6] = {c, s, -s, c, brush.Point1.X, brush.Point1.Y};
  U_PMF_TRANSFORMMATRIX matrix{static_cast<U_FLOAT>(m[0] * t[0] + m[1] * t[2]), static_cast<U_FLOAT>(m[0] * t[1] + m[1] * t[3]),
                               static_cast<U_FLOAT>(m[2] * t[0] + m[3] * t[2]), static_cast<U_FLOAT>(m[2] * t[1] + m[3] * t[3]),
                               static_cast<U_FLOAT>(m[4] * t[0] + m[5] * t[2] + t[4]),
                               static_cast<U_FLOAT>(m[4] * t[1] + m[5] * t[3] + t[5])};
  TPseudo transform(UemfLibrary().U_PMF_TRANSFORMMATRIX_set(&matrix));
  std::vector<U_PMF_ARGB> colors;
  for (ARGB color : brush.BlendColors) colors.push_back(UemfLibrary().U_PMF_ARGBOBJ_set(color >> 24, color >> 16, color >> 8, color));
  TPseudo colorList(colors.empty() ? nullptr : UemfLibrary().U_PMF_ARGBN_set(static_cast<std::uint32_t>(colors.size()), colors.data()));
  TPseudo blend(colors.empty() ? nullptr
                               : UemfLibrary().U_PMF_BLENDCOLORS_set(static_cast<std::uint32_t>(colors.size()),
                                                       brush.BlendPositions.data(), colorList.Object));
  std::uint32_t flags = data.Flags;
  TPseudo optional(UemfLibrary().U_PMF_LINEARGRADIENTBRUSHOPTIONALDATA_set(&flags, transform.Object, blend.Object, nullptr, nullptr));
  TPseudo gradient(UemfLibrary().U_PMF_LINEARGRADIENTBRUSHDATA_set(&data, optional.Object));
  return UemfLibrary().U_PMF_BRUSH_set(kVersion, gradient.Object);
}

U_PSEUDO_OBJ* PenObject(const GpPen& pen) {
  std::uint32_t flags = U_PD_StartCap | U_PD_EndCap | U_PD_Join | U_PD_MiterLimit;
  TPseudo dashes(nullptr);
  if (!pen.Dashes.empty()) {
    flags |= U_PD_LineStyle | U_PD_DLCap | U_PD_DLOffset | U_PD_DLData;
    dashes.Object = UemfLibrary().U_PMF_DASHEDLINEDATA_set(static_cast<std::int32_t>(pen.Dashes.size()), pen.Dashes.data());
  }
  TPseudo optional(UemfLibrary().U_PMF_PENOPTIONALDATA_set(flags, nullptr, pen.StartCap, pen.EndCap, static_cast<std::uint32_t>(pen.Join),
                                             pen.MiterLimit, pen.Dashes.empty() ? U_LS_Solid : U_LS_Custom, pen.DashCap,
                                             pen.DashOffset, dashes.Object, U_PA_Center, nullptr, nullptr, nullptr));
  TPseudo data(UemfLibrary().U_PMF_PENDATA_set(static_cast<std::uint32_t>(pen.Unit), pen.Width, optional.Object));
  TPseudo brush(SolidBrushObject(pen.Color));
  return UemfLibrary().U_PMF_PEN_set(kVersion, data.Object, brush.Object);
}

// GDI integer coordinates of a GDI+ path.
TGdiPath ToGdiPath(const GpPath& path) {
  TGdiPath gdi;
  for (std::size_t i = 0; i < path.Points.size(); ++i) {
    const std::uint8_t type = path.Types[i] & 0x07;
    gdi.Points.push_back({static_cast<std::int32_t>(std::lround(path.Points[i].X)),
                          static_cast<std::int32_t>(std::lround(path.Points[i].Y))});
    std::uint8_t gdiType = type == kPathPointStart ? PT_MOVETO : type == kPathPointBezier ? PT_BEZIERTO : PT_LINETO;
    if (path.Types[i] & kPathPointClose) gdiType |= PT_CLOSEFIGURE;
    gdi.Types.push_back(gdiType);
  }
  return gdi;
}

// Stores an EMF+ record made by libUEMF in an EMF comment, unless the recording has ended; frees it.
void Write(TEmfWriter& emf, bool finished, U_PSEUDO_OBJ* record) {
  if (!record) return;
  if (!finished) {
    std::string comment = "EMF+";
    comment.append(record->Data, record->Used);
    emf.Comment(comment);
  }
  UemfLibrary().U_PO_free(&record);
}

void WriteObject(TEmfWriter& emf, bool finished, std::uint32_t slot, U_PSEUDO_OBJ* object) {
  if (!object) return;
  Write(emf, finished, UemfLibrary().U_PMR_OBJECT_PO_set(slot, object));
  UemfLibrary().U_PO_free(&object);
}

}  // namespace

TEmfPlusRecorder::TEmfPlusRecorder(std::int32_t width, std::int32_t height, bool dual, TSink sink)
    : fEmf(width, height, kDpi), fWidth(width), fHeight(height), fDual(dual), fSink(std::move(sink)) {
  TPseudo version(UemfLibrary().U_PMF_GRAPHICSVERSION_set(2));
  Write(fEmf, fFinished, UemfLibrary().U_PMR_HEADER_set(dual, 1, version.Object, kDpi, kDpi));
  Write(fEmf, fFinished, UemfLibrary().U_PMR_SETPAGETRANSFORM_set(U_UT_Pixel, 1.0f));
}

TEmfPlusRecorder::~TEmfPlusRecorder() { Finish(); }

void TEmfPlusRecorder::SetSmoothing(SmoothingMode mode) {
  const bool smooth = mode == SmoothingModeAntiAlias || mode == SmoothingModeHighQuality;
  Write(fEmf, fFinished, UemfLibrary().U_PMR_SETANTIALIASMODE_set(mode, smooth));
}

void TEmfPlusRecorder::SetInterpolation(InterpolationMode mode) { Write(fEmf, fFinished, UemfLibrary().U_PMR_SETINTERPOLATIONMODE_set(mode)); }

void TEmfPlusRecorder::SetPixelOffset(PixelOffsetMode mode) { Write(fEmf, fFinished, UemfLibrary().U_PMR_SETPIXELOFFSETMODE_set(mode)); }

void TEmfPlusRecorder::Clear(ARGB color) {
  TPseudo argb(Color(color));
  Write(fEmf, fFinished, UemfLibrary().U_PMR_CLEAR_set(argb.Object));
  if (!fDual || fFinished) return;
  GpPath frame;
  frame.Points = {{0, 0}, {static_cast<REAL>(fWidth), 0}, {static_cast<REAL>(fWidth), static_cast<REAL>(fHeight)},
                  {0, static_cast<REAL>(fHeight)}};
  frame.Types = {kPathPointStart, kPathPointLine, kPathPointLine, kPathPointLine | kPathPointClose};
  fEmf.SelectPen(NullPen());
  fEmf.SelectBrush({GdiColor(color), TBrushStyle::bsSolid});
  const TGdiPath gdi = ToGdiPath(frame);
  fEmf.WritePath(gdi, true);
  fEmf.FillPath(gdi);
}

void TEmfPlusRecorder::FillPath(const GpPath& path, const GpBrush& brush) {
  // Neither EMF+ nor GDI has radial, mesh or sampled shadings: the fill is recorded as its picture.
  if (cairo_pattern_t* shading = CreateShadingBrushPattern(brush)) {
    FillWithPicture(path, shading);
    cairo_pattern_destroy(shading);
    return;
  }
  WriteObject(fEmf, fFinished, kPathSlot, PathObject(path));
  const auto* solid = dynamic_cast<const TSolidFillBrush*>(&brush);
  const auto* gradient = dynamic_cast<const TLineGradientBrush*>(&brush);
  if (solid) {
    TPseudo argb(Color(solid->Color));
    Write(fEmf, fFinished, UemfLibrary().U_PMR_FILLPATH_set(kPathSlot, argb.Object));
  } else if (gradient) {
    WriteObject(fEmf, fFinished, kBrushSlot, GradientBrushObject(*gradient));
    TPseudo id(UemfLibrary().U_PMF_4NUM_set(kBrushSlot));
    Write(fEmf, fFinished, UemfLibrary().U_PMR_FILLPATH_set(kPathSlot, id.Object));
  }
  if (!fDual || fFinished) return;
  fEmf.SetPolyFillMode(path.FillMode == FillModeWinding ? TPolyFillMode::pfmWinding : TPolyFillMode::pfmAlternate);
  if (gradient) {
    FillGradientBands(path, *gradient);
    return;
  }
  if (!solid) return;
  fEmf.SelectPen(NullPen());
  fEmf.SelectBrush({GdiColor(solid->Color), TBrushStyle::bsSolid});
  const TGdiPath gdi = ToGdiPath(path);
  fEmf.WritePath(gdi, true);
  fEmf.FillPath(gdi);
}

void TEmfPlusRecorder::FillWithPicture(const GpPath& path, cairo_pattern_t* pattern) {
  if (path.Points.empty()) return;
  double left = fWidth, top = fHeight, right = 0, bottom = 0;
  for (const GpPointF& point : path.Points) {
    left = std::min<double>(left, point.X);
    top = std::min<double>(top, point.Y);
    right = std::max<double>(right, point.X);
    bottom = std::max<double>(bottom, point.Y);
  }
  // The part of the frame the path covers, in whole pixels.
  left = std::floor(std::max(left, 0.0));
  top = std::floor(std::max(top, 0.0));
  right = std::ceil(std::min(right, static_cast<double>(fWidth)));
  bottom = std::ceil(std::min(bottom, static_cast<double>(fHeight)));
  if (!(right > left && bottom > top)) return;
  TBitmapImage picture;
  picture.Width = static_cast<std::int32_t>(right - left);
  picture.Height = static_cast<std::int32_t>(bottom - top);
  picture.Format = PixelFormat32bppARGB;
  picture.Pixels.assign(static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height), 0);
  {
    const TCairoSurface surface = picture.CreateSurface(nullptr);
    cairo_t* context = cairo_create(surface.get());
    cairo_translate(context, -left, -top);
    AppendPath(context, path);
    cairo_set_fill_rule(context, path.FillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source(context, pattern);
    cairo_fill(context);
    cairo_destroy(context);
    cairo_surface_flush(surface.get());
  }
  const GpPointF corners[3] = {{static_cast<REAL>(left), static_cast<REAL>(top)},
                               {static_cast<REAL>(right), static_cast<REAL>(top)},
                               {static_cast<REAL>(left), static_cast<REAL>(bottom)}};
  DrawImage(picture, corners, {0, 0, static_cast<REAL>(picture.Width), static_cast<REAL>(picture.Height)});
}

// GDI has no gradients: the path becomes a clip and bands across the axis are filled one colour each.
void TEmfPlusRecorder::FillGradientBands(const GpPath& path, const TLineGradientBrush& brush) {
  cairo_pattern_t* pattern = CreateBrushPattern(brush);
  const TGdiPath gdi = ToGdiPath(path);
  fEmf.SaveDC();
  fEmf.WritePath(gdi, true);
  fEmf.IntersectClipWithPath();
  fEmf.SelectPen(NullPen());
  // Bands perpendicular to the axis, covering the frame.
  const double dx = brush.Point2.X - brush.Point1.X, dy = brush.Point2.Y - brush.Point1.Y;
  const double length = std::hypot(dx, dy);
  const double ux = dx / length, uy = dy / length;
  const double reach = std::hypot(fWidth, fHeight);
  double from = 0, to = 0;
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {double(fWidth), 0.0}, {0.0, double(fHeight)}, {double(fWidth), double(fHeight)}}) {
    const double t = (x - brush.Point1.X) * ux + (y - brush.Point1.Y) * uy;
    from = std::min(from, t);
    to = std::max(to, t);
  }
  const double step = (to - from) / kGradientBands;
  for (int band = 0; band < kGradientBands; ++band) {
    const double t0 = from + band * step, t1 = t0 + step + 1;
    const double middle = (t0 + step / 2);
    // The band's colour: the pattern painted at the band's middle onto one pixel.
    cairo_surface_t* pixel = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* context = cairo_create(pixel);
    cairo_translate(context, -(brush.Point1.X + ux * middle), -(brush.Point1.Y + uy * middle));
    cairo_set_source(context, pattern);
    cairo_paint(context);
    cairo_destroy(context);
    cairo_surface_flush(pixel);
    const ARGB color = Unpremultiply(*reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(pixel)));
    cairo_surface_destroy(pixel);
    if ((color >> 24) == 0) continue;
    fEmf.SelectBrush({GdiColor(color), TBrushStyle::bsSolid});
    TGdiPath quad;
    const auto corner = [&](double t, double side) {
      return TGdiPoint{static_cast<std::int32_t>(std::lround(brush.Point1.X + ux * t - uy * side)),
                       static_cast<std::int32_t>(std::lround(brush.Point1.Y + uy * t + ux * side))};
    };
    quad.Points = {corner(t0, -reach), corner(t1, -reach), corner(t1, reach), corner(t0, reach)};
    quad.Types = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    fEmf.WritePath(quad, true);
    fEmf.FillPath(quad);
  }
  cairo_pattern_destroy(pattern);
  fEmf.RestoreDC();
}

void TEmfPlusRecorder::DrawPath(const GpPath& path, const GpPen& pen) {
  WriteObject(fEmf, fFinished, kPathSlot, PathObject(path));
  WriteObject(fEmf, fFinished, kPenSlot, PenObject(pen));
  Write(fEmf, fFinished, UemfLibrary().U_PMR_DRAWPATH_set(kPathSlot, kPenSlot));
  if (!fDual || fFinished) return;
  const double width = std::max<double>(pen.Width * UnitScale(pen.Unit), 1.0);
  TEmfPen gdiPen;
  gdiPen.Color = GdiColor(pen.Color);
  gdiPen.Width = static_cast<std::uint32_t>(std::lround(width));
  gdiPen.Cap = pen.StartCap == LineCapRound ? 1 : pen.StartCap == LineCapSquare ? 2 : 0;
  gdiPen.Join = pen.Join == LineJoinRound ? 1 : pen.Join == LineJoinBevel ? 2 : 0;
  for (REAL dash : pen.Dashes) gdiPen.Dashes.push_back(static_cast<std::uint32_t>(std::max(1L, std::lround(dash * width))));
  fEmf.SetMiterLimit(pen.MiterLimit);
  fEmf.SelectPen(gdiPen);
  fEmf.SelectBrush({0, TBrushStyle::bsClear});
  const TGdiPath gdi = ToGdiPath(path);
  fEmf.WritePath(gdi, false);
  fEmf.StrokePath(gdi);
}

void TEmfPlusRecorder::SetClip(const GpRegion& clip) {
  Write(fEmf, fFinished, UemfLibrary().U_PMR_RESETCLIP_set());
  for (const GpPath& part : clip.Parts) {
    WriteObject(fEmf, fFinished, kPathSlot, PathObject(part));
    Write(fEmf, fFinished, UemfLibrary().U_PMR_SETCLIPPATH_set(kPathSlot, U_CM_Intersect));
  }
  if (!fDual || fFinished) return;
  fEmf.ResetClip();
  for (const GpPath& part : clip.Parts) {
    fEmf.SetPolyFillMode(part.FillMode == FillModeWinding ? TPolyFillMode::pfmWinding : TPolyFillMode::pfmAlternate);
    fEmf.WritePath(ToGdiPath(part), true);
    fEmf.IntersectClipWithPath();
  }
}

void TEmfPlusRecorder::DrawImage(const TBitmapImage& image, const GpPointF* corners, const GpRectF& source) {
  std::string png;
  TBitmapImage withAlpha = image;
  withAlpha.Format = PixelFormat32bppARGB;
  if (!EncodePng(withAlpha, png)) return;
  U_PMF_BITMAP header{image.Width, image.Height, image.Width * 4, U_PF_32bppARGB, U_BDT_Compressed};
  TPseudo compressed(UemfLibrary().U_PMF_COMPRESSEDIMAGE_set(static_cast<std::int32_t>(png.size()), png.data()));
  TPseudo bitmap(UemfLibrary().U_PMF_BITMAP_set(&header, compressed.Object));
  WriteObject(fEmf, fFinished, kImageSlot, UemfLibrary().U_PMF_IMAGE_set(kVersion, bitmap.Object));
  WriteObject(fEmf, fFinished, kAttributesSlot, UemfLibrary().U_PMF_IMAGEATTRIBUTES_set(kVersion, U_WM_Clamp, 0, 0));
  const U_PMF_POINTF points[3] = {{corners[0].X, corners[0].Y}, {corners[1].X, corners[1].Y}, {corners[2].X, corners[2].Y}};
  TPseudo rect(UemfLibrary().U_PMF_RECTF4_set(source.X, source.Y, source.Width, source.Height));
  TPseudo pointList(UemfLibrary().U_PMF_POINTF_set(3, points));
  Write(fEmf, fFinished, UemfLibrary().U_PMR_DRAWIMAGEPOINTS_set(kImageSlot, 0, kAttributesSlot, U_UT_Pixel, rect.Object, pointList.Object));
  if (!fDual || fFinished) return;
  // GDI copies rectangles only: an upright image is copied, opaque, into its box.
  if (corners[0].Y != corners[1].Y || corners[0].X != corners[2].X) return;
  TBitmap picture(image.Width, image.Height, TPixelFormat::pf24bit);
  picture.Fill(0xFFFFFF);
  for (std::int32_t y = 0; y < image.Height; ++y)
    for (std::int32_t x = 0; x < image.Width; ++x) {
      const ARGB color = Unpremultiply(image.Pixels[static_cast<std::size_t>(y) * image.Width + x]);
      if ((color >> 24) >= 128) picture.SetPixelColor(x, y, static_cast<std::uint32_t>(GdiColor(color)));
    }
  const TRect dest{static_cast<std::int32_t>(std::lround(corners[0].X)), static_cast<std::int32_t>(std::lround(corners[0].Y)),
                   static_cast<std::int32_t>(std::lround(corners[1].X)), static_cast<std::int32_t>(std::lround(corners[2].Y))};
  const TRect sourceRect{static_cast<std::int32_t>(source.X), static_cast<std::int32_t>(source.Y),
                         static_cast<std::int32_t>(source.X + source.Width), static_cast<std::int32_t>(source.Y + source.Height)};
  fEmf.StretchDIBits(dest, picture, sourceRect);
}

bool TEmfPlusRecorder::Finish() {
  if (fFinished) return false;
  Write(fEmf, fFinished, UemfLibrary().U_PMR_ENDOFFILE_set());
  fFinished = true;
  return fSink(fEmf.Finish());
}

}  // namespace pvx
