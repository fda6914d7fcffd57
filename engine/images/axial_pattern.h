// Axial shadings read from a shading pattern or a shading dictionary: the axis and a ramp of RGB colours
// sampled evenly along it, which the drawing back-end turns into a gradient brush.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/matrix.h"
#include "engine/core/object_events.h"
#include "engine/core/pdf_object.h"
#include "engine/core/tobject.h"
#include "engine/images/color_manager.h"

namespace pvx {

enum class TPVXPatternKind : std::uint8_t { Empty = 0, Axial = 1 };

class TPVXPattern : public TObject {
public:
  explicit TPVXPattern(TPDFColorManager& manager) : fManager(&manager) {}

  // Loads a pattern dictionary of PatternType 2 or a shading dictionary; only a usable axial shading
  // (ShadingType 2) makes the pattern paintable, anything else leaves it empty.
  void LoadFromObject(TPDFObject* object);

  // Coords x0, y0, x1, y1 of the axis; 0 outside 0..3.
  double GetCoord(std::int32_t index) const;
  std::int32_t GetSampleCount() const { return static_cast<std::int32_t>(fSamples.size()); }
  // R, G or B (component 0..2, each 0..1) of a ramp sample; 0 outside the table.
  double GetSample(std::int32_t index, std::int32_t component) const;

  TPDFObject* LookupObject(TPDFObject* object) const { return pvx::LookupObject(object, OnLookup); }

  // The object last loaded; the renderer finds patterns it already made by it.
  TPDFObject* Source() const { return fSource; }
  TPVXPatternKind Kind() const { return fKind; }
  // The pattern's Matrix and the shading's Extend, for a back-end that applies them.
  const TPDFMatrix& Matrix() const { return fMatrix; }
  const std::array<bool, 2>& Extend() const { return fExtend; }

  TPDFObjectLookupEvent OnLookup;

private:
  void LoadShading(const TPDFDictionary* shading);

  TPDFObject* fSource = nullptr;
  TPVXPatternKind fKind = TPVXPatternKind::Empty;
  TPDFColorManager* fManager;
  std::array<double, 4> fCoords{};
  TPDFMatrix fMatrix{1, 0, 0, 1, 0, 0};
  std::array<bool, 2> fExtend{};
  std::vector<TPDFRGBValue> fSamples;
};

}  // namespace pvx
