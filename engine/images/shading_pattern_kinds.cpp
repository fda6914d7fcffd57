// Reading the shading types beyond the axial one into a TPVXPattern: radial, function-based and the meshes.
#include <algorithm>
#include <optional>

#include "engine/images/axial_pattern.h"
#include "engine/images/object_reading.h"

namespace pvx {

namespace {

// The decoded data of a mesh may not exceed this (a few million vertices, far more than are ever drawn).
constexpr std::int64_t kMaxMeshData = std::int64_t{64} << 20;

}  // namespace

bool TPVXPattern::ReadCoords(const TPDFDictionary* shading, std::int32_t count, bool required) {
  fCoordCount = count;
  const TPDFArray* coords = pdf_cast<TPDFArray>(LookupEntry(shading, "Coords", OnLookup));
  if (!coords || coords->Count() != count) return !required;
  std::array<double, 6> values{};
  for (std::int32_t i = 0; i < count; ++i) {
    const std::optional<double> value = NumberValue(coords->GetItem(i), OnLookup);
    if (!value) return false;
    values[static_cast<std::size_t>(i)] = *value;
  }
  fCoords = values;
  return true;
}

std::array<double, 2> TPVXPattern::ReadDomainAndExtend(const TPDFDictionary* shading) {
  std::vector<double> domain;
  if (!ReadNumbers(shading->GetValue("Domain"), OnLookup, domain) || domain.size() != 2) domain = {0, 1};
  if (const TPDFArray* extend = pdf_cast<TPDFArray>(LookupEntry(shading, "Extend", OnLookup));
      extend && extend->Count() == 2) {
    if (const TPDFBoolean* start = pdf_cast<TPDFBoolean>(LookupItem(extend, 0, OnLookup))) {
      fExtend[0] = start->GetValue();
      if (const TPDFBoolean* end = pdf_cast<TPDFBoolean>(LookupItem(extend, 1, OnLookup))) fExtend[1] = end->GetValue();
    }
  }
  return {domain[0], domain[1]};
}

void TPVXPattern::LoadRadial(const TPDFDictionary* shading) {
  TShadingColors colors(*fManager, OnLookup);
  if (!colors.Load(shading, 1, true) || !ReadCoords(shading, 6, true)) return;
  // Negative radii draw nothing.
  if (!(fCoords[2] >= 0) || !(fCoords[5] >= 0)) return;
  const std::array<double, 2> domain = ReadDomainAndExtend(shading);
  fKind = TPVXPatternKind::Radial;
  SampleRamp(colors, domain);
}

void TPVXPattern::LoadFunctionBased(const TPDFDictionary* shading) {
  auto colors = std::make_unique<TShadingColors>(*fManager, OnLookup);
  if (!colors->Load(shading, 2, true)) return;
  std::vector<double> numbers;
  if (ReadNumbers(shading->GetValue("Domain"), OnLookup, numbers) && numbers.size() == 4)
    fFunctionDomain = {numbers[0], numbers[1], numbers[2], numbers[3]};
  else
    fFunctionDomain = {0, 1, 0, 1};
  if (ReadNumbers(shading->GetValue("Matrix"), OnLookup, numbers) && numbers.size() == 6)
    fFunctionMatrix = {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
  else
    fFunctionMatrix = {1, 0, 0, 1, 0, 0};
  fColors = std::move(colors);
  fKind = TPVXPatternKind::FunctionBased;
}

TPDFRGBValue TPVXPattern::SampleFunction(double x, double y) {
  if (!fColors) return {0, 0, 0};
  fPoint.assign({x, y});
  return fColors->Color(fPoint);
}

void TPVXPattern::LoadMesh(const TPDFDictionary* shading, const TPDFStream* stream, std::int32_t type) {
  if (!stream) return;
  TShadingColors colors(*fManager, OnLookup);
  if (!colors.Load(shading, 1, false)) return;
  const std::string data = stream->GetDecodedData(kMaxMeshData);
  if (ReadShadingMesh(shading, type, data, colors, OnLookup, fPatches, Cancelled)) fKind = TPVXPatternKind::Mesh;
}

}  // namespace pvx
