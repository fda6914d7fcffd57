// Separation and DeviceN colour spaces: tints run through the space's tint transform into its alternate
// space and become a colour value for the screen and a PostScript colour text for EPS output. Conversions
// are cached per tint, since renderers and images ask for the same tints over and over.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/object_events.h"
#include "engine/core/pdf_object.h"
#include "engine/core/tobject.h"
#include "engine/images/color_manager.h"
#include "engine/images/lab_color_space.h"
#include "engine/images/pdf_function.h"

namespace pvx {

// One tint per colorant, in the order of the colorant list.
using TPDFDeviceNColor = std::vector<double>;

// A number inside a PostScript colour text: at most three decimals without trailing zeros, then a blank.
std::string FormatPSNumber(double x);

// The device space an ICCBased profile stream stands in for: its Alternate name, else by its component
// count N "DeviceGray" (1), "DeviceRGB" (3) or "DeviceCMYK" (4), else "ICCBased".
std::string ICCBasedAlternateName(TPDFStream* stream, const TPDFObjectLookupEvent& lookup);

// What Separation and DeviceN spaces share: the alternate space and tint transform read from items 2 and 3
// of the space's array, the conversion of transform outputs, the cache and the current colour.
class TPDFTintColorSpace : public TObject {
public:
  TPDFTintColorSpace(const TPDFTintColorSpace&) = delete;
  TPDFTintColorSpace& operator=(const TPDFTintColorSpace&) = delete;

  TPDFObject* LookupObject(TPDFObject* object) const { return pvx::LookupObject(object, OnLookup); }

  // "DeviceGray", "DeviceRGB", "DeviceCMYK", "CalRGB", "ICCBased", "Lab" or any other name found.
  const std::string& AlternateName() const { return fAlternateName; }
  // The name the page's resources list the space under; the renderer finds spaces it made by it.
  const std::string& ResourceName() const { return fResourceName; }
  const TPDFFunction* TintTransform() const { return fTintTransform.get(); }
  // The colour of the last tint set: 0 and "0.5 setgray" when it could not be converted.
  std::int32_t CurrentColor() const { return fCurrentColor; }
  const std::string& CurrentText() const { return fCurrentText; }

  TPDFObjectLookupEvent OnLookup;

protected:
  explicit TPDFTintColorSpace(TPDFColorManager& manager) : fManager(&manager) {}

  // Clears the space, stores the resource name and reads the alternate space and the tint transform.
  void LoadAlternateAndTransform(TPDFArray* array, std::string resourceName);
  // Makes the cached conversion under key current; false when there is none.
  bool UseCached(const std::string& key);
  // Caches the current colour under key; a cache grown past its limit starts over.
  void CacheCurrent(const std::string& key);
  // Converts three transform outputs in an RGB-like or Lab alternate space; false for other spaces.
  bool ConvertThreeOutputs(const TPDFDoubleArray& outputs);
  // The text that paints tints of a custom colour whose full-tint CMYK equivalent is cmyk.
  static std::string CustomColorText(const TPDFDoubleArray& cmyk, const std::string& colorants,
                                     const std::vector<double>& tints);

  TPDFColorManager* fManager;
  std::string fAlternateName;
  std::string fResourceName;
  std::unique_ptr<TPDFFunction> fTintTransform;
  std::int32_t fCurrentColor = 0;
  std::string fCurrentText;

private:
  struct TCachedColor {
    std::int32_t Color;
    std::string Text;
  };

  std::unique_ptr<TPDFLabColorSpace> fAlternateLab;  // the alternate [/Lab dictionary] space, when it is one
  std::unordered_map<std::string, TCachedColor> fTintCache;
};

class TPDFSeparationColorSpace final : public TPDFTintColorSpace {
public:
  explicit TPDFSeparationColorSpace(TPDFColorManager& manager) : TPDFTintColorSpace(manager) {}

  // Reads a [/Separation name alternate tintTransform] array found under the resource name.
  void LoadFromArray(TPDFArray* array, std::string resourceName);
  // Sets the current colour value and PostScript text of the tint.
  void SetTint(double tint);

  const std::string& ColorantName() const { return fColorantName; }

private:
  std::string fColorantName;
};

class TPDFDeviceNColorSpace final : public TPDFTintColorSpace {
public:
  explicit TPDFDeviceNColorSpace(TPDFColorManager& manager) : TPDFTintColorSpace(manager) {}

  // Reads a [/DeviceN names alternate tintTransform ...] array found under the resource name.
  void LoadFromArray(TPDFArray* array, std::string resourceName);
  // Sets the current colour value and PostScript text of the tints, one per colorant.
  void SetTints(const TPDFDeviceNColor& tints);

  // How many operands a colour in this space takes.
  std::int32_t ColorantCount() const { return fColorantCount; }
  // "[" + the colorant names joined by "," + "]".
  const std::string& ColorantList() const { return fColorantList; }

private:
  std::string fColorantList;
  std::int32_t fColorantCount = 0;
};

}  // namespace pvx
