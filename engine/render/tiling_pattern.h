// Tiling patterns: a cell of content repeated over the plane at fixed steps. The entries of the pattern
// stream, the size and placement of the picture the cell is drawn into, and that picture as last drawn.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/matrix.h"
#include "engine/core/object_events.h"
#include "engine/core/pdf_object.h"
#include "platform/gdiplus/gdiplus_types.h"

namespace pvx {

// The largest cell picture in pixels: a step far larger than what it shows is drawn coarser, not bigger.
inline constexpr std::int64_t kMaxTileCellPixels = std::int64_t{1} << 22;
// A step is drawn at least this many pixels across (finer than the device when the step is smaller), so
// that what it paints is not lost between pixels: the picture then comes out as its average.
inline constexpr double kMinTileStep = 2;
// A picture narrower than this many pixels holds several steps, so that painting it repeats fewer times.
inline constexpr double kMinTileSide = 8;
// Steps a cell picture holds at most along each side.
inline constexpr std::int32_t kMaxTileRepeats = 16;
// Content larger than its steps overlaps the neighbouring cells: at most this many copies of it beyond the
// steps the picture holds are drawn along each side.
inline constexpr std::int32_t kMaxTileOverlaps = 8;
// A pattern whose steps are too large for a repeated picture paints at most this many copies of its box.
inline constexpr std::size_t kMaxSparseTileCopies = 64;
// Cell pictures a pattern keeps, the latest first.
inline constexpr std::size_t kKeptTileCells = 3;
// The pixels of the cell pictures the patterns of a renderer keep together, at most.
inline constexpr std::int64_t kMaxKeptTilePixels = std::int64_t{1} << 25;

// How a cell picture is drawn and placed: Width x Height pixels holding RepeatX x RepeatY steps.
struct TTileGeometry {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t RepeatX = 1;
  std::int32_t RepeatY = 1;
  // The picture holds the box only, painted once per step that shows instead of repeated: for steps larger
  // than what they paint whose picture would be out of bounds or cover the whole view, which then shows a
  // few copies of the box at most.
  bool Sparse = false;
  // Pattern space to the picture's pixels, and the picture's pixels to the device.
  TPDFMatrix PatternToCell{1, 0, 0, 1, 0, 0};
  TPDFMatrix CellToDevice{1, 0, 0, 1, 0, 0};
  // The lattice steps whose copy of the content reaches into the picture, first to last along each axis.
  std::int32_t FirstX = 0, LastX = 0, FirstY = 0, LastY = 0;
};

class TPDFTilingPattern {
public:
  TPDFTilingPattern() = default;
  TPDFTilingPattern(const TPDFTilingPattern&) = delete;
  TPDFTilingPattern& operator=(const TPDFTilingPattern&) = delete;

  // Reads a pattern stream of PatternType 1; false when it makes no pattern (no usable BBox or a zero step).
  bool Load(TPDFStream* stream, TPDFIndRef* reference, const TPDFObjectLookupEvent& lookup);

  // The picture for a pattern space that maps onto the device as given, over a view of viewPixels device
  // pixels (the page); Width 0 when none can be drawn. A sparse picture holds the part of the box given (left,
  // bottom, right, top in pattern space), else all of it.
  TTileGeometry Geometry(const TPDFMatrix& patternToDevice, double viewPixels,
                         const std::array<double, 4>* part = nullptr) const;
  // Of a sparse picture: the part of the box that shows in any step through the device area given (left,
  // top, right, bottom); the whole box when none of it does.
  std::array<double, 4> ShownPart(const TPDFMatrix& patternToDevice, const std::array<double, 4>& device) const;
  // Of a sparse pattern: the placement given (of what lies in step 0) moved to each step whose box meets the
  // device area given (left, top, right, bottom).
  std::vector<TPDFMatrix> SparseCopies(const TPDFMatrix& placement, const TPDFMatrix& patternToDevice,
                                       const std::array<double, 4>& device) const;

  TPDFStream* Source() const { return fSource; }
  TPDFIndRef* Reference() const { return fReference; }
  // 1 coloured (the cell paints its own colours), 2 uncoloured (the cell is a stencil of one colour).
  std::int32_t PaintType() const { return fPaintType; }
  const std::array<double, 4>& BBox() const { return fBBox; }
  double XStep() const { return fXStep; }
  double YStep() const { return fYStep; }
  const TPDFMatrix& Matrix() const { return fMatrix; }

  // A cell picture kept for a pattern space and a colour (owned by the pattern).
  struct TCell {
    std::shared_ptr<GpBitmap> Picture;
    TTileGeometry Geometry;
    TPDFMatrix Space{1, 0, 0, 1, 0, 0};
    std::int32_t Color = 0;
    // The part of the box the picture holds.
    std::array<double, 4> Part{};
  };
  // The cell drawn for that pattern space and colour holding that part of the box, nullptr when none is kept.
  const TCell* FindCell(const TPDFMatrix& patternToDevice, std::int32_t color, const std::array<double, 4>& part) const;
  // Takes a newly drawn picture, letting the oldest of the kept ones go.
  const TCell& KeepCell(GpBitmap* picture, const TTileGeometry& geometry, const TPDFMatrix& patternToDevice,
                        std::int32_t color, const std::array<double, 4>& part);
  // The pixels of the pictures kept, and letting them all go.
  std::int64_t KeptPixels() const;
  void DropCells() { fCells.clear(); }
  // Set while the cell is being drawn: content that paints with its own pattern finds it unavailable.
  bool Drawing = false;

private:
  // The steps whose copy of the box meets the device area, first to last along each axis, and that area in
  // pattern space (left, bottom, right, top); false when the pattern space cannot be inverted.
  struct TStepsInView {
    std::int32_t FirstX = 0, LastX = 0, FirstY = 0, LastY = 0;
    std::array<double, 4> Area{};
  };
  bool StepsInView(const TPDFMatrix& patternToDevice, const std::array<double, 4>& device, TStepsInView& steps) const;

  TPDFStream* fSource = nullptr;
  TPDFIndRef* fReference = nullptr;
  std::int32_t fPaintType = 1;
  std::array<double, 4> fBBox{};
  double fXStep = 0;
  double fYStep = 0;
  TPDFMatrix fMatrix{1, 0, 0, 1, 0, 0};
  std::vector<TCell> fCells;
};

}  // namespace pvx
