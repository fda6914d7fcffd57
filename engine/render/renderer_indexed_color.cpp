// Indexed colour spaces of the colour operators: the base space, the palette and its size read from the
// space's array, one space object per array.
#include <algorithm>

#include "engine/images/indexed_color_space.h"
#include "engine/images/lab_color_space.h"
#include "engine/images/tint_color_spaces.h"
#include "engine/render/renderer.h"

namespace pvx {

// The array object is the key, so a palette is read once however many names lead to it.
std::string TPDFRenderer::IndexedSpaceText(TPDFArray* array, std::string_view name) {
  for (std::size_t i = 0; i < IndexedSpaces.size(); ++i)
    if (IndexedSpaces[i]->Source() == array) return "Indexed" + std::to_string(i);
  if (array->Count() < 4) return "DeviceRGB";
  TPDFObject* baseObject = ResolveObject(array->GetItem(1));
  const TPDFArray* baseArray = pdf_cast<TPDFArray>(baseObject);
  const TPDFName* baseFamily = baseArray && baseArray->Count() > 0 ? pdf_cast<TPDFName>(baseArray->GetItem(0)) : nullptr;
  // Stays in force when the base is neither a name nor a usable array. A base name gets its slash
  // back because ResolveColorSpace expects an operand.
  std::string base = "DeviceRGB";
  // An Indexed base, which no file may have, would let a space lead back to itself.
  if (const TPDFName* baseName = pdf_cast<TPDFName>(baseObject)) base = ResolveColorSpace("/" + baseName->GetValue());
  else if (baseArray && !(baseFamily && baseFamily->GetValue() == "Indexed")) base = ColorSpaceText(baseObject, name);

  // One low and high pair for each component of the base.
  std::vector<std::pair<double, double>> ranges;
  if (base == "DeviceGray" || base.starts_with("Separation")) {
    ranges.assign(1, {0, 1});
  } else if (base == "DeviceCMYK") {
    ranges.assign(4, {0, 1});
  } else if (base.starts_with("DeviceN")) {
    const TPDFDeviceNColorSpace* space = DeviceNSpaces[std::stoul(base.substr(7))].get();
    ranges.assign(static_cast<std::size_t>(std::clamp(space->ColorantCount(), 1, 32)), {0, 1});
  } else if (base.starts_with("Lab")) {
    const TPDFLabColorSpace* space = LabSpaces[std::stoul(base.substr(3))].get();
    ranges = {{0, 100}, {space->Range[0], space->Range[1]}, {space->Range[2], space->Range[3]}};
  } else {
    // Any other base, Pattern included, is replaced, so that the name agrees with the three
    // ranges.
    base = "DeviceRGB";
    ranges.assign(3, {0, 1});
  }
  const TPDFNumeric* hival = pdf_cast<TPDFNumeric>(ResolveObject(array->GetItem(2)));
  // Kept unresolved because StreamData also takes the reference.
  TPDFObject* table = array->GetItem(3);
  std::string lookup;
  if (const TPDFString* text = pdf_cast<TPDFString>(ResolveObject(table))) lookup = text->GetValue();
  else if (TPDFStream* stream = pdf_cast<TPDFStream>(ResolveObject(table)))
    lookup = StreamData(stream, pdf_cast<TPDFIndRef>(table), 256 * 32);
  // The highest index is clamped before it is narrowed to 32 bits: 300 becomes 255, and a missing
  // one becomes 0.
  IndexedSpaces.push_back(std::make_unique<TPDFIndexedColorSpace>(
      array, std::move(base), std::move(ranges),
      hival ? static_cast<std::int32_t>(std::clamp<std::int64_t>(hival->GetInteger(), 0, 255)) : 0, std::move(lookup)));
  return "Indexed" + std::to_string(IndexedSpaces.size() - 1);
}

}  // namespace pvx
