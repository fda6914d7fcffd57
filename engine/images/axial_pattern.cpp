#include "engine/images/axial_pattern.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "engine/images/object_reading.h"
#include "engine/images/pdf_function.h"
#include "engine/images/tint_color_spaces.h"

namespace pvx {

namespace {

// The colour space of a shading as far as the ramp needs it: how many components its function must give
// and how they become RGB.
class TShadingColorSpace {
public:
  TShadingColorSpace(TPDFColorManager& manager, const TPDFObjectLookupEvent& lookup)
      : fManager(manager), fLookup(lookup) {}

  // False for the spaces a ramp cannot be made in.
  bool Load(TPDFObject* space) {
    if (const TPDFName* name = pdf_cast<TPDFName>(space)) return LoadDeviceSpace(name->GetValue());
    TPDFArray* array = pdf_cast<TPDFArray>(space);
    if (!array) return false;
    const std::string family = NameValue(array->GetItem(0), fLookup);
    if (family == "DeviceN" && array->Count() >= 2) {
      fDeviceN = std::make_unique<TPDFDeviceNColorSpace>(fManager);
      fDeviceN->OnLookup = fLookup;
      fDeviceN->LoadFromArray(array, std::string());
      fComponents = fDeviceN->ColorantCount();
      return true;
    }
    if (family == "Separation") {
      fSeparation = std::make_unique<TPDFSeparationColorSpace>(fManager);
      fSeparation->OnLookup = fLookup;
      fSeparation->LoadFromArray(array, std::string());
      fComponents = 1;
      return true;
    }
    if (family == "ICCBased") {
      TPDFStream* profile = pdf_cast<TPDFStream>(LookupItem(array, 1, fLookup));
      return profile && LoadDeviceSpace(ICCBasedAlternateName(profile, fLookup));
    }
    return false;
  }

  std::int32_t Components() const { return fComponents; }

  TPDFRGBValue Convert(const TPDFDoubleArray& outputs) {
    if (fSeparation) {
      fSeparation->SetTint(outputs[0]);
      return FromColorValue(fSeparation->CurrentColor());
    }
    if (fDeviceN) {
      fDeviceN->SetTints(outputs);
      return FromColorValue(fDeviceN->CurrentColor());
    }
    if (fComponents == 4) {
      const TPDFRGBValue rgb = fManager.CMYKToRGB({outputs[0], outputs[1], outputs[2], outputs[3]});
      return {ClampUnit(rgb.R), ClampUnit(rgb.G), ClampUnit(rgb.B)};
    }
    return {ClampUnit(outputs[0]), ClampUnit(outputs[1]), ClampUnit(outputs[2])};
  }

private:
  bool LoadDeviceSpace(const std::string& name) {
    fComponents = name == "DeviceRGB" ? 3 : name == "DeviceCMYK" ? 4 : 0;
    return fComponents != 0;
  }

  static TPDFRGBValue FromColorValue(std::int32_t color) {
    return {(color & 255) / 255.0, ((color >> 8) & 255) / 255.0, ((color >> 16) & 255) / 255.0};
  }

  TPDFColorManager& fManager;
  const TPDFObjectLookupEvent& fLookup;
  std::int32_t fComponents = 0;
  std::unique_ptr<TPDFSeparationColorSpace> fSeparation;
  std::unique_ptr<TPDFDeviceNColorSpace> fDeviceN;
};

}  // namespace

void TPVXPattern::LoadFromObject(TPDFObject* object) {
  fSource = object;
  fKind = TPVXPatternKind::Empty;
  fSamples.clear();
  fMatrix = {1, 0, 0, 1, 0, 0};
  fExtend = {false, false};
  TPDFObject* resolved = LookupObject(object);
  const TPDFStream* stream = pdf_cast<TPDFStream>(resolved);
  const TPDFDictionary* dictionary = stream ? stream->Dictionary() : pdf_cast<TPDFDictionary>(resolved);
  if (!dictionary) return;

  std::vector<double> numbers;
  if (ReadNumbers(dictionary->GetValue("Matrix"), OnLookup, numbers) && numbers.size() == 6)
    fMatrix = {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
  if (NumberValue(dictionary->GetValue("PatternType"), OnLookup) == 2) {
    if (const TPDFDictionary* shading = pdf_cast<TPDFDictionary>(LookupEntry(dictionary, "Shading", OnLookup)))
      LoadShading(shading);
  }
  if (NumberValue(dictionary->GetValue("ShadingType"), OnLookup)) LoadShading(dictionary);
}

void TPVXPattern::LoadShading(const TPDFDictionary* shading) {
  if (NumberValue(shading->GetValue("ShadingType"), OnLookup) != 2) return;
  TShadingColorSpace space(*fManager, OnLookup);
  if (!space.Load(LookupEntry(shading, "ColorSpace", OnLookup))) return;

  if (const TPDFArray* coords = pdf_cast<TPDFArray>(LookupEntry(shading, "Coords", OnLookup));
      coords && coords->Count() == 4) {
    std::int32_t numbers = 0;
    for (std::int32_t i = 0; i < 4; ++i) {
      if (const std::optional<double> value = NumberValue(coords->GetItem(i), OnLookup)) {
        fCoords[static_cast<std::size_t>(i)] = *value;
        ++numbers;
      }
    }
    if (numbers != 4) return;
  }
  std::vector<double> domain;
  if (!ReadNumbers(shading->GetValue("Domain"), OnLookup, domain) || domain.size() != 2) domain = {0, 1};
  if (const TPDFArray* extend = pdf_cast<TPDFArray>(LookupEntry(shading, "Extend", OnLookup));
      extend && extend->Count() == 2) {
    if (const TPDFBoolean* start = pdf_cast<TPDFBoolean>(LookupItem(extend, 0, OnLookup))) {
      fExtend[0] = start->GetValue();
      if (const TPDFBoolean* end = pdf_cast<TPDFBoolean>(LookupItem(extend, 1, OnLookup))) fExtend[1] = end->GetValue();
    }
  }

  TPDFObject* functionObject = LookupEntry(shading, "Function", OnLookup);
  if (!pdf_cast<TPDFDictionary>(functionObject) && !pdf_cast<TPDFStream>(functionObject)) return;
  const std::unique_ptr<TPDFFunction> function = TPDFFunction::CreateFunction(functionObject, OnLookup);
  if (!function || function->InputCount() != 1 || function->OutputCount() != space.Components()) return;

  // The ramp runs over the shading's Domain, evenly sampled as finely as the function asks.
  fKind = TPVXPatternKind::Axial;
  const std::int32_t count = std::clamp(function->SampleCount(), 2, kMaxSampleCount);
  fSamples.reserve(static_cast<std::size_t>(count));
  TPDFDoubleArray outputs;
  for (std::int32_t i = 0; i < count; ++i) {
    const double t = domain[0] + (domain[1] - domain[0]) * i / (count - 1);
    function->Evaluate({t}, outputs);
    fSamples.push_back(space.Convert(outputs));
  }
}

double TPVXPattern::GetCoord(std::int32_t index) const {
  return index >= 0 && index < 4 ? fCoords[static_cast<std::size_t>(index)] : 0.0;
}

double TPVXPattern::GetSample(std::int32_t index, std::int32_t component) const {
  if (index < 0 || index >= GetSampleCount()) return 0;
  const TPDFRGBValue& sample = fSamples[static_cast<std::size_t>(index)];
  return component == 0 ? sample.R : component == 1 ? sample.G : component == 2 ? sample.B : 0.0;
}

}  // namespace pvx
