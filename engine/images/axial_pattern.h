// Shadings read from a shading pattern or a shading dictionary, as the drawing back-end paints them: axial
// and radial shadings as the axis or circles and a ramp of RGB colours sampled evenly along them,
// function-based shadings as the function sampled where the back-end asks, triangle and patch meshes as
// their triangles and patches.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/matrix.h"
#include "engine/core/object_events.h"
#include "engine/core/pdf_object.h"
#include "engine/core/tobject.h"
#include "engine/images/color_manager.h"
#include "engine/images/gradient_stops.h"
#include "engine/images/shading_mesh.h"

namespace pvx {

enum class TPVXPatternKind : std::uint8_t { Empty = 0, Axial = 1, Radial = 2, FunctionBased = 3, Mesh = 4 };

class TPVXPattern : public TObject {
public:
  explicit TPVXPattern(TPDFColorManager& manager);
  ~TPVXPattern() override;
  TPVXPattern(const TPVXPattern&) = delete;
  TPVXPattern& operator=(const TPVXPattern&) = delete;

  // Loads a pattern dictionary of PatternType 2 or a shading dictionary (its data stream for a mesh); a
  // shading of any type 1 to 7 that can be painted makes the pattern paintable, anything else leaves it empty.
  void LoadFromObject(TPDFObject* object);

  // Coords x0, y0, x1, y1 of the axis, or x0, y0, r0, x1, y1, r1 of the circles; 0 outside them.
  double GetCoord(std::int32_t index) const;
  std::int32_t GetSampleCount() const { return static_cast<std::int32_t>(fSamples.size()); }
  // R, G or B (component 0..2, each 0..1) of a ramp sample; 0 outside the table.
  double GetSample(std::int32_t index, std::int32_t component) const;
  // The ramp as opaque stops, thinned as a brush needs them; made on first use and kept, since a pattern is
  // often painted many times.
  const TGradientRamp& ThinnedRamp() const;

  TPDFObject* LookupObject(TPDFObject* object) const { return pvx::LookupObject(object, OnLookup); }

  // The object last loaded; the renderer finds patterns it already made by it.
  TPDFObject* Source() const { return fSource; }
  TPVXPatternKind Kind() const { return fKind; }
  // The pattern's Matrix and the shading's Extend, for a back-end that applies them.
  const TPDFMatrix& Matrix() const { return fMatrix; }
  const std::array<bool, 2>& Extend() const { return fExtend; }
  // The colour painted outside the shading by a pattern fill, and the box that bounds the shading (in the
  // shading's space), when the shading gives them.
  const std::optional<TPDFRGBValue>& Background() const { return fBackground; }
  const std::optional<std::array<double, 4>>& BBox() const { return fBBox; }

  // Function-based: the Domain (xmin, xmax, ymin, ymax) and the Matrix that maps it into the shading's space.
  const std::array<double, 4>& FunctionDomain() const { return fFunctionDomain; }
  const TPDFMatrix& FunctionMatrix() const { return fFunctionMatrix; }
  // The colour at a point of the Domain.
  TPDFRGBValue SampleFunction(double x, double y);
  // Meshes: the triangles and patches, in painting order.
  const std::vector<TShadingPatch>& Patches() const { return fPatches; }

  TPDFObjectLookupEvent OnLookup;
  // Once it turns true (when given), a mesh being read is left unfinished: the page is being abandoned.
  const std::atomic<bool>* Cancelled = nullptr;

private:
  void LoadShading(const TPDFDictionary* shading, const TPDFStream* stream);
  // The other shading types; each leaves the kind empty when the shading cannot be painted.
  void LoadRadial(const TPDFDictionary* shading);
  void LoadFunctionBased(const TPDFDictionary* shading);
  void LoadMesh(const TPDFDictionary* shading, const TPDFStream* stream, std::int32_t type);
  // Coords of exactly count numbers. False when the load must end: Coords of that length holding something
  // else, or (when required) Coords missing or of another length, which otherwise leave the coordinates.
  bool ReadCoords(const TPDFDictionary* shading, std::int32_t count, bool required);
  // Domain of the function's input (t0, t1) and Extend, as axial and radial shadings share them.
  std::array<double, 2> ReadDomainAndExtend(const TPDFDictionary* shading);
  // The ramp: count samples of the colours' function evenly over the domain.
  void SampleRamp(TShadingColors& colors, const std::array<double, 2>& domain);

  TPDFObject* fSource = nullptr;
  TPVXPatternKind fKind = TPVXPatternKind::Empty;
  TPDFColorManager* fManager;
  std::array<double, 6> fCoords{};
  std::int32_t fCoordCount = 4;
  TPDFMatrix fMatrix{1, 0, 0, 1, 0, 0};
  std::array<bool, 2> fExtend{};
  std::vector<TPDFRGBValue> fSamples;
  mutable std::optional<TGradientRamp> fThinnedRamp;
  std::optional<TPDFRGBValue> fBackground;
  std::optional<std::array<double, 4>> fBBox;
  std::array<double, 4> fFunctionDomain{0, 1, 0, 1};
  TPDFMatrix fFunctionMatrix{1, 0, 0, 1, 0, 0};
  // Kept for a function-based shading, which is sampled while painting.
  std::unique_ptr<TShadingColors> fColors;
  TPDFDoubleArray fPoint;
  std::vector<TShadingPatch> fPatches;
};

}  // namespace pvx
