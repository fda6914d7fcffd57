#include "engine/images/axial_pattern.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "engine/images/object_reading.h"
#include "engine/images/pdf_function.h"

namespace pvx {

TPVXPattern::TPVXPattern(TPDFColorManager& manager) : fManager(&manager) {}

TPVXPattern::~TPVXPattern() = default;

void TPVXPattern::LoadFromObject(TPDFObject* object) {
  fSource = object;
  fKind = TPVXPatternKind::Empty;
  fSamples.clear();
  fThinnedRamp.reset();
  fMatrix = {1, 0, 0, 1, 0, 0};
  fExtend = {false, false};
  fBackground.reset();
  fBBox.reset();
  fColors.reset();
  fPatches.clear();
  TPDFObject* resolved = LookupObject(object);
  const TPDFStream* stream = pdf_cast<TPDFStream>(resolved);
  const TPDFDictionary* dictionary = stream ? stream->Dictionary() : pdf_cast<TPDFDictionary>(resolved);
  if (!dictionary) return;

  std::vector<double> numbers;
  // A shading's own Matrix (of a function-based one) is the shading's business, not the pattern's.
  if (!dictionary->GetValue("ShadingType") && ReadNumbers(dictionary->GetValue("Matrix"), OnLookup, numbers) &&
      numbers.size() == 6)
    fMatrix = {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
  if (NumberValue(dictionary->GetValue("PatternType"), OnLookup) == 2) {
    TPDFObject* shading = LookupEntry(dictionary, "Shading", OnLookup);
    const TPDFStream* shadingStream = pdf_cast<TPDFStream>(shading);
    if (const TPDFDictionary* shadingDictionary =
            shadingStream ? shadingStream->Dictionary() : pdf_cast<TPDFDictionary>(shading))
      LoadShading(shadingDictionary, shadingStream);
  }
  if (NumberValue(dictionary->GetValue("ShadingType"), OnLookup)) LoadShading(dictionary, stream);
}

void TPVXPattern::LoadShading(const TPDFDictionary* shading, const TPDFStream* stream) {
  const std::optional<double> type = NumberValue(shading->GetValue("ShadingType"), OnLookup);
  if (!type) return;
  switch (static_cast<std::int32_t>(*type)) {
    case 1: LoadFunctionBased(shading); break;
    case 2: {
      TShadingColors colors(*fManager, OnLookup);
      if (!colors.Load(shading, 1, true)) return;
      // Coords missing or of another length leave the axis as it was.
      if (!ReadCoords(shading, 4, false)) return;
      const std::array<double, 2> domain = ReadDomainAndExtend(shading);
      fKind = TPVXPatternKind::Axial;
      SampleRamp(colors, domain);
      break;
    }
    case 3: LoadRadial(shading); break;
    case 4:
    case 5:
    case 6:
    case 7: LoadMesh(shading, stream, static_cast<std::int32_t>(*type)); break;
    default: return;
  }
  if (fKind == TPVXPatternKind::Empty) return;
  std::vector<double> box;
  if (ReadNumbers(shading->GetValue("BBox"), OnLookup, box) && box.size() == 4)
    fBBox = std::array<double, 4>{std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]),
                                  std::max(box[1], box[3])};
  std::vector<double> background;
  TShadingColorSpace space(*fManager, OnLookup);
  if (ReadNumbers(shading->GetValue("Background"), OnLookup, background) &&
      space.Load(LookupEntry(shading, "ColorSpace", OnLookup)) &&
      static_cast<std::int32_t>(background.size()) == space.Components())
    fBackground = space.Convert(background);
}

void TPVXPattern::SampleRamp(TShadingColors& colors, const std::array<double, 2>& domain) {
  // The ramp runs over the shading's Domain, evenly sampled as finely as the function asks.
  const std::int32_t count = std::clamp(colors.SampleCount(), 2, kMaxSampleCount);
  fSamples.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i)
    fSamples.push_back(colors.Color({domain[0] + (domain[1] - domain[0]) * i / (count - 1)}));
}

double TPVXPattern::GetCoord(std::int32_t index) const {
  return index >= 0 && index < fCoordCount ? fCoords[static_cast<std::size_t>(index)] : 0.0;
}

const TGradientRamp& TPVXPattern::ThinnedRamp() const {
  if (fThinnedRamp) return *fThinnedRamp;
  TGradientRamp& ramp = fThinnedRamp.emplace();
  const std::size_t count = fSamples.size();
  for (std::size_t i = 0; i < count; ++i) {
    ramp.Colors.push_back(ShadingARGB(fSamples[i], 1));
    // One sample is a single colour over the whole axis.
    ramp.Positions.push_back(count == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(count - 1));
  }
  if (count == 1) {
    ramp.Colors.push_back(ramp.Colors.front());
    ramp.Positions.push_back(1.0);
  }
  ThinGradientStops(ramp.Colors, ramp.Positions, kMaxGradientStops);
  return ramp;
}

double TPVXPattern::GetSample(std::int32_t index, std::int32_t component) const {
  if (index < 0 || index >= GetSampleCount()) return 0;
  const TPDFRGBValue& sample = fSamples[static_cast<std::size_t>(index)];
  return component == 0 ? sample.R : component == 1 ? sample.G : component == 2 ? sample.B : 0.0;
}

}  // namespace pvx
