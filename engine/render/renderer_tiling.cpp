// Tiling patterns: found by resource name, their cell drawn through this interpreter into a picture at
// device resolution, and handed to the back-end as a brush that repeats it by the pattern's steps; or, for a
// fill whose steps are far larger than the box, their content run straight onto the page once per step in view.
#include "engine/core/cancel_flag.h"
#include "engine/images/gdiplus_binding.h"
#include "engine/images/picasso.h"
#include "engine/render/renderer.h"
#include "engine/render/tiling_pattern.h"

namespace pvx {

namespace {

// The device box (left, top, right, bottom) of the clip in force and a pixel around it, for the edges
// antialiasing touches; nothing when the canvas keeps no clip or it covers nothing.
std::optional<std::array<double, 4>> ClipReach(const TPDFPicasso& canvas) {
  const std::optional<GpRectF> clip = canvas.VisibleClipBounds();
  if (!clip || clip->Width <= 0 || clip->Height <= 0) return std::nullopt;
  return std::array<double, 4>{clip->X - 1.0, clip->Y - 1.0, clip->X + clip->Width + 1.0, clip->Y + clip->Height + 1.0};
}

}  // namespace

TPDFTilingPattern* TPDFRenderer::FindTilingPattern(std::string_view name) {
  TPDFDictionary* patterns = ResourceDictionary("Pattern");
  if (!patterns || !name.starts_with('/')) return nullptr;
  TPDFObject* entry = patterns->GetValue(name.substr(1));
  TPDFStream* stream = pdf_cast<TPDFStream>(ResolveObject(entry));
  if (!stream) return nullptr;
  for (const std::unique_ptr<TPDFTilingPattern>& pattern : TilingPatterns)
    if (pattern->Source() == stream) return pattern.get();
  auto pattern = std::make_unique<TPDFTilingPattern>();
  if (!pattern->Load(stream, pdf_cast<TPDFIndRef>(entry), OnLookup)) return nullptr;
  TilingPatterns.push_back(std::move(pattern));
  return TilingPatterns.back().get();
}

std::string TPDFRenderer::PatternBaseSpace(std::string_view name) {
  TPDFDictionary* spaces = ResourceDictionary("ColorSpace");
  const TPDFArray* array =
      spaces && name.starts_with('/') ? pdf_cast<TPDFArray>(ResolveObject(spaces->GetValue(name.substr(1)))) : nullptr;
  TPDFObject* base = array && array->Count() > 1 ? ResolveObject(array->GetItem(1)) : nullptr;
  if (!base) return {};
  if (const TPDFName* family = pdf_cast<TPDFName>(base)) return ResolveColorSpace("/" + family->GetValue());
  const std::string space = ColorSpaceText(base, name);
  // A pattern space cannot lie under another.
  return space == "Pattern" ? "" : space;
}

bool TPDFRenderer::SelectTilingPattern(bool fill, std::string_view name) {
  TPDFTilingPattern* pattern = FindTilingPattern(name);
  if (!pattern) return false;
  TPDFGraphicsState& state = fRun->State;
  const std::string base = fill ? state.FillPatternBase : state.StrokePatternBase;
  if (pattern->PaintType() == 2 && !base.empty()) {
    // The operands before the pattern's name are its colour, in the space under the pattern space.
    ApplyColor(fill, base, [this] { return PopNumber(); });
  } else if (fill) {
    // What a back-end that cannot tile paints.
    state.FillColor = 0xFFFFFF;
  }
  (fill ? state.FillTiling : state.StrokeTiling) = pattern;
  return true;
}

void TPDFRenderer::ApplyTiling(bool fill) {
  TRun& run = *fRun;
  // Only GDI+ paints with pictures; the other targets keep the colour.
  if (run.Canvas->TargetKind() != TPicassoTarget::GDIPlus) return;
  TPDFTilingPattern& pattern = *(fill ? run.State.FillTiling : run.State.StrokeTiling);
  const std::int32_t color = fill ? run.State.FillColor : run.State.StrokeColor;
  // Patterns live in the space of the page or form that paints them.
  const TPDFMatrix space = MultiplyMatrix(pattern.Matrix(), run.PatternSpace);
  const double view = static_cast<double>(OutputWidth) * OutputHeight;
  const TTileGeometry whole = pattern.Geometry(space, view);
  // A picture of the box alone needs only the part that shows through the clip (and a pixel around it).
  std::array<double, 4> part = pattern.BBox();
  if (whole.Sparse) {
    const std::optional<std::array<double, 4>> reach = ClipReach(*run.Canvas);
    // Under a clip that covers nothing no part of it shows.
    if (!reach) return;
    part = pattern.ShownPart(space, *reach);
  }
  const TPDFTilingPattern::TCell* cell = pattern.FindCell(space, color, part);
  if (!cell) {
    // Content that paints with the pattern whose cell it draws finds no cell.
    if (pattern.Drawing || whole.Width == 0) return;
    const TTileGeometry geometry = whole.Sparse ? pattern.Geometry(space, view, &part) : whole;
    GpBitmap* picture = DrawTilingCell(pattern, geometry, color);
    if (!picture) return;
    // Pictures kept for other patterns go when all of them together grow past the budget.
    std::int64_t kept = std::int64_t{geometry.Width} * geometry.Height;
    for (const std::unique_ptr<TPDFTilingPattern>& other : TilingPatterns) kept += other->KeptPixels();
    if (kept > kMaxKeptTilePixels)
      for (const std::unique_ptr<TPDFTilingPattern>& other : TilingPatterns)
        if (other.get() != &pattern) other->DropCells();
    cell = &pattern.KeepCell(picture, geometry, space, color, part);
  }
  std::vector<TPDFMatrix> copies;
  if (cell->Geometry.Sparse) {
    const std::array<double, 4> page{0, 0, static_cast<double>(OutputWidth), static_cast<double>(OutputHeight)};
    copies = pattern.SparseCopies(cell->Geometry.CellToDevice, space, page);
    if (copies.empty()) return;
  }
  if (fill) run.Canvas->SetFillTile(cell->Picture, cell->Geometry.CellToDevice, std::move(copies));
  else run.Canvas->SetStrokeTile(cell->Picture, cell->Geometry.CellToDevice, std::move(copies));
}

bool TPDFRenderer::FillTilingInPlace(std::uint8_t fillRule) {
  TRun& run = *fRun;
  TPDFTilingPattern& pattern = *run.State.FillTiling;
  TPDFPicasso& canvas = *run.Canvas;
  // The alpha and a soft mask apply to the painted pattern as a whole, not to each thing its content paints.
  if (pattern.Drawing || !canvas.ClipsToPathBuilt() || run.State.FillAlpha < 1 || run.State.SoftMask) return false;
  const TPDFMatrix space = MultiplyMatrix(pattern.Matrix(), run.PatternSpace);
  if (!pattern.Geometry(space, static_cast<double>(OutputWidth) * OutputHeight).Sparse) return false;
  const bool clipStays = canvas.ClipPending();
  GpRegion* outside = canvas.SaveClip();
  canvas.MarkClip(fillRule);
  canvas.EndPath();
  GpRegion* inside = canvas.SaveClip();
  if (const std::optional<std::array<double, 4>> reach = ClipReach(canvas))
    PaintTilingContent(canvas, pattern, pattern.SparseCopies(space, space, *reach), run.State.FillColor);
  canvas.RestoreClip(clipStays ? inside : outside);
  return true;
}

GpBitmap* TPDFRenderer::DrawTilingCell(TPDFTilingPattern& pattern, const TTileGeometry& geometry, std::int32_t color) {
  if (GDIPlusState() != kGDIPlusLoaded) return nullptr;
  GpBitmap* cell = nullptr;
  if (GDIPlus().GdipCreateBitmapFromScan0(geometry.Width, geometry.Height, 0, PixelFormat32bppARGB, nullptr, &cell) !=
      Ok)
    return nullptr;
  TPDFPicasso canvas;
  canvas.BeginGDIPlusImage(cell, GDIPlusSettings);
  if (canvas.TargetKind() != TPicassoTarget::GDIPlus) {
    GDIPlus().GdipDisposeImage(cell);
    return nullptr;
  }
  canvas.SetCancelFlag(Cancelled);
  fTilePixelsDrawn += std::int64_t{geometry.Width} * geometry.Height;
  // Each copy of the content that reaches into the picture.
  std::vector<TPDFMatrix> placements;
  for (std::int32_t j = geometry.FirstY; j <= geometry.LastY; ++j)
    for (std::int32_t i = geometry.FirstX; i <= geometry.LastX; ++i)
      placements.push_back(MultiplyMatrix({1, 0, 0, 1, i * pattern.XStep(), j * pattern.YStep()}, geometry.PatternToCell));
  PaintTilingContent(canvas, pattern, placements, color);
  return cell;
}

void TPDFRenderer::PaintTilingContent(TPDFPicasso& canvas, TPDFTilingPattern& pattern,
                                      const std::vector<TPDFMatrix>& placements, std::int32_t color) {
  // The pattern's own failures do not end the page.
  const std::string error = LastError;
  const TSavedMatrix saved(Matrix);
  const std::array<double, 4>& box = pattern.BBox();
  pattern.Drawing = true;
  for (const TPDFMatrix& placement : placements) {
    // Each copy runs the content anew: a cancelled page stops between them too.
    if (IsCancelled(Cancelled)) break;
    Matrix = placement;
    GpRegion* unclipped = canvas.SaveClip();
    canvas.BeginPath();
    const TPDFPoint corners[] = {{box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
    for (std::size_t k = 0; k < 4; ++k) {
      const TPDFPoint p = TransformPoint(corners[k]);
      if (k == 0) canvas.MoveTo(p.x, p.y);
      else canvas.LineTo(p.x, p.y);
    }
    canvas.ClosePath();
    canvas.MarkClip(1);
    canvas.EndPath();
    InheritedState = TPDFGraphicsState{};
    InheritedState.FillColor = InheritedState.StrokeColor = color;
    UseInheritedState = true;
    fUncolouredRun = pattern.PaintType() == 2;
    ExecuteContent(&canvas, pattern.Source(), pattern.Reference(), {});
    canvas.RestoreClip(unclipped);
  }
  pattern.Drawing = false;
  LastError = error;
}

}  // namespace pvx
