/*
 * Reads a shading's colour space and functions from their PDF objects, then turns the shading's
 * values into RGB. Loading settles on one family and its component count, building a helper object
 * for the families that need one; conversion switches on that family, so a successful load has to
 * come first. The functions are loaded after the space, because their outputs are checked against
 * its component count. Colours then pass through the functions, if there are some, and on into the
 * space. Tints and function outputs are held in members between steps, so converting changes the
 * object.
 */
#include "engine/images/shading_color_space.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/images/object_reading.h"

namespace pvx {

namespace {

// An Indexed space's base is never Indexed itself; the bound also stops a space that names itself.
constexpr int kMaxSpaceDepth = 2;

// Red sits in the lowest byte: 0x0080FF gives R = 255/255 = 1, G = 128/255, about 0.5, and B = 0.
TPDFRGBValue FromColorValue(std::int32_t color) {
  return {(color & 255) / 255.0, ((color >> 8) & 255) / 255.0, ((color >> 16) & 255) / 255.0};
}

// A colour with too few components reads as if the missing ones were 0.
double Component(const TPDFDoubleArray& components, std::size_t index) {
  return index < components.size() ? components[index] : 0.0;
}

}  // namespace

// Takes either a bare name or an array whose first item names the family. The depth counts how far
// the call is nested: an ICCBased space passes depth + 1 to its Alternate, while an Indexed space
// loads its base at the limit itself.
bool TShadingColorSpace::Load(TPDFObject* space, int depth) {
  space = LookupObject(space, fLookup);
  if (const TPDFName* name = pdf_cast<TPDFName>(space)) return LoadDeviceSpace(name->GetValue());
  TPDFArray* array = pdf_cast<TPDFArray>(space);
  if (!array || array->Count() < 1) return false;
  const std::string family = NameValue(array->GetItem(0), fLookup);
  // The component count comes from the loaded space, one for each colorant, and a space without
  // colorants is refused.
  if (family == "DeviceN" && array->Count() >= 2) {
    fDeviceN = std::make_unique<TPDFDeviceNColorSpace>(fManager);
    fDeviceN->OnLookup = fLookup;
    fDeviceN->LoadFromArray(array, std::string());
    fFamily = TFamily::DeviceN;
    fComponents = fDeviceN->ColorantCount();
    return fComponents > 0;
  }
  if (family == "Separation") {
    fSeparation = std::make_unique<TPDFSeparationColorSpace>(fManager);
    fSeparation->OnLookup = fLookup;
    fSeparation->LoadFromArray(array, std::string());
    fFamily = TFamily::Separation;
    fComponents = 1;
    return true;
  }
  if (family == "ICCBased") {
    TPDFStream* profile = pdf_cast<TPDFStream>(LookupItem(array, 1, fLookup));
    if (!profile) return false;
    // An Alternate this reader knows is used; otherwise the profile's component count decides.
    if (TPDFObject* alternate = LookupEntry(profile->Dictionary(), "Alternate", fLookup);
        alternate && depth < kMaxSpaceDepth && Load(alternate, depth + 1))
      return true;
    // Also reached when the Alternate was refused, or was not tried because the depth limit is
    // met, as it is for the base of an Indexed space.
    const std::optional<double> n = NumberValue(profile->Dictionary()->GetValue("N"), fLookup);
    return LoadDeviceSpace(!n ? "" : *n == 1 ? "DeviceGray" : *n == 3 ? "DeviceRGB" : *n == 4 ? "DeviceCMYK" : "");
  }
  if (family == "Lab") {
    fLab = std::make_unique<TPDFLabColorSpace>();
    fLab->OnLookup = fLookup;
    fLab->LoadFromArray(array);
    fFamily = TFamily::Lab;
    fComponents = 3;
    return true;
  }
  if (family == "Indexed" && array->Count() >= 4 && depth < kMaxSpaceDepth) {
    fBase = std::make_unique<TShadingColorSpace>(fManager, fLookup);
    // Passing the limit as the depth makes a nested Indexed base fail the depth test above, which
    // ends the recursion.
    if (!fBase->Load(array->GetItem(1), kMaxSpaceDepth)) return false;
    const std::optional<double> high = NumberValue(array->GetItem(2), fLookup);
    if (!high || *high < 0) return false;
    // The bound is cut to 255, the highest index one byte can hold, before the conversion to an
    // integer, so a huge number in the file cannot overflow it.
    fHighIndex = static_cast<std::int32_t>(std::min(*high, 255.0));
    TPDFObject* table = LookupItem(array, 3, fLookup);
    if (const TPDFString* text = pdf_cast<TPDFString>(table))
      fLookupTable = text->GetValue();
    else if (const TPDFStream* stream = pdf_cast<TPDFStream>(table))
      fLookupTable = stream->GetDecodedData(1 << 16);
    fFamily = TFamily::Indexed;
    fComponents = 1;
    return true;
  }
  if (family == "CalRGB") return LoadDeviceSpace("DeviceRGB");
  if (family == "CalGray") return LoadDeviceSpace("DeviceGray");
  if (family == "CalCMYK") return LoadDeviceSpace("DeviceCMYK");
  // A one-item array holding a device name is read like the name alone; with more items an unknown
  // family is refused.
  return array->Count() == 1 && LoadDeviceSpace(family);
}

// Accepts the short names beside the full ones. An unknown name returns false and leaves family
// and component count untouched.
bool TShadingColorSpace::LoadDeviceSpace(const std::string& name) {
  if (name == "DeviceGray" || name == "G" || name == "CalGray") {
    fFamily = TFamily::Gray;
    fComponents = 1;
  } else if (name == "DeviceRGB" || name == "RGB" || name == "CalRGB") {
    fFamily = TFamily::RGB;
    fComponents = 3;
  } else if (name == "DeviceCMYK" || name == "CMYK") {
    fFamily = TFamily::CMYK;
    fComponents = 4;
  } else {
    return false;
  }
  return true;
}

// Device components are clamped to 0..1 before conversion, but Lab ones go in unclamped since
// their ranges are wider; there only the resulting RGB is clamped.
TPDFRGBValue TShadingColorSpace::Convert(const TPDFDoubleArray& components) {
  const auto c = [&](std::size_t i) { return Component(components, i); };
  switch (fFamily) {
    case TFamily::Gray: {
      const double gray = ClampUnit(c(0));
      return {gray, gray, gray};
    }
    case TFamily::RGB:
      return {ClampUnit(c(0)), ClampUnit(c(1)), ClampUnit(c(2))};
    case TFamily::CMYK: {
      const TPDFRGBValue rgb = fManager.CMYKToRGB({ClampUnit(c(0)), ClampUnit(c(1)), ClampUnit(c(2)), ClampUnit(c(3))});
      return {ClampUnit(rgb.R), ClampUnit(rgb.G), ClampUnit(rgb.B)};
    }
    case TFamily::Lab: {
      const TPDFRGBValue rgb = fLab->LabToRGB({c(0), c(1), c(2)}, fManager);
      return {ClampUnit(rgb.R), ClampUnit(rgb.G), ClampUnit(rgb.B)};
    }
    case TFamily::Separation:
      fSeparation->SetTint(c(0));
      return FromColorValue(fSeparation->CurrentColor());
    case TFamily::DeviceN: {
      TPDFDeviceNColor tints(components.begin(), components.end());
      // Gives exactly one tint per colorant, whatever the length of the list handed in: surplus
      // values are dropped and missing ones become 0.
      tints.resize(static_cast<std::size_t>(fComponents));
      fDeviceN->SetTints(tints);
      return FromColorValue(fDeviceN->CurrentColor());
    }
    case TFamily::Indexed: {
      // The index rounds to the nearest entry; an entry beyond the table reads as zeros in the base.
      const std::int32_t index = std::clamp(static_cast<std::int32_t>(std::lround(c(0))), 0, fHighIndex);
      const std::int32_t count = fBase->Components();
      TPDFDoubleArray base(static_cast<std::size_t>(count));
      for (std::int32_t i = 0; i < count; ++i) {
        // Entries lie one after another, count bytes each: with an RGB base, index 2 reads bytes
        // 6, 7 and 8.
        const std::size_t at =
            static_cast<std::size_t>(index) * static_cast<std::size_t>(count) + static_cast<std::size_t>(i);
        base[static_cast<std::size_t>(i)] =
            at < fLookupTable.size() ? static_cast<std::uint8_t>(fLookupTable[at]) / 255.0 : 0.0;
      }
      // A Lab base reads its table bytes over L 0..100 and the a*, b* ranges.
      if (fBase->fFamily == TFamily::Lab && count == 3) {
        base[0] *= 100;
        // With a range of -128..127, table byte 128 becomes -128 + 128/255 * 255 = 0.
        base[1] = fBase->fLab->Range[0] + base[1] * (fBase->fLab->Range[1] - fBase->fLab->Range[0]);
        base[2] = fBase->fLab->Range[2] + base[2] * (fBase->fLab->Range[3] - fBase->fLab->Range[2]);
      }
      return fBase->Convert(base);
    }
  }
  return {0, 0, 0};
}

// Clearing the functions first lets the object be loaded again without keeping those of an earlier
// shading. Without a Function the values are taken as colour components directly, which is
// accepted only if the caller does not require one.
bool TShadingColors::Load(const TPDFDictionary* shading, std::int32_t inputCount, bool functionRequired) {
  fInputCount = inputCount;
  fFunctions.clear();
  if (!fSpace.Load(LookupEntry(shading, "ColorSpace", fLookup))) return false;
  TPDFObject* function = LookupEntry(shading, "Function", fLookup);
  if (!function) return !functionRequired;
  const std::int32_t components = fSpace.Components();
  if (const TPDFArray* array = pdf_cast<TPDFArray>(function)) {
    // One function per component, each giving one output.
    if (array->Count() != components) return false;
    for (std::int32_t i = 0; i < components; ++i)
      if (!LoadFunction(array->GetItem(i), 1)) return false;
    return true;
  }
  // A single function has to give all components of the colour at once.
  return LoadFunction(function, components);
}

// Adds the function to the list only when both its input and output counts fit, so Color can rely
// on them.
bool TShadingColors::LoadFunction(TPDFObject* object, std::int32_t outputs) {
  TPDFObject* resolved = LookupObject(object, fLookup);
  if (!pdf_cast<TPDFDictionary>(resolved) && !pdf_cast<TPDFStream>(resolved)) return false;
  std::unique_ptr<TPDFFunction> function = TPDFFunction::CreateFunction(resolved, fLookup);
  if (!function || function->InputCount() != fInputCount) return false;
  // A function that does not say how many outputs it has is asked once.
  if (function->OutputCount() == 0) {
    // The trial call uses zeros for all inputs, and only the number of results matters; fOutputs
    // serves as scratch space here.
    function->Evaluate(TPDFDoubleArray(static_cast<std::size_t>(fInputCount), 0.0), fOutputs);
    if (static_cast<std::int32_t>(fOutputs.size()) != outputs) return false;
  } else if (function->OutputCount() != outputs) {
    return false;
  }
  fFunctions.push_back(std::move(function));
  return true;
}

// The most demanding function decides: counts of 5 and 17 give 17. Starting from 2 keeps at least
// both ends of the ramp.
std::int32_t TShadingColors::SampleCount() const {
  std::int32_t count = 2;
  for (const auto& function : fFunctions) count = std::max(count, function->SampleCount());
  return count;
}

TPDFRGBValue TShadingColors::Color(const TPDFDoubleArray& values) {
  if (!HasFunction()) return fSpace.Convert(values);
  // One function yields the whole colour, so its outputs go straight to the space. This also
  // covers an array of one function for a one-component space.
  if (fFunctions.size() == 1) {
    fFunctions.front()->Evaluate(values, fOutputs);
    return fSpace.Convert(fOutputs);
  }
  fComponents.clear();
  for (const auto& function : fFunctions) {
    function->Evaluate(values, fOutputs);
    // Each function adds exactly one value, 0 if it gave none, so the position in fComponents
    // stays matched to the colour component.
    fComponents.push_back(fOutputs.empty() ? 0.0 : fOutputs.front());
  }
  return fSpace.Convert(fComponents);
}

}  // namespace pvx
