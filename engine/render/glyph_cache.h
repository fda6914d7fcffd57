// Glyphs painted from coverage masks: each glyph's outline is filled into a mask once per font, glyph, size
// and quarter-pixel position, and every later showing paints that mask. The masks of one shown string are
// laid into one mask and painted at once, so the back-end's cost is paid per string rather than per glyph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/matrix.h"
#include "engine/core/tobject.h"
#include "engine/images/coverage_mask.h"

namespace pvx {

class TPDFFontRasterizer;
class TPDFPicasso;

// Positions a glyph mask is made for, per device pixel along each axis. A glyph is drawn at the step at or
// before its position, less than a step left of and above it, which anti-aliasing hides.
inline constexpr std::int32_t kGlyphSubpixelSteps = 4;
// Glyphs whose em is this many device pixels or more are placed by the half pixel: a quarter pixel would not
// show, and each step is one more mask of a large glyph.
inline constexpr double kLargeGlyphPixels = 64;
inline constexpr std::int32_t kLargeGlyphSubpixelSteps = 2;
// Bytes of masks kept; past it the half shown least lately goes. The masks of a 38-page manual at 150 dpi
// take about twice as much, so a few are made again, for a cache that does not raise the peak memory of a
// render.
inline constexpr std::size_t kMaxGlyphCacheBytes = 512u << 10;
// A glyph whose mask is larger is filled for each showing, not kept (headline sizes, shown few times).
inline constexpr std::size_t kMaxCachedGlyphBytes = 64u << 10;
// The largest mask a string is laid into; a longer (or scattered) string is painted in parts.
inline constexpr std::size_t kMaxLaidStringBytes = 64u << 10;

class TPDFGlyphCache : public TObject {
public:
  // Starts a string painted on canvas, which must paint coverage masks and keep its fill state until End.
  void Begin(TPDFPicasso& canvas);
  // Adds the glyph the rasterizer knows by key, its glyph-space point (x, y) placed by matrix.
  void AddGlyph(TPDFFontRasterizer& rasterizer, const TPDFMatrix& matrix, double x, double y, std::string_view key);
  // Paints the glyphs added since Begin in the canvas's fill colour.
  void End();

  // Bytes of masks kept now.
  std::size_t CachedBytes() const { return fBytes; }

private:
  struct TKey {
    const TPDFFontRasterizer* Font = nullptr;
    std::string Glyph;
    // The glyph matrix without its translation: the size, slant and turn.
    double A = 0, B = 0, C = 0, D = 0;
    // The position: StepX / Steps and StepY / Steps of a pixel.
    std::int32_t Steps = 1, StepX = 0, StepY = 0;
    bool operator==(const TKey&) const = default;
  };
  struct THash {
    std::size_t operator()(const TKey& key) const;
  };
  struct TPlaced {
    const TPDFCoverageMask* Mask;
    std::int32_t X, Y;
  };

  // The mask of the glyph at its quarter-pixel step, filled the first time; nullptr when the glyph, placed at
  // device pixel (x, y), is not in the mask yet and lies outside the canvas's clip (the other bands of a page
  // drawn in bands run the same content): such a glyph is neither filled nor kept.
  const TPDFCoverageMask* FindMask(TKey key, TPDFFontRasterizer& rasterizer, std::int32_t x, std::int32_t y);
  void Place(const TPDFCoverageMask& mask, std::int32_t x, std::int32_t y);
  // Lays the placed masks into one and paints it.
  void PaintPlaced();
  // Drops the masks shown least lately, about half of them.
  void Trim();

  TPDFPicasso* fCanvas = nullptr;
  struct TEntry {
    TPDFCoverageMask Mask;
    // The count of strings begun when the mask was last shown.
    std::uint64_t LastString = 0;
  };

  std::unordered_map<TKey, TEntry, THash> fMasks;
  std::size_t fBytes = 0;
  std::uint64_t fStrings = 0;
  // Masks too large to keep, alive until the string is painted.
  std::deque<TPDFCoverageMask> fPassing;
  std::vector<TPlaced> fPlaced;
  std::int32_t fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
  TPDFCoverageMask fLaid;
};

}  // namespace pvx
