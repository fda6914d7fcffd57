// The CIE Lab colour space of a [/Lab dictionary] array: its white point and a*, b* ranges, handed to the
// colour manager before each conversion.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/object_events.h"
#include "engine/core/pdf_object.h"
#include "engine/core/tobject.h"
#include "engine/images/color_manager.h"

namespace pvx {

class TPDFLabColorSpace : public TObject {
public:
  // Reads WhitePoint (three numbers) and Range (four numbers, default -100 100 -100 100) from the array's
  // dictionary; an array of fewer than two items, or without a dictionary, leaves the defaults.
  void LoadFromArray(TPDFArray* array);

  // The colour value of a Lab colour through the manager's conversions.
  std::int32_t LabToColor(const TPDFLabValue& lab, TPDFColorManager& manager) const;
  // The RGB of a Lab colour; a simple colour manager first takes the space's white point and ranges, and
  // keeps them for later conversions.
  TPDFRGBValue LabToRGB(const TPDFLabValue& lab, TPDFColorManager& manager) const;

  // An 8-bit image sample mapped onto the a* or b* range: min + (max - min) sample / maximum.
  double SampleToA(std::int32_t sample, double maximum) const;
  double SampleToB(std::int32_t sample, double maximum) const;

  TPDFObject* LookupObject(TPDFObject* object) const { return pvx::LookupObject(object, OnLookup); }

  std::array<double, 3> WhitePoint{};  // zero until loaded
  std::array<double, 4> Range{};       // amin, amax, bmin, bmax
  TPDFObjectLookupEvent OnLookup;
};

}  // namespace pvx
