/*
 * Reads a tiling pattern from its stream and plans how its cell becomes a picture: its size, the
 * matrices from pattern space to picture and from picture to device, and the lattice steps that
 * reach a given area. Load has to succeed first, because the other methods divide by the steps and
 * box sides it checks. The renderer asks Geometry for a plan, narrows a sparse one with ShownPart,
 * looks for a kept picture with FindCell, and otherwise draws one and hands it to KeepCell.
 * SparseCopies then places a sparse picture once per step in view.
 */
#include "engine/render/tiling_pattern.h"

#include <algorithm>
#include <cmath>

#include "engine/images/gdiplus_binding.h"

namespace pvx {

namespace {

// On failure value keeps what the caller put there, which is how Load's default paint type
// survives a missing entry. Infinities and NaN are refused, so they cannot spread into the
// matrices.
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
  // A negative step swaps the two bounds, hence the min and max below. With the box 0 to 10, step
  // 10 and range 0 to 20, the bounds are -1 and 2; the small margins exclude both, leaving steps 0
  // and 1.
  const double a = (from - high) / step, b = (to - low) / step;
  // Copies that only touch the range add nothing.
  const double lowest = std::ceil(std::min(a, b) + 1e-9), highest = std::floor(std::max(a, b) - 1e-9);
  // The negated comparison also catches NaN. The result is then step 0 alone, not an empty range,
  // so the callers' loops still run once.
  if (!(highest >= lowest) || !std::isfinite(lowest) || !std::isfinite(highest)) {
    first = last = 0;
    return;
  }
  const double count = highest - lowest + 1;
  // Trims both ends alike. Ten steps 0 to 9 with a limit of 4 drop three at each end and leave 3
  // to 6; nine steps drop two, and the limit in the last line cuts 2 to 6 down to 2 to 5.
  const double drop = std::max(0.0, std::floor((count - limit) / 2));
  // The clamp comes before the cast because converting a double outside the int32 range is
  // undefined.
  first = static_cast<std::int32_t>(std::clamp(lowest + drop, -1e6, 1e6));
  last = static_cast<std::int32_t>(std::clamp(std::min(highest - drop, lowest + drop + limit - 1), -1e6, 1e6));
}

}  // namespace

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
  // The corners may come in any order; everything later relies on low before high.
  if (fBBox[0] > fBBox[2]) std::swap(fBBox[0], fBBox[2]);
  if (fBBox[1] > fBBox[3]) std::swap(fBBox[1], fBBox[3]);
  // A zero step would be a division by zero in StepsReaching. Negative steps are accepted, and the
  // code below allows for their sign.
  if (!ReadNumber(dictionary->GetValue("XStep"), lookup, fXStep) ||
      !ReadNumber(dictionary->GetValue("YStep"), lookup, fYStep) || fXStep == 0 || fYStep == 0)
    return false;
  const TPDFArray* matrix = pdf_cast<TPDFArray>(LookupObject(dictionary->GetValue("Matrix"), lookup));
  // The matrix is taken whole or not at all: one bad element leaves fMatrix as it was, and the
  // pattern still loads.
  if (matrix && matrix->Count() == 6) {
    std::array<double, 6> m{};
    bool numeric = true;
    for (std::int32_t i = 0; i < 6 && numeric; ++i) numeric = ReadNumber(matrix->GetItem(i), lookup, m[static_cast<std::size_t>(i)]);
    if (numeric) fMatrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
  }
  return fBBox[2] > fBBox[0] && fBBox[3] > fBBox[1];
}

bool TPDFTilingPattern::StepsInView(const TPDFMatrix& p, const std::array<double, 4>& device,
                                    TStepsInView& steps) const {
  // A matrix that flattens the plane has no inverse, so no area can be found; SparseCopies then
  // gives no copies and ShownPart the whole box.
  const double determinant = p.a * p.d - p.b * p.c;
  if (!(std::abs(determinant) > 1e-12)) return false;
  // The device area in pattern space: the range of its corners through the inverse.
  const TPDFMatrix inverse{p.d / determinant, -p.b / determinant, -p.c / determinant, p.a / determinant,
                           (p.c * p.f - p.d * p.e) / determinant, (p.b * p.e - p.a * p.f) / determinant};
  std::array<double, 4>& a = steps.Area;
  a = {1e300, 1e300, -1e300, -1e300};
  for (const TPDFPoint& corner : {TPDFPoint{device[0], device[1]}, TPDFPoint{device[2], device[1]},
                                  TPDFPoint{device[0], device[3]}, TPDFPoint{device[2], device[3]}}) {
    const TPDFPoint q = TransformPoint(inverse, corner);
    a[0] = std::min(a[0], q.x), a[2] = std::max(a[2], q.x), a[1] = std::min(a[1], q.y), a[3] = std::max(a[3], q.y);
  }
  const auto limit = static_cast<std::int32_t>(kMaxSparseTileCopies);
  StepsReaching(fBBox[0], fBBox[2], fXStep, a[0], a[2], limit, steps.FirstX, steps.LastX);
  StepsReaching(fBBox[1], fBBox[3], fYStep, a[1], a[3], limit, steps.FirstY, steps.LastY);
  return true;
}

std::vector<TPDFMatrix> TPDFTilingPattern::SparseCopies(const TPDFMatrix& placement, const TPDFMatrix& p,
                                                        const std::array<double, 4>& device) const {
  std::vector<TPDFMatrix> copies;
  TStepsInView steps;
  if (!StepsInView(p, device, steps)) return copies;
  // Each axis is limited by itself, so the product of the two could still be far larger; both
  // loops therefore check the total as well.
  for (std::int32_t j = steps.FirstY; j <= steps.LastY && copies.size() < kMaxSparseTileCopies; ++j)
    for (std::int32_t i = steps.FirstX; i <= steps.LastX && copies.size() < kMaxSparseTileCopies; ++i) {
      TPDFMatrix copy = placement;
      // The placement already ends in device space, so the step goes through the linear part of p
      // alone and is added to the translation. With a scale of 2 and an XStep of 500, step 1 moves
      // the copy 1000 pixels.
      copy.e += p.a * i * fXStep + p.c * j * fYStep;
      copy.f += p.b * i * fXStep + p.d * j * fYStep;
      copies.push_back(copy);
    }
  return copies;
}

std::array<double, 4> TPDFTilingPattern::ShownPart(const TPDFMatrix& p, const std::array<double, 4>& device) const {
  TStepsInView steps;
  if (!StepsInView(p, device, steps)) return fBBox;
  const std::array<double, 4>& a = steps.Area;
  // The area moved back by each step that reaches it, within the box.
  std::array<double, 4> part{1e300, 1e300, -1e300, -1e300};
  // The result is one range covering what every copy shows. With a box of 0 to 1000, a step of
  // 1000 and an area of 900 to 1100, step 0 shows 900 to 1000 and step 1 shows 0 to 100, so the
  // part is the full 0 to 1000.
  for (std::int32_t i = steps.FirstX; i <= steps.LastX; ++i) {
    part[0] = std::min(part[0], std::max(fBBox[0], a[0] - i * fXStep));
    part[2] = std::max(part[2], std::min(fBBox[2], a[2] - i * fXStep));
  }
  for (std::int32_t j = steps.FirstY; j <= steps.LastY; ++j) {
    part[1] = std::min(part[1], std::max(fBBox[1], a[1] - j * fYStep));
    part[3] = std::max(part[3], std::min(fBBox[3], a[3] - j * fYStep));
  }
  // An empty part would make Geometry divide by zero, so the full box stands in for it.
  return part[2] > part[0] && part[3] > part[1] ? part : fBBox;
}

TTileGeometry TPDFTilingPattern::Geometry(const TPDFMatrix& p, double viewPixels,
                                          const std::array<double, 4>* part) const {
  TTileGeometry g;
  // The device length of one step along each axis.
  const double stepX = std::hypot(p.a * fXStep, p.b * fXStep), stepY = std::hypot(p.c * fYStep, p.d * fYStep);
  const double determinant = p.a * p.d - p.b * p.c;
  if (!(stepX > 0) || !(stepY > 0) || !std::isfinite(stepX * stepY) || !(std::abs(determinant) > 1e-12)) return g;
  const double cellX = std::max(stepX, kMinTileStep), cellY = std::max(stepY, kMinTileStep);
  // Very small steps are repeated within one picture until it reaches kMinTileSide, or
  // kMaxTileRepeats is met.
  g.RepeatX = static_cast<std::int32_t>(std::clamp(std::ceil(kMinTileSide / cellX), 1.0, double{kMaxTileRepeats}));
  g.RepeatY = static_cast<std::int32_t>(std::clamp(std::ceil(kMinTileSide / cellY), 1.0, double{kMaxTileRepeats}));
  double width = std::round(g.RepeatX * cellX), height = std::round(g.RepeatY * cellY);
  const double boxWidth = std::max(1.0, std::ceil(std::hypot(p.a, p.b) * (fBBox[2] - fBBox[0]))),
               boxHeight = std::max(1.0, std::ceil(std::hypot(p.c, p.d) * (fBBox[3] - fBBox[1])));
  // A picture of one step costs as much as the view when the step covers it: the box alone then costs no
  // more, whatever the resolution.
  const double stepPixels = std::abs(determinant * fXStep * fYStep);
  // The choice rests on the whole box even when a part is given, so ApplyTiling's two calls agree
  // on Sparse. A step of 2000 by 2000 pixels in a view of 1000 by 1000 with a box of 300 by 300
  // goes sparse: 4,000,000 pixels cover the view, and the box needs only 90,000.
  if ((width * height > static_cast<double>(kMaxTileCellPixels) || (viewPixels > 0 && stepPixels >= viewPixels)) &&
      boxWidth * boxHeight < width * height) {
    // The box (or the part of it asked for) alone, at the device's resolution while it fits.
    g.Sparse = true;
    g.RepeatX = g.RepeatY = 1;
    const std::array<double, 4>& b = part ? *part : fBBox;
    const double partWidth = std::max(1.0, std::ceil(std::hypot(p.a, p.b) * (b[2] - b[0]))),
                 partHeight = std::max(1.0, std::ceil(std::hypot(p.c, p.d) * (b[3] - b[1])));
    // The square root spreads the reduction over both sides: four times the allowed pixels halves
    // each.
    const double shrink = std::min(1.0, std::sqrt(static_cast<double>(kMaxTileCellPixels) / (partWidth * partHeight)));
    g.Width = static_cast<std::int32_t>(std::max(1.0, std::floor(partWidth * shrink)));
    g.Height = static_cast<std::int32_t>(std::max(1.0, std::floor(partHeight * shrink)));
    // The scale comes from the rounded size, so the picture still covers the part exactly. For 10
    // to 110 at 200 pixels, sx is 2 and the offset -20, taking 10 to 0 and 110 to 200.
    const double sx = g.Width / (b[2] - b[0]), sy = g.Height / (b[3] - b[1]);
    g.PatternToCell = {sx, 0, 0, sy, -b[0] * sx, -b[1] * sy};
    g.CellToDevice = MultiplyMatrix({1 / sx, 0, 0, 1 / sy, b[0], b[1]}, p);
    return g;
  }
  if (width * height > static_cast<double>(kMaxTileCellPixels)) {
    const double shrink = std::sqrt(static_cast<double>(kMaxTileCellPixels) / (width * height));
    width = std::max(1.0, std::floor(width * shrink));
    height = std::max(1.0, std::floor(height * shrink));
  }
  // Raising a side to at least 1 above can leave a very long, thin picture over the limit; this
  // brings the product back under it.
  width = std::min(width, static_cast<double>(kMaxTileCellPixels));
  height = std::min(height, std::floor(static_cast<double>(kMaxTileCellPixels) / width));
  g.Width = static_cast<std::int32_t>(width);
  g.Height = static_cast<std::int32_t>(height);
  // The picture spans RepeatX steps across and RepeatY up, from the lattice origin.
  const double sx = width / (g.RepeatX * fXStep), sy = height / (g.RepeatY * fYStep);
  g.PatternToCell = {sx, 0, 0, sy, 0, 0};
  g.CellToDevice = MultiplyMatrix({1 / sx, 0, 0, 1 / sy, 0, 0}, p);
  // Upright cells drawn at the device's resolution are placed pixel for pixel, from the device pixel nearest
  // the lattice origin: repeating them unscaled keeps their edges sharp, at the cost of steps rounded to
  // whole pixels (as pdftoppm rounds them).
  if (p.b == 0 && p.c == 0 && stepX >= kMinTileStep && stepY >= kMinTileStep) {
    g.CellToDevice = {p.a > 0 ? 1.0 : -1.0, 0, 0, p.d > 0 ? 1.0 : -1.0, std::round(p.e), std::round(p.f)};
  }
  // A box larger than its step spills into neighbouring cells, so their copies are drawn too. For
  // a box of 0 to 15, step 10 and one repeat, steps -1 and 0 are drawn, step -1 filling 0 to 5.
  StepsReaching(fBBox[0], fBBox[2], fXStep, std::min(0.0, g.RepeatX * fXStep), std::max(0.0, g.RepeatX * fXStep),
                g.RepeatX + kMaxTileOverlaps, g.FirstX, g.LastX);
  StepsReaching(fBBox[1], fBBox[3], fYStep, std::min(0.0, g.RepeatY * fYStep), std::max(0.0, g.RepeatY * fYStep),
                g.RepeatY + kMaxTileOverlaps, g.FirstY, g.LastY);
  return g;
}

// The matrix must match exactly, while a picture of a larger part serves a smaller one. Colour
// matters only when the pattern takes it from outside. Use the result before the next KeepCell,
// which may drop the cell.
const TPDFTilingPattern::TCell* TPDFTilingPattern::FindCell(const TPDFMatrix& p, std::int32_t color,
                                                            const std::array<double, 4>& part) const {
  for (const TCell& cell : fCells) {
    const TPDFMatrix& k = cell.Space;
    const std::array<double, 4>& held = cell.Part;
    if (k.a == p.a && k.b == p.b && k.c == p.c && k.d == p.d && k.e == p.e && k.f == p.f &&
        (fPaintType == 1 || cell.Color == color) && held[0] <= part[0] && held[1] <= part[1] &&
        held[2] >= part[2] && held[3] >= part[3])
      return &cell;
  }
  return nullptr;
}

// Takes ownership of the picture. New cells go to the front and the one at the back is dropped, so
// the oldest goes first, however often it was found.
const TPDFTilingPattern::TCell& TPDFTilingPattern::KeepCell(GpBitmap* picture, const TTileGeometry& geometry,
                                                            const TPDFMatrix& patternToDevice, std::int32_t color,
                                                            const std::array<double, 4>& part) {
  if (fCells.size() >= kKeptTileCells) fCells.pop_back();
  // A picture a back-end still paints with outlives its place here.
  std::shared_ptr<GpBitmap> shared(picture, [](GpBitmap* image) {
    // The last owner may let go after GDI+ is unloaded, when its functions can no longer be
    // called.
    if (GDIPlusState() == kGDIPlusLoaded) GDIPlus().GdipDisposeImage(image);
  });
  fCells.insert(fCells.begin(), TCell{std::move(shared), geometry, patternToDevice, color, part});
  return fCells.front();
}

std::int64_t TPDFTilingPattern::KeptPixels() const {
  std::int64_t pixels = 0;
  // Widened before multiplying, so the product cannot overflow 32 bits.
  for (const TCell& cell : fCells) pixels += std::int64_t{cell.Geometry.Width} * cell.Geometry.Height;
  return pixels;
}

}  // namespace pvx
