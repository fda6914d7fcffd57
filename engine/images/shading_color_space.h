// The colour space of a shading as far as its colours need it: how many components a colour (or the
// shading's function) gives and how they become RGB. Device, calibrated, ICCBased, Indexed, Lab,
// Separation and DeviceN spaces are read; Pattern and unknown spaces are refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object_events.h"
#include "engine/core/pdf_object.h"
#include "engine/images/color_manager.h"
#include "engine/images/lab_color_space.h"
#include "engine/images/pdf_function.h"
#include "engine/images/tint_color_spaces.h"

namespace pvx {

class TShadingColorSpace {
public:
  TShadingColorSpace(TPDFColorManager& manager, const TPDFObjectLookupEvent& lookup)
      : fManager(manager), fLookup(lookup) {}

  // False for the spaces a shading cannot be painted in.
  bool Load(TPDFObject* space) { return Load(space, 0); }

  // Components of one colour of the space (the index of an Indexed space counts as one).
  std::int32_t Components() const { return fComponents; }
  // The RGB (each 0..1) of a colour given as its components.
  TPDFRGBValue Convert(const TPDFDoubleArray& components);

private:
  enum class TFamily : std::uint8_t { Gray, RGB, CMYK, Lab, Indexed, Separation, DeviceN };

  bool Load(TPDFObject* space, int depth);
  bool LoadDeviceSpace(const std::string& name);

  TPDFColorManager& fManager;
  const TPDFObjectLookupEvent& fLookup;
  TFamily fFamily = TFamily::RGB;
  std::int32_t fComponents = 0;
  std::unique_ptr<TPDFSeparationColorSpace> fSeparation;
  std::unique_ptr<TPDFDeviceNColorSpace> fDeviceN;
  std::unique_ptr<TPDFLabColorSpace> fLab;
  // Indexed: the base space and the lookup table of hival + 1 entries.
  std::unique_ptr<TShadingColorSpace> fBase;
  std::string fLookupTable;
  std::int32_t fHighIndex = 0;
};

// The colours of a shading: its space and, when it has one, its Function (a single function, or an array of
// one-output functions, one per colour component) that turns the shading's values into colour components.
class TShadingColors {
public:
  TShadingColors(TPDFColorManager& manager, const TPDFObjectLookupEvent& lookup)
      : fSpace(manager, lookup), fLookup(lookup) {}

  // Reads ColorSpace and Function; a function must take inputCount values and give a colour of the space.
  // False when the space is refused, a function does not fit, or one is required and missing.
  bool Load(const TPDFDictionary* shading, std::int32_t inputCount, bool functionRequired);

  bool HasFunction() const { return !fFunctions.empty(); }
  // The values that make one colour: the function's inputs, else the space's components.
  std::int32_t ValueCount() const { return HasFunction() ? fInputCount : fSpace.Components(); }
  // How many evenly spaced samples represent the function along one input (2 without one).
  std::int32_t SampleCount() const;
  // The RGB of a colour given by its values.
  TPDFRGBValue Color(const TPDFDoubleArray& values);
  // The RGB of colour components given directly in the space (as Background is).
  TPDFRGBValue SpaceColor(const TPDFDoubleArray& components) { return fSpace.Convert(components); }
  std::int32_t SpaceComponents() const { return fSpace.Components(); }

private:
  bool LoadFunction(TPDFObject* object, std::int32_t outputs);

  TShadingColorSpace fSpace;
  const TPDFObjectLookupEvent& fLookup;
  std::int32_t fInputCount = 0;
  std::vector<std::unique_ptr<TPDFFunction>> fFunctions;
  TPDFDoubleArray fOutputs;
  TPDFDoubleArray fComponents;
};

}  // namespace pvx
