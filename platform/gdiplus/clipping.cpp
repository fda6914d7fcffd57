// The clip of a graphics object: kept as a region of paths, handed to cairo, and narrowed for a painting
// whose reach is known when parts of many figures would make cairo honour every one of them.
#include <algorithm>
#include <cmath>

#include "platform/gdiplus/emfplus_recorder.h"
#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_objects.h"

namespace pvx {

namespace {

// A clip part of at least this many points, in more than one figure, is narrowed for each painting.
constexpr std::size_t kManyClipPoints = 256;

bool Meets(const GpGraphics::TFigureBox& figure, const GpRect& reach) {
  return figure.Right >= reach.X && figure.Left <= reach.X + reach.Width && figure.Bottom >= reach.Y &&
         figure.Top <= reach.Y + reach.Height;
}

void ClipToPath(cairo_t* context, GpFillMode mode) {
  const cairo_antialias_t antialias = cairo_get_antialias(context);
  cairo_set_antialias(context, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(context, mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(context);
  cairo_set_antialias(context, antialias);
}

}  // namespace

void GpGraphics::ApplyClip() {
  cairo_reset_clip(Context.get());
  ClipFigures.clear();
  ClipPoints = 0;
  for (std::size_t i = 0; i < Clip.Parts.size(); ++i) IntersectClip(i);
}

void GpGraphics::IntersectClip(std::size_t index) {
  cairo_t* context = Context.get();
  const GpPath& part = Clip.Parts[index];
  ClipPoints += static_cast<std::int64_t>(part.Points.size());
  AppendPath(context, part);
  ClipToPath(context, part.FillMode);
  if (part.Points.size() < kManyClipPoints) return;
  // The device box of each figure: a figure that does not meet what a painting reaches changes nothing
  // there, whatever the fill rule.
  TClipFigures figures{index, {}};
  for (std::size_t i = 0; i < part.Points.size(); ++i) {
    if ((part.Types[i] & 0x07) == kPathPointStart || figures.Figures.empty())
      figures.Figures.push_back({i, i, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL});
    TFigureBox& figure = figures.Figures.back();
    double x = part.Points[i].X, y = part.Points[i].Y;
    cairo_user_to_device(context, &x, &y);
    figure.End = i + 1;
    figure.Left = std::min(figure.Left, x);
    figure.Top = std::min(figure.Top, y);
    figure.Right = std::max(figure.Right, x);
    figure.Bottom = std::max(figure.Bottom, y);
  }
  if (figures.Figures.size() > 1) ClipFigures.push_back(std::move(figures));
}

bool GpGraphics::NarrowClip(const GpRect& reach) {
  if (ClipFigures.empty()) return false;
  cairo_t* context = Context.get();
  cairo_save(context);
  cairo_reset_clip(context);
  auto many = ClipFigures.begin();
  for (std::size_t i = 0; i < Clip.Parts.size(); ++i) {
    const GpPath& part = Clip.Parts[i];
    if (many == ClipFigures.end() || many->Part != i) {
      AppendPath(context, part);
      PaintedClipPoints += static_cast<std::int64_t>(part.Points.size());
    } else {
      cairo_new_path(context);
      for (const TFigureBox& figure : many->Figures) {
        if (!Meets(figure, reach)) continue;
        AppendFigures(context, part, figure.First, figure.End);
        PaintedClipPoints += static_cast<std::int64_t>(figure.End - figure.First);
      }
      ++many;
    }
    ClipToPath(context, part.FillMode);
  }
  cairo_matrix_t matrix;
  cairo_get_matrix(context, &matrix);
  cairo_identity_matrix(context);
  cairo_new_path(context);
  cairo_rectangle(context, reach.X, reach.Y, reach.Width, reach.Height);
  cairo_clip(context);
  cairo_set_matrix(context, &matrix);
  return true;
}

namespace gdiplus {

GpStatus GdipSetClipPath(GpGraphics* graphics, GpPath* path, CombineMode mode) {
  if (!graphics || !path) return InvalidParameter;
  if (mode == CombineModeReplace) graphics->Clip.Parts.clear();
  else if (mode != CombineModeIntersect) return NotImplemented;
  graphics->Clip.Parts.push_back(*path);
  // An intersection only narrows what cairo already clips to; replaying every part would make a page
  // of many clips cost the square of their number.
  if (mode == CombineModeReplace) graphics->ApplyClip();
  else graphics->IntersectClip(graphics->Clip.Parts.size() - 1);
  if (graphics->Recorder) graphics->Recorder->SetClip(graphics->Clip);
  return Ok;
}

GpStatus GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, CombineMode mode) {
  if (!graphics || !region) return InvalidParameter;
  if (mode == CombineModeReplace) graphics->Clip = *region;
  else if (mode == CombineModeIntersect)
    graphics->Clip.Parts.insert(graphics->Clip.Parts.end(), region->Parts.begin(), region->Parts.end());
  else return NotImplemented;
  graphics->ApplyClip();
  if (graphics->Recorder) graphics->Recorder->SetClip(graphics->Clip);
  return Ok;
}

GpStatus GdipGetClip(GpGraphics* graphics, GpRegion* region) {
  if (!graphics || !region) return InvalidParameter;
  *region = graphics->Clip;
  return Ok;
}

GpStatus GdipGetVisibleClipBounds(GpGraphics* graphics, GpRectF* rect) {
  if (!graphics || !rect) return InvalidParameter;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(graphics->Context.get(), &x1, &y1, &x2, &y2);
  *rect = {static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2 - x1), static_cast<REAL>(y2 - y1)};
  return Ok;
}

GpStatus GdipCreateRegion(GpRegion** region) {
  if (!region) return InvalidParameter;
  *region = new GpRegion();
  return Ok;
}

GpStatus GdipDeleteRegion(GpRegion* region) {
  if (!region) return InvalidParameter;
  delete region;
  return Ok;
}

}  // namespace gdiplus

}  // namespace pvx
