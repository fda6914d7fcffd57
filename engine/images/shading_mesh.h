// The packed vertex data of free-form and lattice-form triangle meshes and of Coons and tensor-product patch
// meshes, read into triangles and patches with RGB corner colours in the shading's own space.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/matrix.h"
#include "engine/images/shading_color_space.h"

namespace pvx {

// A file names any number of vertices; past these, the rest of a mesh is not read.
constexpr std::size_t kMaxMeshTriangles = 200000;
constexpr std::size_t kMaxMeshPatches = 50000;

// A triangle (PointCount 3, three colours) or a patch: the 12 boundary points going round from the first
// corner (corners at 0, 3, 6 and 9, the Bezier controls between), then for a tensor patch the four inner
// points next to corners 0, 3, 6 and 9 (PointCount 16); the colours belong to the corners in that order.
struct TShadingPatch {
  std::array<TPDFPoint, 16> Points{};
  std::array<TPDFRGBValue, 4> Colors{};
  std::uint8_t PointCount = 0;
};

// Reads the data of a shading of type 4 to 7; colours (or function values) are converted through colors.
// Truncated data ends the mesh at the last whole element; false when a required entry is missing or wrong.
// Once *cancelled (when given) turns true the read ends where it stands.
bool ReadShadingMesh(const TPDFDictionary* shading, std::int32_t type, const std::string& data, TShadingColors& colors,
                     const TPDFObjectLookupEvent& lookup, std::vector<TShadingPatch>& patches,
                     const std::atomic<bool>* cancelled = nullptr);

}  // namespace pvx
