// The drawing back-end's targets, state, paths, painting, clipping and shading brushes.
#include "engine/images/picasso.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>

#include "engine/core/pdf_numbers.h"
#include "engine/core/wide_file_stream.h"
#include "engine/images/axial_pattern.h"
#include "engine/images/color_manager.h"
#include "engine/images/device_units.h"
#include "engine/images/gdiplus_binding.h"
#include "engine/images/shading_brushes.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/device_context.h"
#include "platform/os/file_names.h"

namespace pvx {

namespace {

// SaveClip adds room for this many regions at a time once the list of kept regions is full.
constexpr std::size_t kRegionBlock = 100;
// A LibraryName equal to this skips GdiplusStartup in BeginGDIPlus and GdiplusShutdown in the
// destructor, so GDI+ must already be running in the process and is left running.
constexpr std::u16string_view kLazyInit = u"LazyInit";
constexpr std::u16string_view kDefaultLibrary = u"gdiplus.dll";

// The incoming colour holds red in its lowest byte, while ARGB wants blue there, so the bytes
// change places and the alpha goes on top. Colour 0x0000FF (red) at alpha 0.5 gives 127.5, rounded
// to 128, and so 0x80FF0000.
ARGB ColorARGB(std::int32_t color, double alpha) {
  const auto a = static_cast<ARGB>(std::nearbyint(ClampUnit(alpha) * 255));
  const ARGB r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Red, green and blue as six upper-case hexadecimal digits.
std::string ColorText(std::int32_t color) {
  // Red and blue are swapped to give the usual reading order: 0xFF8040 holds red 40, green 80 and
  // blue FF, and becomes "4080FF".
  return IntToHexText(((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF), 6);
}

// The folder of the running program, with its trailing "/".
std::u16string ExecutableFolder() {
  char path[2048];
  // readlink writes no terminating null, so the string is built from the length it returns. On
  // failure the folder is empty.
  const ssize_t length = readlink("/proc/self/exe", path, 2000);
  if (length <= 0) return {};
  return WideExtractFilePath(PathToWide(std::string(path, static_cast<std::size_t>(length))));
}

}  // namespace

TPDFPicasso::TPDFPicasso() { fKeptRegions.reserve(kRegionBlock); }

// Releases GDI+ objects only while GDI+ is still the target; after a fallback the handles are
// cleared and the startup already undone. Everything made by GDI+ must go before GdiplusShutdown,
// which therefore comes last.
TPDFPicasso::~TPDFPicasso() {
  if (fTargetKind != TPicassoTarget::GDIPlus) return;
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  if (fPath) gdiPlus.GdipDeletePath(fPath);
  if (fEMFPlusRecording && fMetafile) gdiPlus.GdipDisposeImage(fMetafile);
  // The recording was started on this device context, so it is let go only after the metafile.
  fReferenceDC.reset();
  for (GpRegion* region : fKeptRegions) gdiPlus.GdipDeleteRegion(region);
  if (fGraphics) gdiPlus.GdipDeleteGraphics(fGraphics);
  // The graphics read the mask pictures in place: they go after it.
  for (const auto& [mask, picture] : fMaskPictures) gdiPlus.GdipDisposeImage(picture);
  if (fSettings.LibraryName != kLazyInit) {
    // The mirror of the startup in BeginGDIPlus: GDI+ wants its notification hook removed before
    // it is shut down.
    if (fStartupOutput.NotificationUnhook) fStartupOutput.NotificationUnhook(fHookToken);
    gdiPlus.GdiplusShutdown(fToken);
  }
}

// ---- Targets ----

void TPDFPicasso::BeginGDI(TCanvas* canvas) {
  fCanvas = canvas;
  fTargetKind = TPicassoTarget::GDI;
}

// Only notes the frame and wraps the stream. The recording itself starts in StartEMFPlusRecording,
// once BeginGDIPlus has GDI+ running.
void TPDFPicasso::BeginEMFPlus(std::int32_t width, std::int32_t height, TStream* stream) {
  fEMFPlusRecording = true;
  fFrameWidth = width;
  fFrameHeight = height;
  fEMFPlusAdapter = MakeImageBytesAdapter(stream);
}

// Clears the handles without releasing what they name, so a caller must first dispose of what it
// made and shut GDI+ down. A null canvas is allowed: the GDI branches then paint nothing.
void TPDFPicasso::FallBackToGDI(TCanvas* canvas) {
  fGraphics = nullptr;
  fToken = 0;
  fMetafile = nullptr;
  fReferenceDC.reset();
  BeginGDI(canvas);
}

// Loads the library, starts GDI+, looks up the encoders and then gets a graphics to paint on. A
// failure to load, to start or to get the graphics undoes the steps already taken and ends in
// FallBackToGDI, so the caller has to ask TargetKind what it got.
void TPDFPicasso::BeginGDIPlus(TCanvas* canvas, const TGDIPlusSettings& settings) {
  fGraphics = nullptr;
  fToken = 0;
  fSettings = settings;
  fCanvas = canvas;
  fTargetKind = TPicassoTarget::GDIPlus;

  const std::u16string name = settings.LibraryName.empty() ? std::u16string(kDefaultLibrary) : settings.LibraryName;
  bool loaded = false;
  {
    // A viewer renders its preview on a thread of its own beside the window's work: one of them at a time
    // binds the library.
    static std::mutex binding;
    const std::lock_guard lock(binding);
    // The name counts only for the first attempt in the process; once the library is bound, later
    // objects share it whatever name their settings give.
    if (GDIPlusState() == kGDIPlusNotTried) LoadGDIPlus(&name);
    // A second chance, with the default library in the program's own folder. It is also taken when
    // the failure dates from an earlier object.
    if (GDIPlusState() == kGDIPlusLoadFailed) {
      const std::u16string besideProgram = ExecutableFolder() + std::u16string(kDefaultLibrary);
      LoadGDIPlus(&besideProgram);
    }
    loaded = GDIPlusState() == kGDIPlusLoaded;
  }
  if (!loaded) return FallBackToGDI(canvas);
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();

  if (settings.LibraryName != kLazyInit) {
    GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    // With its background thread suppressed, GDI+ returns a hook and an unhook function in
    // fStartupOutput, and the program must call them itself: the hook right after startup, the
    // unhook before shutdown.
    input.SuppressBackgroundThread = 1;
    input.SuppressExternalCodecs = 0;
    if (gdiPlus.GdiplusStartup(&fToken, &input, &fStartupOutput) != Ok) return FallBackToGDI(canvas);
    // When the hook fails there is nothing to unhook, so only the startup is undone.
    if (fStartupOutput.NotificationHook(&fHookToken) != Ok) {
      gdiPlus.GdiplusShutdown(fToken);
      return FallBackToGDI(canvas);
    }
  }
  // The encoder is cleared explicitly when none is found, so that BMPEncoder and PNGEncoder answer
  // all zeros rather than whatever was there before.
  if (!FindImageEncoder(u"image/bmp", fBMPEncoder)) fBMPEncoder = CLSID();
  if (!FindImageEncoder(u"image/png", fPNGEncoder)) fPNGEncoder = CLSID();

  // Starts as an error, so that having neither recording, picture nor canvas, or a recording that
  // did not start, leads to the fallback below. A recording goes before a target picture, and a
  // picture before the canvas.
  GpStatus status = GenericError;
  if (fEMFPlusRecording) {
    fReferenceDC = CreateCompatibleDC();
    if (StartEMFPlusRecording(fReferenceDC.get())) status = gdiPlus.GdipGetImageGraphicsContext(fMetafile, &fGraphics);
  } else if (fTargetImage) {
    status = gdiPlus.GdipGetImageGraphicsContext(fTargetImage, &fGraphics);
  } else if (canvas) {
    status = gdiPlus.GdipCreateFromHDC(&canvas->Handle(), &fGraphics);
  }
  if (status != Ok) {
    // Set here only when the recording started but gave no graphics; it has to be disposed of
    // while GDI+ is still running.
    if (fMetafile) gdiPlus.GdipDisposeImage(fMetafile);
    if (settings.LibraryName != kLazyInit) {
      fStartupOutput.NotificationUnhook(fHookToken);
      gdiPlus.GdiplusShutdown(fToken);
    }
    return FallBackToGDI(canvas);
  }
  ApplyQuality(settings.AntiAlias);
  // Coordinates arrive in device pixels. The default page unit of GDI+ depends on the device and
  // could scale them, on a printer for instance.
  gdiPlus.GdipSetPageUnit(fGraphics, UnitPixel);
  fPath = nullptr;
}

void TPDFPicasso::BeginGDIPlusImage(GpImage* image, const TGDIPlusSettings& settings) {
  // Must be set before BeginGDIPlus, which chooses what to paint on from it. The null canvas
  // passed on means that a fallback paints nothing.
  fTargetImage = image;
  BeginGDIPlus(nullptr, settings);
}

// Dual, so that readers without EMF+ still find each call as GDI records.
bool TPDFPicasso::StartEMFPlusRecording(TDeviceContext* reference) {
  if (fTargetKind != TPicassoTarget::GDIPlus) return false;
  const GpRectF frame{0, 0, static_cast<REAL>(fFrameWidth), static_cast<REAL>(fFrameHeight)};
  if (GDIPlus().GdipRecordMetafileStream(fEMFPlusAdapter.get(), reference, EmfTypeEmfPlusDual, &frame,
                                          MetafileFrameUnitPixel, nullptr, &fMetafile) == Ok)
    return true;
  // Keeps BeginGDIPlus from disposing of a metafile that was never made.
  fMetafile = nullptr;
  return false;
}

// The graphics is given the address of fAbort, a member, so it stays valid as long as this object;
// a null flag takes it off again. The entry point may be absent, hence the test.
// CreateShadingBrush reads the same flag and hands it to the shading brushes.
void TPDFPicasso::SetCancelFlag(const std::atomic<bool>* cancelled) {
  fAbort.Flag = cancelled;
  if (fTargetKind == TPicassoTarget::GDIPlus && fGraphics && GDIPlus().GdipGraphicsSetAbort)
    GDIPlus().GdipGraphicsSetAbort(fGraphics, cancelled ? &fAbort : nullptr);
}

void TPDFPicasso::ApplyQuality(bool antiAlias) {
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  gdiPlus.GdipSetSmoothingMode(fGraphics, antiAlias ? SmoothingModeAntiAlias : SmoothingModeNone);
  gdiPlus.GdipSetInterpolationMode(fGraphics, antiAlias ? InterpolationModeBicubic : InterpolationModeNearestNeighbor);
  // With the half offset a pixel spans from its whole coordinate to the next, so a rectangle from
  // 0 to 10 covers exactly pixels 0 to 9 instead of lying half a pixel off.
  gdiPlus.GdipSetPixelOffsetMode(fGraphics, PixelOffsetModeHalf);
}

// ---- State ----

void TPDFPicasso::SetFillColor(std::int32_t color) {
  fFillColor = color;
  // A plain colour replaces a pattern or tile; left in place, either would be chosen before the
  // colour when painting.
  fFillPattern = nullptr;
  fFillTile = {};
}

void TPDFPicasso::SetStrokeColor(std::int32_t color) {
  fStrokeColor = color;
  fStrokePattern = nullptr;
  fStrokeTile = {};
}

void TPDFPicasso::SetFillTile(std::shared_ptr<GpBitmap> cell, const TPDFMatrix& placement,
                              std::vector<TPDFMatrix> copies) {
  // The colour is kept, because targets and recordings that take no tiles paint with it instead.
  fFillPattern = nullptr;
  fFillTile = {std::move(cell), placement, std::move(copies)};
}

void TPDFPicasso::SetStrokeTile(std::shared_ptr<GpBitmap> cell, const TPDFMatrix& placement,
                                std::vector<TPDFMatrix> copies) {
  fStrokePattern = nullptr;
  fStrokeTile = {std::move(cell), placement, std::move(copies)};
}

void TPDFPicasso::SetDash(const TGPDashArray& lengths, double phase) {
  // An empty array means a solid line. The lengths stay in pixels here and are converted in
  // CreatePen, so the line width that counts is the one in force when the path is painted.
  fDashArray = lengths;
  fDashPhase = phase;
}

// The rule may arrive after the path has been built, as with the PDF painting and clipping
// operators, so a path in hand is switched too. Values other than 1 and 2 are stored but leave
// that path's mode alone.
void TPDFPicasso::SetFillRule(std::uint8_t rule) {
  fFillRule = rule;
  if (fTargetKind == TPicassoTarget::GDIPlus && fPath && (rule == 1 || rule == 2))
    GDIPlus().GdipSetPathFillMode(fPath, rule == 1 ? FillModeWinding : FillModeAlternate);
}

ARGB TPDFPicasso::FillARGB() const { return ColorARGB(fFillColor, fFillAlpha); }

ARGB TPDFPicasso::StrokeARGB() const { return ColorARGB(fStrokeColor, fStrokeAlpha); }

// ---- Paths ----

void TPDFPicasso::DeletePath() {
  if (fPath) GDIPlus().GdipDeletePath(fPath);
  // A null path means that none is begun; the drawing operations and the painting test for it.
  fPath = nullptr;
}

void TPDFPicasso::BeginPath() {
  switch (fTargetKind) {
    case TPicassoTarget::GDI:
      if (fCanvas) fCanvas->Handle().BeginPath();
      break;
    case TPicassoTarget::GDIPlus:
      // A path that was begun but never painted or ended is dropped here, or its handle would be
      // lost.
      DeletePath();
      // Any rule but 1, the initial 0 included, starts as even-odd; SetFillRule can still change
      // it while the path is built.
      GDIPlus().GdipCreatePath(fFillRule == 1 ? FillModeWinding : FillModeAlternate, &fPath);
      break;
    case TPicassoTarget::HTML5: WriteHTML("ctx.beginPath();"); break;
    case TPicassoTarget::None: break;
  }
}

void TPDFPicasso::MoveTo(double x, double y) {
  switch (fTargetKind) {
    case TPicassoTarget::GDI:
      if (fCanvas) fCanvas->Handle().MoveToEx(RoundToPixel(x), RoundToPixel(y));
      break;
    case TPicassoTarget::GDIPlus:
      // GDI+ is told only that a new figure starts, not where. The point is remembered in
      // fCurrentX and fCurrentY and becomes the start of the next line or curve, so a MoveTo alone
      // adds no point to the path.
      if (fPath) GDIPlus().GdipStartPathFigure(fPath);
      break;
    case TPicassoTarget::HTML5: WriteHTML("ctx.moveTo(" + FormatNumber(x) + "," + FormatNumber(y) + ");"); break;
    case TPicassoTarget::None: break;
  }
  fCurrentX = x;
  fCurrentY = y;
}

void TPDFPicasso::LineTo(double x, double y) {
  switch (fTargetKind) {
    case TPicassoTarget::GDI:
      if (fCanvas) fCanvas->Handle().LineTo(RoundToPixel(x), RoundToPixel(y));
      break;
    case TPicassoTarget::GDIPlus:
      // GDI+ segments name both of their ends, so the start comes from the current point that the
      // previous operation left.
      if (fPath) GDIPlus().GdipAddPathLine(fPath, ToSingle(fCurrentX), ToSingle(fCurrentY), ToSingle(x), ToSingle(y));
      break;
    case TPicassoTarget::HTML5: WriteHTML("ctx.lineTo(" + FormatNumber(x) + "," + FormatNumber(y) + ");"); break;
    case TPicassoTarget::None: break;
  }
  fCurrentX = x;
  fCurrentY = y;
}

void TPDFPicasso::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  switch (fTargetKind) {
    case TPicassoTarget::GDI:
      if (fCanvas) {
        const TGdiPoint points[3] = {{RoundToPixel(x1), RoundToPixel(y1)},
                                     {RoundToPixel(x2), RoundToPixel(y2)},
                                     {RoundToPixel(x3), RoundToPixel(y3)}};
        // GDI starts the curve at the context's own current position, so only the two control
        // points and the end are passed.
        fCanvas->Handle().PolyBezierTo(points);
      }
      break;
    case TPicassoTarget::GDIPlus:
      if (fPath)
        GDIPlus().GdipAddPathBezier(fPath, ToSingle(fCurrentX), ToSingle(fCurrentY), ToSingle(x1), ToSingle(y1), ToSingle(x2),
                                    ToSingle(y2), ToSingle(x3), ToSingle(y3));
      break;
    case TPicassoTarget::HTML5:
      WriteHTML("ctx.bezierCurveTo(" + FormatNumber(x1) + "," + FormatNumber(y1) + "," + FormatNumber(x2) + "," +
                FormatNumber(y2) + "," + FormatNumber(x3) + "," + FormatNumber(y3) + ");");
      break;
    case TPicassoTarget::None: break;
  }
  fCurrentX = x3;
  fCurrentY = y3;
}

void TPDFPicasso::QuadCurveTo(double xc, double yc, double x, double y) {
  // Only the HTML5 canvas has a quadratic curve of its own; the other targets go through CurveTo,
  // which also updates the current point.
  if (fTargetKind == TPicassoTarget::HTML5) {
    WriteHTML("ctx.quadraticCurveTo(" + FormatNumber(xc) + "," + FormatNumber(yc) + "," + FormatNumber(x) + "," +
              FormatNumber(y) + ");");
    fCurrentX = x;
    fCurrentY = y;
    return;
  }
  // The same curve as a cubic: control points two thirds of the way to the quadratic's control point.
  const double x1 = fCurrentX + 2.0 / 3.0 * (xc - fCurrentX), y1 = fCurrentY + 2.0 / 3.0 * (yc - fCurrentY);
  // From (0,0) with control point (3,3) to (6,0), the cubic's control points are (2,2) and (4,2).
  const double x2 = xc + 1.0 / 3.0 * (x - xc), y2 = yc + 1.0 / 3.0 * (y - yc);
  CurveTo(x1, y1, x2, y2, x, y);
}

void TPDFPicasso::ClosePath() {
  switch (fTargetKind) {
    case TPicassoTarget::GDI:
      if (fCanvas) fCanvas->Handle().CloseFigure();
      break;
    case TPicassoTarget::GDIPlus:
      if (fPath) GDIPlus().GdipClosePathFigure(fPath);
      break;
    case TPicassoTarget::HTML5: WriteHTML("ctx.closePath();"); break;
    case TPicassoTarget::None: break;
  }
}

// ---- Painting ----

void TPDFPicasso::StrokePath() { Paint(false, true); }

void TPDFPicasso::FillPath() { Paint(true, false); }

void TPDFPicasso::FillStrokePath() { Paint(true, true); }

void TPDFPicasso::Paint(bool fill, bool stroke) {
  switch (fTargetKind) {
    case TPicassoTarget::GDI: PaintGDI(fill, stroke); break;
    case TPicassoTarget::GDIPlus: PaintGDIPlus(fill, stroke); break;
    case TPicassoTarget::HTML5: PaintHTML(fill, stroke); break;
    case TPicassoTarget::None: break;
  }
}

// Only the colours, the rounded line width and the fill rule reach GDI; alphas, dashes, caps,
// joins, shadings and tiles are not read here.
void TPDFPicasso::PaintGDI(bool fill, bool stroke) {
  if (!fCanvas) return;
  if (fill) {
    fCanvas->Brush.Color = fFillColor;
    fCanvas->Brush.Style = TBrushStyle::bsSolid;
  } else {
    // Pen and brush are set on every call, the unused one to clear, so nothing carries over from
    // an earlier painting.
    fCanvas->Brush.Style = TBrushStyle::bsClear;
  }
  if (stroke) {
    fCanvas->Pen.Color = fStrokeColor;
    fCanvas->Pen.Width = RoundToPixel(fLineWidth);
    fCanvas->Pen.Style = TPenStyle::psSolid;
  } else {
    fCanvas->Pen.Style = TPenStyle::psClear;
  }
  TDeviceContext& context = fCanvas->Handle();
  // The fill rule decides the polygon fill mode; without one the context keeps its own.
  if (fFillRule == 1 || fFillRule == 2)
    context.SetPolyFillMode(fFillRule == 1 ? TPolyFillMode::pfmWinding : TPolyFillMode::pfmAlternate);
  // GDI fills and strokes only a path whose bracket is closed, so this comes before the painting
  // calls, which then use the path up.
  context.EndPath();
  if (fill && stroke) context.StrokeAndFillPath();
  else if (fill) context.FillPath();
  else context.StrokePath();
}

// Only a path of exactly two points, such as one MoveTo and one LineTo, gets an extra line of no
// length at its current point. Other paths are left alone.
void TPDFPicasso::CloseTwoPointPath() {
  std::int32_t count = 0;
  if (fPath && GDIPlus().GdipGetPointCount(fPath, &count) == Ok && count == 2)
    GDIPlus().GdipAddPathLine(fPath, ToSingle(fCurrentX), ToSingle(fCurrentY), ToSingle(fCurrentX), ToSingle(fCurrentY));
}

void TPDFPicasso::ApplyPendingClip() {
  // Only a clip that changes leaves the kept region behind: after a plain fill the region still describes
  // the clip in force, and q must be able to save it.
  if (fClipPending && fPath) {
    GDIPlus().GdipSetClipPath(fGraphics, fPath, CombineModeIntersect);
    // With the handle cleared, RestoreClip no longer takes the former region for the clip in force
    // and really sets it again.
    fCurrentClipRegion = nullptr;
  }
  fClipPending = false;
}

// Takes over the brush: it is deleted here whether or not the pen is made, which is possible
// because the pen keeps its own copy. Callers must not use or delete it afterwards, and delete
// only the pen.
GpPen* TPDFPicasso::CreatePen(GpBrush* brush) {
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  GpPen* pen = nullptr;
  const GpStatus status = brush ? gdiPlus.GdipCreatePen2(brush, ToSingle(fLineWidth), UnitPixel, &pen)
                                : gdiPlus.GdipCreatePen1(StrokeARGB(), ToSingle(fLineWidth), UnitPixel, &pen);
  if (brush) gdiPlus.GdipDeleteBrush(brush);
  if (status != Ok) return nullptr;
  if (!fDashArray.empty()) {
    // GDI+ measures dashes in pen widths (a pen draws at least one pixel wide); ours are pixels. A zero
    // length, which GDI+ refuses, becomes a dot that borrows its length from the gap after it.
    const double unit = std::max(fLineWidth, 1.0);
    constexpr double kDot = 0.001;
    std::vector<REAL> lengths;
    for (std::size_t i = 0; i < fDashArray.size(); ++i) {
      double length = std::max<double>(fDashArray[i], 0) / unit;
      if (length < kDot && i % 2 == 0) length = kDot;
      // Odd entries are gaps. With width 2 and dashes 0 and 4, the dash becomes 0.001 and the gap
      // 2 - 0.001 = 1.999, so the pattern still repeats every 2 pen widths. A gap too short to
      // lend the length is kept as it is.
      if (i % 2 == 1 && fDashArray[i - 1] / unit < kDot && length > 2 * kDot) length -= kDot;
      // A zero gap is raised as well, since GDI+ takes only positive lengths.
      lengths.push_back(ToSingle(std::max(length, kDot)));
    }
    gdiPlus.GdipSetPenDashArray(pen, lengths.data(), static_cast<std::int32_t>(lengths.size()));
    // The phase is converted like the lengths, or the pattern would start in the wrong place on
    // any line wider than one pixel.
    gdiPlus.GdipSetPenDashOffset(pen, ToSingle(fDashPhase / unit));
  }
  static constexpr GpLineJoin kJoins[] = {LineJoinMiter, LineJoinRound, LineJoinBevel};
  if (fLineJoin >= 0 && fLineJoin <= 2) gdiPlus.GdipSetPenLineJoin(pen, kJoins[fLineJoin]);
  static constexpr GpLineCap kCaps[] = {LineCapFlat, LineCapRound, LineCapSquare};
  // GDI+ has no square dash cap, so with projecting caps the ends of the line are square while the
  // dashes between them end flat.
  static constexpr GpDashCap kDashCaps[] = {DashCapFlat, DashCapRound, DashCapFlat};
  // Caps and joins outside 0 to 2 would read past the tables; they leave the pen's defaults.
  if (fLineCap >= 0 && fLineCap <= 2) {
    gdiPlus.GdipSetPenStartCap(pen, kCaps[fLineCap]);
    gdiPlus.GdipSetPenEndCap(pen, kCaps[fLineCap]);
    gdiPlus.GdipSetPenDashCap197819(pen, kDashCaps[fLineCap]);
  }
  gdiPlus.GdipSetPenMiterLimit(pen, ToSingle(fMiterLimit));
  const TPDFMatrix& m = fPenSpace;
  if (gdiPlus.GdipSetPenTransform && !(m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1)) {
    GpMatrix* space = nullptr;
    if (gdiPlus.GdipCreateMatrix2(ToSingle(m.a), ToSingle(m.b), ToSingle(m.c), ToSingle(m.d), 0, 0, &space) == Ok) {
      gdiPlus.GdipSetPenTransform(pen, space);
      gdiPlus.GdipDeleteMatrix(space);
    }
  }
  return pen;
}

// Chooses a brush and a pen from the state, paints the path, applies a pending clip and then
// deletes the path, so each path is painted once and the next needs its own BeginPath.
void TPDFPicasso::PaintGDIPlus(bool fill, bool stroke) {
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  CloseTwoPointPath();
  // A recording keeps no picture brushes: tiles are recorded in the fill and stroke colours.
  const bool fillTile = !fEMFPlusRecording && fFillTile.Cell;
  const bool strokeTile = !fEMFPlusRecording && fStrokeTile.Cell;
  const bool tiledFill = fill && fillTile && !fFillTile.Copies.empty();
  const bool tiledStroke = stroke && strokeTile && !fStrokeTile.Copies.empty();
  if (tiledFill) PaintTileCopies(fFillTile, true);
  if (tiledStroke) PaintTileCopies(fStrokeTile, false);
  // What has been painted copy by copy is struck off here, so that the code below does not paint
  // it again in one piece.
  fill = fill && !tiledFill;
  stroke = stroke && !tiledStroke;
  GpBrush* brush = nullptr;
  // A tiling cell fills as a texture; a shading paints through its own brush inside its BBox.
  GpBrush* shading = nullptr;
  if (fill) {
    if (fillTile) brush = CreateTileBrush(fFillTile, fFillTile.Placement, true, fFillAlpha);
    else if (!fFillTile.Cell) shading = CreateShadingBrush(fFillPattern, fFillAlpha, fMatrix);
    // Reached with neither tile nor shading, and also for a tile being recorded or a tile or
    // shading whose brush could not be made: all of these take the plain fill colour.
    if (!brush && !shading) {
      GpSolidFill* solid = nullptr;
      gdiPlus.GdipCreateSolidFill(FillARGB(), &solid);
      brush = solid;
    }
  }
  // A pen strokes with the tile's or the shading's brush when there is one.
  GpBrush* strokeBrush = nullptr;
  if (stroke && strokeTile)
    strokeBrush = CreateTileBrush(fStrokeTile, fStrokeTile.Placement, true, fStrokeAlpha);
  else if (stroke && !fStrokeTile.Cell)
    strokeBrush = CreateShadingBrush(fStrokePattern, fStrokeAlpha, fStrokeMatrix);
  // CreatePen deletes strokeBrush, which is why it is missing from the clean-up below. A null one
  // makes a pen in the stroke colour.
  GpPen* pen = stroke ? CreatePen(strokeBrush) : nullptr;
  if (fPath) {
    // The pattern can be dereferenced, because CreateShadingBrush answers nullptr for a null one.
    if (shading)
      FillWithShading(shading, *fFillPattern, [&](GpBrush* b) { gdiPlus.GdipFillPath(fGraphics, b, fPath); });
    if (brush) gdiPlus.GdipFillPath(fGraphics, brush, fPath);
    if (pen) gdiPlus.GdipDrawPath(fGraphics, pen, fPath);
  }
  // A clip marked with W takes effect only after its path has been painted, so that the painting
  // is not cut by it. It must come before DeletePath, as it reads the path.
  ApplyPendingClip();
  if (pen) gdiPlus.GdipDeletePen(pen);
  if (brush) gdiPlus.GdipDeleteBrush(brush);
  if (shading) gdiPlus.GdipDeleteBrush(shading);
  DeletePath();
}

void TPDFPicasso::PaintHTML(bool fill, bool stroke) {
  if (fill) {
    // The colour is written before each fill, so the colour setters need write nothing themselves.
    WriteHTML("ctx.fillStyle = \"#" + ColorText(fFillColor) + "\";");
    WriteHTML("ctx.fill();");
  }
  if (stroke) {
    WriteHTML("ctx.strokeStyle = \"#" + ColorText(fStrokeColor) + "\";");
    WriteHTML("ctx.stroke();");
  }
}

// ---- Clipping ----

void TPDFPicasso::MarkClip(std::uint8_t rule) {
  SetFillRule(rule);
  if (fTargetKind != TPicassoTarget::GDIPlus) return;
  // Nothing is clipped yet: the mark waits until the path is painted or ended.
  fClipPending = true;
  // Makes the next SaveClip take a new region instead of handing out the previous handle.
  fClipChanged = true;
}

void TPDFPicasso::EndPath() {
  if (fTargetKind == TPicassoTarget::GDIPlus && fPath) {
    CloseTwoPointPath();
    if (fSettings.ClipPaths) ApplyPendingClip();
    // When the settings switch path clipping off, the mark is still dropped, or the next path
    // painted would become the clip in its place.
    fClipPending = false;
    DeletePath();
  } else if (fTargetKind == TPicassoTarget::GDI && fCanvas) {
    // GDI discards the open path, so on this target W followed by n does not clip.
    fCanvas->Handle().AbortPath();
  }
}

void TPDFPicasso::FillClipArea() {
  if (fTargetKind == TPicassoTarget::GDIPlus) {
    const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
    GpRectF bounds;
    gdiPlus.GdipGetVisibleClipBounds(fGraphics, &bounds);
    // The rectangle of the visible bounds takes the place of any path in hand. It may be larger
    // than the clip itself, which still trims what is painted.
    DeletePath();
    gdiPlus.GdipCreatePath(FillModeWinding, &fPath);
    if (fPath) {
      gdiPlus.GdipAddPathLine(fPath, bounds.X, bounds.Y, bounds.X + bounds.Width, bounds.Y);
      gdiPlus.GdipAddPathLine(fPath, bounds.X + bounds.Width, bounds.Y, bounds.X + bounds.Width,
                              bounds.Y + bounds.Height);
      gdiPlus.GdipAddPathLine(fPath, bounds.X + bounds.Width, bounds.Y + bounds.Height, bounds.X,
                              bounds.Y + bounds.Height);
      // Three sides are added above; closing the figure draws the fourth.
      gdiPlus.GdipClosePathFigure(fPath);
    }
  }
  // Tells FillWithShading to leave out the shading's Background, which the sh operator does not
  // paint.
  fFillingClipArea = true;
  FillPath();
  fFillingClipArea = false;
}

// Regions are copied out only when the clip has changed since the last call, so nested saves
// without a new clip share one handle. The first call takes a region, as fClipChanged starts true.
// The handles belong to this object and live until its destructor, so callers must not delete
// them.
GpRegion* TPDFPicasso::SaveClip() {
  if (fTargetKind != TPicassoTarget::GDIPlus) return nullptr;
  if (fClipChanged) {
    fClipChanged = false;
    GpRegion* region = nullptr;
    if (GDIPlus().GdipCreateRegion(&region) != Ok) return fCurrentClipRegion;
    GDIPlus().GdipGetClip(fGraphics, region);
    if (fKeptRegions.size() == fKeptRegions.capacity()) fKeptRegions.reserve(fKeptRegions.size() + kRegionBlock);
    fKeptRegions.push_back(region);
    fCurrentClipRegion = region;
  }
  return fCurrentClipRegion;
}

void TPDFPicasso::RestoreClip(GpRegion* region) {
  // Equal handles mean that the clip has not changed since it was saved, so there is nothing to
  // set.
  if (fTargetKind != TPicassoTarget::GDIPlus || region == fCurrentClipRegion) return;
  fCurrentClipRegion = region;
  // A kept region describes the whole clip, so it replaces the present one instead of being
  // intersected with it.
  if (region) GDIPlus().GdipSetClipRegion(fGraphics, region, CombineModeReplace);
}

std::optional<GpRectF> TPDFPicasso::VisibleClipBounds() const {
  GpRectF bounds{};
  if (fTargetKind != TPicassoTarget::GDIPlus || GDIPlus().GdipGetVisibleClipBounds(fGraphics, &bounds) != Ok)
    return std::nullopt;
  return bounds;
}

// ---- Shading brushes ----

void TPDFPicasso::FillWithShading(GpBrush* brush, const TPVXPattern& pattern,
                                  const std::function<void(GpBrush*)>& paint) {
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  GpRegion* saved = nullptr;
  // Only a shading with a BBox needs the clip narrowed. The clip before it is copied into saved,
  // and the end of the method puts it back.
  if (const auto& box = pattern.BBox(); box && gdiPlus.GdipCreateRegion(&saved) == Ok) {
    gdiPlus.GdipGetClip(fGraphics, saved);
    GpPath* boxPath = nullptr;
    gdiPlus.GdipCreatePath(FillModeWinding, &boxPath);
    // The four corners are transformed one by one because the matrix may rotate or skew the box,
    // which then is no longer an upright rectangle on the device.
    const std::array<TPDFPoint, 4> corners = {TransformPoint(fMatrix, {(*box)[0], (*box)[1]}),
                                              TransformPoint(fMatrix, {(*box)[2], (*box)[1]}),
                                              TransformPoint(fMatrix, {(*box)[2], (*box)[3]}),
                                              TransformPoint(fMatrix, {(*box)[0], (*box)[3]})};
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const TPDFPoint& a = corners[i];
      const TPDFPoint& b = corners[(i + 1) % corners.size()];
      gdiPlus.GdipAddPathLine(boxPath, ToSingle(a.x), ToSingle(a.y), ToSingle(b.x), ToSingle(b.y));
    }
    gdiPlus.GdipClosePathFigure(boxPath);
    gdiPlus.GdipSetClipPath(fGraphics, boxPath, CombineModeIntersect);
    gdiPlus.GdipDeletePath(boxPath);
  }
  // The background goes first and through the same paint function, so it covers the same area and
  // shows where the shading itself paints nothing.
  if (pattern.Background() && !fFillingClipArea) {
    GpSolidFill* background = nullptr;
    gdiPlus.GdipCreateSolidFill(ShadingARGB(*pattern.Background(), fFillAlpha), &background);
    if (background) {
      paint(background);
      gdiPlus.GdipDeleteBrush(background);
    }
  }
  paint(brush);
  if (saved) {
    // The clip is put back directly, so the handle that SaveClip and RestoreClip work with still
    // describes it.
    gdiPlus.GdipSetClipRegion(fGraphics, saved, CombineModeReplace);
    gdiPlus.GdipDeleteRegion(saved);
  }
}

// Radial, function-based and mesh shadings go to makers of their own; what follows the switch
// builds a linear gradient along the axis. The brush is fitted to the clip bounds of this moment,
// so it should not be kept for painting under a wider clip.
GpBrush* TPDFPicasso::CreateShadingBrush(TPVXPattern* pattern, double alpha, const TPDFMatrix& matrix) {
  if (!pattern || pattern->Kind() == TPVXPatternKind::Empty || fTargetKind != TPicassoTarget::GDIPlus) return nullptr;
  TShadingBrushFrame frame{matrix, {}, alpha, fAbort.Flag};
  GDIPlus().GdipGetVisibleClipBounds(fGraphics, &frame.Bounds);
  switch (pattern->Kind()) {
    case TPVXPatternKind::Radial: return CreateRadialShadingBrush(*pattern, frame);
    case TPVXPatternKind::FunctionBased: return CreateFunctionShadingBrush(*pattern, frame);
    case TPVXPatternKind::Mesh: return CreateMeshShadingBrush(*pattern, frame);
    default: break;
  }
  std::vector<ARGB> colors;
  std::vector<double> positions;
  RampStops(*pattern, alpha, colors, positions);
  if (colors.empty()) return nullptr;
  const TPDFPoint start = TransformPoint(matrix, {pattern->GetCoord(0), pattern->GetCoord(1)});
  const TPDFPoint end = TransformPoint(matrix, {pattern->GetCoord(2), pattern->GetCoord(3)});

  // The ramp is extended as the shading's Extend asks rather than repeated: the axis is stretched to reach
  // every visible pixel, the ramp sits inside it, and beyond its ends the end colour goes on (extend) or
  // nothing is painted (transparent).
  const double dx = end.x - start.x, dy = end.y - start.y;
  const double lengthSquared = dx * dx + dy * dy;
  // Written as a negated comparison so that NaN is caught as well. An axis without length has no
  // direction, and the division below would fail.
  if (!(lengthSquared > 0) || !std::isfinite(lengthSquared)) return nullptr;
  const GpRectF& bounds = frame.Bounds;
  double from = 0, to = 1;
  for (const auto& [x, y] : {std::pair<double, double>{bounds.X, bounds.Y},
                             {bounds.X + bounds.Width, bounds.Y},
                             {bounds.X, bounds.Y + bounds.Height},
                             {bounds.X + bounds.Width, bounds.Y + bounds.Height}}) {
    // The position of a clip corner along the axis, 0 at its start and 1 at its end. As from and
    // to begin at 0 and 1, the ramp itself stays inside the range even when the clip shows only
    // part of it.
    const double t = ((x - start.x) * dx + (y - start.y) * dy) / lengthSquared;
    from = std::min(from, t);
    to = std::max(to, t);
  }
  const double span = to - from;
  // For an axis from x = 100 to 200 and a clip from x = 0 to 400, from is -1, to is 3 and span is
  // 4, so the ramp lies between place(0) = 0.25 and place(1) = 0.5.
  const auto place = [&](double t) { return (t - from) / span; };
  std::vector<ARGB> blend;
  std::vector<REAL> stops;
  // The gap between the outside colour and the ramp's end, small enough for the change to look
  // like a sharp edge.
  constexpr double kEdge = 1e-4;
  const auto add = [&](double position, ARGB color) {
    blend.push_back(color);
    stops.push_back(ToSingle(std::clamp(position, 0.0, 1.0)));
  };
  const std::array<bool, 2> extend = pattern->Extend();
  if (from < 0) {
    // Without extension only the alpha is cleared; the red, green and blue stay, so the thin
    // transition at the edge does not drift to another colour.
    const ARGB outside = extend[0] ? colors.front() : (colors.front() & 0x00FFFFFFu);
    add(0, outside);
    add(place(0) - kEdge, outside);
  }
  for (std::size_t i = 0; i < colors.size(); ++i) add(place(positions[i]), colors[i]);
  if (to > 1) {
    const ARGB outside = extend[1] ? colors.back() : (colors.back() & 0x00FFFFFFu);
    add(place(1) + kEdge, outside);
    add(1, outside);
  }
  // GDI+ requires a preset blend to begin at exactly 0 and end at exactly 1, which rounding might
  // miss.
  stops.front() = 0;
  stops.back() = 1;
  // Positions must not run backwards either, so each is raised to at least the one before it.
  for (std::size_t i = 1; i < stops.size(); ++i) stops[i] = std::max(stops[i], stops[i - 1]);

  // The brush runs between the stretched ends, (0,0) and (400,0) in the example above if the axis
  // lies at y = 0. The repeats of the tiling wrap mode thus fall outside the visible bounds.
  const GpPointF point0{ToSingle(start.x + from * dx), ToSingle(start.y + from * dy)};
  const GpPointF point1{ToSingle(start.x + to * dx), ToSingle(start.y + to * dy)};
  GpLineGradient* brush = nullptr;
  if (GDIPlus().GdipCreateLineBrush(&point0, &point1, blend.front(), blend.back(), WrapModeTile, &brush) != Ok)
    return nullptr;
  // Two colours are already set fully by the brush's own ends; only more of them need the list of
  // stops.
  if (blend.size() > 2)
    GDIPlus().GdipSetLinePresetBlend(brush, blend.data(), stops.data(), static_cast<std::int32_t>(blend.size()));
  return brush;
}

// ---- Tiling brushes ----

void TPDFPicasso::PaintTileCopies(const TTile& tile, bool fill) {
  if (!fPath) return;
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  // Each copy has its own brush, carrying that copy's placement, and the whole path is painted
  // with it. Copies that overlap therefore lie over one another in list order.
  for (const TPDFMatrix& copy : tile.Copies) {
    GpBrush* brush = CreateTileBrush(tile, copy, false, fill ? fFillAlpha : fStrokeAlpha);
    // A copy whose brush cannot be made is left out and the others are still painted.
    if (!brush) continue;
    if (fill) {
      gdiPlus.GdipFillPath(fGraphics, brush, fPath);
      gdiPlus.GdipDeleteBrush(brush);
    } else if (GpPen* pen = CreatePen(brush)) {
      gdiPlus.GdipDrawPath(fGraphics, pen, fPath);
      gdiPlus.GdipDeletePen(pen);
    }
  }
}

GpBrush* TPDFPicasso::CreateTileBrush(const TTile& tile, const TPDFMatrix& m, bool repeat, double alpha) const {
  if (!tile.Cell || fTargetKind != TPicassoTarget::GDIPlus) return nullptr;
  const TGDIPlusEntryPoints& gdiPlus = GDIPlus();
  GpTexture* texture = nullptr;
  GpStatus status = GenericError;
  if (alpha < 1) {
    // The fill or stroke alpha scales the picture's opacity.
    REAL width = 0, height = 0;
    // Without the attributes the status stays an error and no brush is returned, rather than one
    // that ignores the alpha.
    if (GpImageAttributes* attributes = OpacityAttributes(alpha)) {
      gdiPlus.GdipGetImageDimension(tile.Cell.get(), &width, &height);
      status = gdiPlus.GdipCreateTextureIA(tile.Cell.get(), attributes, 0, 0, width, height, &texture);
      gdiPlus.GdipDisposeImageAttributes(attributes);
    }
  } else {
    status = gdiPlus.GdipCreateTexture(tile.Cell.get(), WrapModeTile, &texture);
  }
  if (status != Ok) return nullptr;
  // Clamped, the texture paints nothing outside the cell's picture, so the cell appears just once,
  // where the matrix puts it.
  if (!repeat) gdiPlus.GdipSetTextureWrapMode(texture, WrapModeClamp);
  SetTextureMatrix(texture, m);
  return texture;
}

}  // namespace pvx
