#include "engine/images/lab_color_space.h"

#include <vector>

#include "engine/images/object_reading.h"

namespace pvx {

namespace {

double SampleToRange(std::int32_t sample, double maximum, double low, double high) {
  return maximum > 0 ? low + (high - low) * sample / maximum : low;
}

}  // namespace

void TPDFLabColorSpace::LoadFromArray(TPDFArray* array) {
  Range = {-100, 100, -100, 100};
  if (!array || array->Count() < 2) return;
  const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(LookupItem(array, 1, OnLookup));
  if (!dictionary) return;
  std::vector<double> numbers;
  if (ReadNumbers(dictionary->GetValue("WhitePoint"), OnLookup, numbers) && numbers.size() == 3)
    WhitePoint = {numbers[0], numbers[1], numbers[2]};
  if (ReadNumbers(dictionary->GetValue("Range"), OnLookup, numbers) && numbers.size() == 4)
    Range = {numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::int32_t TPDFLabColorSpace::LabToColor(const TPDFLabValue& lab, TPDFColorManager& manager) const {
  return manager.RGBToColor(LabToRGB(lab, manager));
}

TPDFRGBValue TPDFLabColorSpace::LabToRGB(const TPDFLabValue& lab, TPDFColorManager& manager) const {
  if (auto* simple = dynamic_cast<TPDFSimpleColorManager*>(&manager)) {
    // A space without a usable white point is converted against D65, which SetWhitePoint falls back to.
    simple->SetWhitePoint(WhitePoint[0], WhitePoint[1], WhitePoint[2]);
    simple->SetLabRanges(Range[0], Range[1], Range[2], Range[3]);
  }
  return manager.LabToRGB(lab);
}

double TPDFLabColorSpace::SampleToA(std::int32_t sample, double maximum) const {
  return SampleToRange(sample, maximum, Range[0], Range[1]);
}

double TPDFLabColorSpace::SampleToB(std::int32_t sample, double maximum) const {
  return SampleToRange(sample, maximum, Range[2], Range[3]);
}

}  // namespace pvx
