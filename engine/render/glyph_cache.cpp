#include "engine/render/glyph_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

#include "engine/fonts/font_rasterizer.h"
#include "engine/images/picasso.h"

namespace pvx {

namespace {

std::size_t Mix(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

// Bookkeeping of a kept mask besides its bytes.
constexpr std::size_t kEntryOverhead = 96;

std::size_t KeptBytes(const std::string& glyph, const TPDFCoverageMask& mask) {
  return mask.Coverage.capacity() + glyph.capacity() + kEntryOverhead;
}

// Adds a mask row onto a row of the laid mask; touching glyphs share their edge pixels.
void AddRow(std::uint8_t* __restrict target, const std::uint8_t* __restrict source, std::int32_t width) {
  for (std::int32_t x = 0; x < width; ++x) {
    const unsigned sum = unsigned{target[x]} + source[x];
    target[x] = static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
  }
}

}  // namespace

std::size_t TPDFGlyphCache::THash::operator()(const TKey& key) const {
  std::size_t seed = std::hash<const void*>()(key.Font);
  seed = Mix(seed, std::hash<std::string>()(key.Glyph));
  for (const double value : {key.A, key.B, key.C, key.D}) seed = Mix(seed, std::bit_cast<std::uint64_t>(value));
  return Mix(seed, static_cast<std::size_t>(key.StepX * key.Steps + key.StepY));
}

void TPDFGlyphCache::Begin(TPDFPicasso& canvas) {
  fCanvas = &canvas;
  // A string cut short by a failure leaves nothing behind.
  fPlaced.clear();
  fPassing.clear();
  ++fStrings;
  // No mask of an earlier string is in use now: the cache may shrink.
  if (fBytes > kMaxGlyphCacheBytes) Trim();
}

void TPDFGlyphCache::AddGlyph(TPDFFontRasterizer& rasterizer, const TPDFMatrix& matrix, double x, double y,
                              std::string_view key) {
  if (!fCanvas) return;
  // A rasterizer counts (x, y) in its program's units, which it scales by its glyph scale along with the
  // outline before the matrix places them.
  const double scale = rasterizer.GetGlyphScale();
  const TPDFPoint origin = TransformPoint(matrix, {x * scale, y * scale});
  // The em in device pixels (the matrix takes thousandths of an em).
  const double em = std::sqrt(std::fabs(matrix.a * matrix.d - matrix.b * matrix.c)) * 1000;
  const std::int32_t steps = em < kLargeGlyphPixels ? kGlyphSubpixelSteps : kLargeGlyphSubpixelSteps;
  const double stepsX = std::floor(origin.x * steps);
  const double stepsY = std::floor(origin.y * steps);
  // Far beyond any page: nothing to see.
  constexpr double kFar = 1 << 28;
  if (!(std::fabs(stepsX) < kFar && std::fabs(stepsY) < kFar)) return;
  const auto wholeX = static_cast<std::int32_t>(std::floor(stepsX / steps));
  const auto wholeY = static_cast<std::int32_t>(std::floor(stepsY / steps));
  TKey mask{&rasterizer,
            std::string(key),
            matrix.a,
            matrix.b,
            matrix.c,
            matrix.d,
            steps,
            static_cast<std::int32_t>(stepsX) - wholeX * steps,
            static_cast<std::int32_t>(stepsY) - wholeY * steps};
  if (const TPDFCoverageMask* found = FindMask(std::move(mask), rasterizer, wholeX, wholeY))
    Place(*found, wholeX, wholeY);
}

const TPDFCoverageMask* TPDFGlyphCache::FindMask(TKey key, TPDFFontRasterizer& rasterizer, std::int32_t x,
                                                  std::int32_t y) {
  if (const auto found = fMasks.find(key); found != fMasks.end()) {
    found->second.LastString = fStrings;
    return &found->second.Mask;
  }
  // The outline drawn with its origin at the step's fraction of the pixel at the device origin.
  const TPDFMatrix placement{key.A,
                             key.B,
                             key.C,
                             key.D,
                             static_cast<double>(key.StepX) / key.Steps,
                             static_cast<double>(key.StepY) / key.Steps};
  fCanvas->BeginPath();
  rasterizer.DrawGlyph(*fCanvas, placement, 0, 0, key.Glyph);
  std::optional<TPDFCoverageMask> shown = fCanvas->TakePathCoverage(x, y);
  if (!shown) return nullptr;
  TPDFCoverageMask& mask = *shown;
  if (mask.Coverage.size() > kMaxCachedGlyphBytes) return &fPassing.emplace_back(std::move(mask));
  fBytes += KeptBytes(key.Glyph, mask);
  return &fMasks.emplace(std::move(key), TEntry{std::move(mask), fStrings}).first->second.Mask;
}

void TPDFGlyphCache::Trim() {
  // The half shown last stays: the glyphs of the pages being shown come back soonest.
  std::vector<std::uint64_t> last;
  last.reserve(fMasks.size());
  for (const auto& [key, entry] : fMasks) last.push_back(entry.LastString);
  const auto middle = last.begin() + static_cast<std::ptrdiff_t>(last.size() / 2);
  std::nth_element(last.begin(), middle, last.end());
  const std::uint64_t kept = *middle;
  std::erase_if(fMasks, [&](const auto& item) {
    if (item.second.LastString >= kept) return false;
    fBytes -= KeptBytes(item.first.Glyph, item.second.Mask);
    return true;
  });
  // Masks all shown by the last few strings: nothing to choose between.
  if (fBytes > kMaxGlyphCacheBytes / 2 + kMaxGlyphCacheBytes / 4) {
    fMasks.clear();
    fBytes = 0;
  }
}

void TPDFGlyphCache::Place(const TPDFCoverageMask& mask, std::int32_t x, std::int32_t y) {
  if (mask.Empty()) return;
  const std::int32_t left = mask.Left + x, top = mask.Top + y;
  const std::int32_t right = left + mask.Width, bottom = top + mask.Height;
  if (!fPlaced.empty()) {
    const std::int64_t width = std::max(fRight, right) - std::min(fLeft, left);
    const std::int64_t height = std::max(fBottom, bottom) - std::min(fTop, top);
    if (static_cast<std::size_t>(width * height) > kMaxLaidStringBytes) PaintPlaced();
  }
  if (fPlaced.empty()) {
    fLeft = left, fTop = top, fRight = right, fBottom = bottom;
  } else {
    fLeft = std::min(fLeft, left), fTop = std::min(fTop, top);
    fRight = std::max(fRight, right), fBottom = std::max(fBottom, bottom);
  }
  fPlaced.push_back({&mask, x, y});
}

void TPDFGlyphCache::PaintPlaced() {
  if (fPlaced.empty()) return;
  if (fPlaced.size() == 1) {
    // One glyph is painted from its own mask.
    fCanvas->FillCoverage(*fPlaced.front().Mask, fPlaced.front().X, fPlaced.front().Y);
    fPlaced.clear();
    return;
  }
  fLaid.Reset(fLeft, fTop, fRight - fLeft, fBottom - fTop);
  for (const TPlaced& placed : fPlaced) {
    const TPDFCoverageMask& mask = *placed.Mask;
    std::uint8_t* target = fLaid.Coverage.data() +
                           static_cast<std::size_t>(mask.Top + placed.Y - fTop) * static_cast<std::size_t>(fLaid.Stride) +
                           static_cast<std::size_t>(mask.Left + placed.X - fLeft);
    const std::uint8_t* source = mask.Coverage.data();
    for (std::int32_t row = 0; row < mask.Height; ++row, target += fLaid.Stride, source += mask.Stride)
      AddRow(target, source, mask.Width);
  }
  fCanvas->FillCoverage(fLaid);
  fPlaced.clear();
}

void TPDFGlyphCache::End() {
  if (fCanvas) PaintPlaced();
  fPassing.clear();
  fCanvas = nullptr;
}

}  // namespace pvx
