#include "engine/render/tiling_pattern.h"

#include <algorithm>
#include <cmath>

#include "engine/images/gdiplus_binding.h"

namespace pvx {

namespace {

bool ReadNumber(TPDFObject* object, const TPDFObjectLookupEvent& lookup, double& value) {
  const TPDFNumeric* number = pdf_cast<TPDFNumeric>(LookupObject(object, lookup));
  if (!number || !std::isfinite(number->GetValue())) return false;
  value = number->GetValue();
  return true;
}

// The lattice steps i whose copy [low, high] + i * step meets [from, to], at most limit of them around the
// middle of the range.
void StepsReaching(double low, double high, double step, double from, double to, std::int32_t limit,
                   std::int32_t& first, std::int32_t& last) {
  const double a = (from - high) / step, b = (to - low) / step;
  const double lowest = std::ceil(std::min(a, b) - 1e-9), highest = std::floor(std::max(a, b) + 1e-9);
  if (!(highest >= lowest) || !std::isfinite(lowest) || !std::isfinite(highest)) {
    first = last = 0;
    return;
  }
  const double count = highest - lowest + 1;
  const double drop = std::max(0.0, std::floor((count - limit) / 2));
  first = static_cast<std::int32_t>(std::clamp(lowest + drop, -1e6, 1e6));
  last = static_cast<std::int32_t>(std::clamp(std::min(highest - drop, lowest + drop + limit - 1), -1e6, 1e6));
}

}  // namespace

TPDFTilingPattern::~TPDFTilingPattern() {
  if (GDIPlusState() != kGDIPlusLoaded) return;
  for (const TCell& cell : fCells) GDIPlus().GdipDisposeImage(cell.Picture);
}

bool TPDFTilingPattern::Load(TPDFStream* stream, TPDFIndRef* reference, const TPDFObjectLookupEvent& lookup) {
  fSource = stream;
  fReference = reference;
  TPDFDictionary* dictionary = stream ? stream->Dictionary() : nullptr;
  if (!dictionary) return false;
  double paintType = 1;
  if (ReadNumber(dictionary->GetValue("PaintType"), lookup, paintType) && paintType == 2) fPaintType = 2;
  const TPDFArray* box = pdf_cast<TPDFArray>(LookupObject(dictionary->GetValue("BBox"), lookup));
  if (!box || box->Count() < 4) return false;
  for (std::int32_t i = 0; i < 4; ++i)
    if (!ReadNumber(box->GetItem(i), lookup, fBBox[static_cast<std::size_t>(i)])) return false;
  if (fBBox[0] > fBBox[2]) std::swap(fBBox[0], fBBox[2]);
  if (fBBox[1] > fBBox[3]) std::swap(fBBox[1], fBBox[3]);
  if (!ReadNumber(dictionary->GetValue("XStep"), lookup, fXStep) ||
      !ReadNumber(dictionary->GetValue("YStep"), lookup, fYStep) || fXStep == 0 || fYStep == 0)
    return false;
  const TPDFArray* matrix = pdf_cast<TPDFArray>(LookupObject(dictionary->GetValue("Matrix"), lookup));
  if (matrix && matrix->Count() == 6) {
    std::array<double, 6> m{};
    bool numeric = true;
    for (std::int32_t i = 0; i < 6 && numeric; ++i) numeric = ReadNumber(matrix->GetItem(i), lookup, m[static_cast<std::size_t>(i)]);
    if (numeric) fMatrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
  }
  return fBBox[2] > fBBox[0] && fBBox[3] > fBBox[1];
}

TTileGeometry TPDFTilingPattern::Geometry(const TPDFMatrix& p) const {
  TTileGeometry g;
  // The device length of one step along each axis.
  const double stepX = std::hypot(p.a * fXStep, p.b * fXStep), stepY = std::hypot(p.c * fYStep, p.d * fYStep);
  const double determinant = p.a * p.d - p.b * p.c;
  if (!(stepX > 0) || !(stepY > 0) || !std::isfinite(stepX * stepY) || !(std::abs(determinant) > 1e-12)) return g;
  const double cellX = std::max(stepX, kMinTileStep), cellY = std::max(stepY, kMinTileStep);
  g.RepeatX = static_cast<std::int32_t>(std::clamp(std::ceil(kMinTileSide / cellX), 1.0, double{kMaxTileRepeats}));
  g.RepeatY = static_cast<std::int32_t>(std::clamp(std::ceil(kMinTileSide / cellY), 1.0, double{kMaxTileRepeats}));
  double width = std::round(g.RepeatX * cellX), height = std::round(g.RepeatY * cellY);
  if (width * height > static_cast<double>(kMaxTileCellPixels)) {
    const double shrink = std::sqrt(static_cast<double>(kMaxTileCellPixels) / (width * height));
    width = std::max(1.0, std::floor(width * shrink));
    height = std::max(1.0, std::floor(height * shrink));
  }
  width = std::min(width, static_cast<double>(kMaxTileCellPixels));
  height = std::min(height, std::floor(static_cast<double>(kMaxTileCellPixels) / width));
  g.Width = static_cast<std::int32_t>(width);
  g.Height = static_cast<std::int32_t>(height);
  // The picture spans RepeatX steps across and RepeatY up, from the lattice origin.
  const double sx = width / (g.RepeatX * fXStep), sy = height / (g.RepeatY * fYStep);
  g.PatternToCell = {sx, 0, 0, sy, 0, 0};
  g.CellToDevice = MultiplyMatrix({1 / sx, 0, 0, 1 / sy, 0, 0}, p);
  StepsReaching(fBBox[0], fBBox[2], fXStep, std::min(0.0, g.RepeatX * fXStep), std::max(0.0, g.RepeatX * fXStep),
                g.RepeatX + kMaxTileOverlaps, g.FirstX, g.LastX);
  StepsReaching(fBBox[1], fBBox[3], fYStep, std::min(0.0, g.RepeatY * fYStep), std::max(0.0, g.RepeatY * fYStep),
                g.RepeatY + kMaxTileOverlaps, g.FirstY, g.LastY);
  return g;
}

const TPDFTilingPattern::TCell* TPDFTilingPattern::FindCell(const TPDFMatrix& p, std::int32_t color) const {
  for (const TCell& cell : fCells) {
    const TPDFMatrix& k = cell.Space;
    if (k.a == p.a && k.b == p.b && k.c == p.c && k.d == p.d && k.e == p.e && k.f == p.f &&
        (fPaintType == 1 || cell.Color == color))
      return &cell;
  }
  return nullptr;
}

const TPDFTilingPattern::TCell& TPDFTilingPattern::KeepCell(GpBitmap* picture, const TTileGeometry& geometry,
                                                            const TPDFMatrix& patternToDevice, std::int32_t color) {
  if (fCells.size() >= kKeptTileCells) {
    if (GDIPlusState() == kGDIPlusLoaded) GDIPlus().GdipDisposeImage(fCells.back().Picture);
    fCells.pop_back();
  }
  fCells.insert(fCells.begin(), TCell{picture, geometry, patternToDevice, color});
  return fCells.front();
}

}  // namespace pvx
