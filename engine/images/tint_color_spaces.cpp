#include "engine/images/tint_color_spaces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/pdf_numbers.h"
#include "engine/images/object_reading.h"

namespace pvx {

namespace {

// Past this many distinct tints the cache starts over, so an image or page of ever new tints cannot make it
// grow without end.
constexpr std::size_t kMaxCachedTints = 1000;

const char kUnconvertedText[] = "0.5 setgray";

bool IsRGBLike(const std::string& space) { return space == "DeviceRGB" || space == "CalRGB" || space == "ICCBased"; }

// The bytes as the contents of a PostScript string: parentheses and backslashes escaped, bytes outside
// printable ASCII written in octal, so that no colorant name can end the string or the EPS program early.
std::string PostScriptStringContents(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      text += '\\';
      text += static_cast<char>('0' + (c >> 6));
      text += static_cast<char>('0' + ((c >> 3) & 7));
      text += static_cast<char>('0' + (c & 7));
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

std::string RGBText(const TPDFRGBValue& rgb) {
  return FormatPSNumber(rgb.R) + FormatPSNumber(rgb.G) + FormatPSNumber(rgb.B) + "setrgbcolor";
}

}  // namespace

std::string FormatPSNumber(double x) { return FloatToPDFText(3, x) + " "; }

std::string ICCBasedAlternateName(TPDFStream* stream, const TPDFObjectLookupEvent& lookup) {
  const TPDFDictionary* dictionary = stream ? stream->Dictionary() : nullptr;
  if (!dictionary) return "ICCBased";
  std::string alternate = NameValue(dictionary->GetValue("Alternate"), lookup);
  if (!alternate.empty()) return alternate;
  const double components = NumberValue(dictionary->GetValue("N"), lookup).value_or(0);
  if (components == 1) return "DeviceGray";
  if (components == 3) return "DeviceRGB";
  if (components == 4) return "DeviceCMYK";
  return "ICCBased";
}

// --- TPDFTintColorSpace

void TPDFTintColorSpace::LoadAlternateAndTransform(TPDFArray* array, std::string resourceName) {
  fResourceName = std::move(resourceName);
  fAlternateName.clear();
  fTintTransform.reset();
  fAlternateLab.reset();
  fTintCache.clear();
  TPDFObject* alternate = LookupItem(array, 2, OnLookup);
  if (const TPDFArray* family = pdf_cast<TPDFArray>(alternate)) {
    fAlternateName = NameValue(family->GetItem(0), OnLookup);
    if (fAlternateName == "ICCBased") {
      if (TPDFStream* profile = pdf_cast<TPDFStream>(LookupItem(family, 1, OnLookup)))
        fAlternateName = ICCBasedAlternateName(profile, OnLookup);
    } else if (fAlternateName == "Lab") {
      fAlternateLab = std::make_unique<TPDFLabColorSpace>();
      fAlternateLab->OnLookup = OnLookup;
      fAlternateLab->LoadFromArray(pdf_cast<TPDFArray>(alternate));
    }
  } else {
    fAlternateName = NameValue(alternate, OnLookup);
  }
  if (array && array->Count() >= 4) fTintTransform = TPDFFunction::CreateFunction(array->GetItem(3), OnLookup);
}

bool TPDFTintColorSpace::UseCached(const std::string& key) {
  const auto cached = fTintCache.find(key);
  if (cached == fTintCache.end()) return false;
  fCurrentColor = cached->second.Color;
  fCurrentText = cached->second.Text;
  return true;
}

void TPDFTintColorSpace::CacheCurrent(const std::string& key) {
  if (fTintCache.size() > kMaxCachedTints) fTintCache.clear();
  fTintCache[key] = {fCurrentColor, fCurrentText};
}

bool TPDFTintColorSpace::ConvertThreeOutputs(const TPDFDoubleArray& outputs) {
  if (outputs.size() != 3) return false;
  TPDFRGBValue rgb;
  if (IsRGBLike(fAlternateName)) {
    rgb = {ClampUnit(outputs[0]), ClampUnit(outputs[1]), ClampUnit(outputs[2])};
  } else if (fAlternateName == "Lab") {
    // A Lab alternate given as a bare name has no white point or ranges of its own: the manager's hold.
    const TPDFLabValue lab{outputs[0], outputs[1], outputs[2]};
    rgb = fAlternateLab ? fAlternateLab->LabToRGB(lab, *fManager) : fManager->LabToRGB(lab);
  } else {
    return false;
  }
  fCurrentColor = fManager->RGBToColor(rgb);
  fCurrentText = RGBText(rgb);
  return true;
}

std::string TPDFTintColorSpace::CustomColorText(const TPDFDoubleArray& cmyk, const std::string& colorants,
                                                const std::vector<double>& tints) {
  std::string text;
  for (double ink : cmyk) text += FormatPSNumber(ClampUnit(ink));
  text += "(" + PostScriptStringContents(colorants) + ") findcmykcustomcolor ";
  for (double tint : tints) text += FormatPSNumber(ClampUnit(tint));
  return text + "setcustomcolor";
}

// --- TPDFSeparationColorSpace

void TPDFSeparationColorSpace::LoadFromArray(TPDFArray* array, std::string resourceName) {
  fColorantName = NameValue(LookupItem(array, 1, OnLookup), OnLookup);
  LoadAlternateAndTransform(array, std::move(resourceName));
}

void TPDFSeparationColorSpace::SetTint(double tint) {
  // The cache is keyed by the tint's exact value; every NaN is one key, and so are both zeros.
  if (std::isnan(tint)) tint = 0;
  if (tint == 0) tint = 0;
  std::string key(sizeof tint, '\0');
  std::memcpy(key.data(), &tint, sizeof tint);
  if (UseCached(key)) return;

  fCurrentColor = 0;
  fCurrentText = kUnconvertedText;
  if (fTintTransform && fTintTransform->InputCount() == 1) {
    TPDFDoubleArray outputs;
    fTintTransform->Evaluate({tint}, outputs);
    if (outputs.size() == 4 && fAlternateName == "DeviceCMYK") {
      fCurrentColor = fManager->RGBToColor(fManager->CMYKToRGB({outputs[0], outputs[1], outputs[2], outputs[3]}));
      TPDFDoubleArray fullTint;
      fTintTransform->Evaluate({1.0}, fullTint);
      fCurrentText = CustomColorText(fullTint, fColorantName, {tint});
    } else if (outputs.size() == 1 && fAlternateName == "DeviceGray") {
      const double gray = ClampUnit(outputs[0]);
      fCurrentColor = fManager->RGBToColor({gray, gray, gray});
      fCurrentText = RGBText({gray, gray, gray});
    } else {
      ConvertThreeOutputs(outputs);
    }
  }
  CacheCurrent(key);
}

// --- TPDFDeviceNColorSpace

void TPDFDeviceNColorSpace::LoadFromArray(TPDFArray* array, std::string resourceName) {
  fColorantCount = 0;
  fColorantList.clear();
  if (const TPDFArray* names = pdf_cast<TPDFArray>(LookupItem(array, 1, OnLookup))) {
    fColorantCount = names->Count();
    fColorantList = "[";
    for (std::int32_t i = 0; i < names->Count(); ++i) {
      const TPDFName* name = pdf_cast<TPDFName>(LookupItem(names, i, OnLookup));
      if (!name) continue;
      fColorantList += name->GetValue();
      if (i + 1 < names->Count()) fColorantList += ",";
    }
    fColorantList += "]";
  }
  LoadAlternateAndTransform(array, std::move(resourceName));
}

void TPDFDeviceNColorSpace::SetTints(const TPDFDeviceNColor& tints) {
  std::string key;
  for (double tint : tints) key += FormatPSNumber(tint);
  if (UseCached(key)) return;

  fCurrentColor = 0;
  fCurrentText = kUnconvertedText;
  if (fTintTransform && tints.size() == static_cast<std::size_t>(fTintTransform->InputCount())) {
    TPDFDoubleArray outputs;
    fTintTransform->Evaluate(tints, outputs);
    if (outputs.size() == 4 && fAlternateName == "DeviceCMYK") {
      // DeviceN inks convert by the plain complement rule, not by the ink model of Separation colours.
      const double k = ClampUnit(outputs[3]);
      const auto channel = [k](double ink) {
        return static_cast<std::int32_t>(std::nearbyint((1 - std::min(1.0, k + (1 - k) * ClampUnit(ink))) * 255));
      };
      fCurrentColor = ColorValue(channel(outputs[0]), channel(outputs[1]), channel(outputs[2]));
      TPDFDeviceNColor firstFull = tints;
      firstFull[0] = 1.0;
      TPDFDoubleArray fullTint;
      fTintTransform->Evaluate(firstFull, fullTint);
      fCurrentText = CustomColorText(fullTint, fColorantList, tints);
    } else {
      ConvertThreeOutputs(outputs);
    }
  }
  CacheCurrent(key);
}

}  // namespace pvx
