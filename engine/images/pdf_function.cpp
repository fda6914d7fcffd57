#include "engine/images/pdf_function.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/images/object_reading.h"
#include "engine/images/postscript_calculator.h"

namespace pvx {

namespace {

// Stitching functions nest no deeper than this, and one CreateFunction call makes no more functions than
// kMaxFunctionCount: a file cannot make the build recurse without end or multiply shared sub-functions.
constexpr std::int32_t kMaxFunctionNesting = 32;
constexpr std::int32_t kMaxFunctionCount = 1024;
// A sampled function interpolates between 2^inputs table points per evaluation.
constexpr std::int32_t kMaxSampledInputs = 16;

double Clip(double x, double low, double high) {
  if (std::isnan(x)) return low;
  return std::min(std::max(x, low), high);
}

// Domain and Range are lists of intervals; an interval given upside down or not finite defines nothing.
bool AreIntervals(const TPDFDoubleArray& values) {
  for (std::size_t i = 0; i + 1 < values.size(); i += 2)
    if (!std::isfinite(values[i]) || !std::isfinite(values[i + 1]) || values[i] > values[i + 1]) return false;
  return true;
}

}  // namespace

struct TPDFFunction::TFunctionBuild {
  std::int32_t Depth = 0;
  std::int32_t FunctionsLeft = kMaxFunctionCount;
  std::unordered_set<const TPDFDictionary*> Path;
};

double Interpolate(double x, double xmin, double xmax, double ymin, double ymax) {
  return ymin + (x - xmin) * (ymax - ymin) / (xmax - xmin);
}

double InterpolateSafe(double x, double xmin, double xmax, double ymin, double ymax) {
  return xmax - xmin == 0 ? ymin : Interpolate(x, xmin, xmax, ymin, ymax);
}

// --- TPDFFunction

std::unique_ptr<TPDFFunction> TPDFFunction::CreateFunction(TPDFObject* object, const TPDFObjectLookupEvent& lookup) {
  TFunctionBuild build;
  return CreateFunction(object, lookup, build);
}

std::unique_ptr<TPDFFunction> TPDFFunction::CreateFunction(TPDFObject* object, const TPDFObjectLookupEvent& lookup,
                                                           TFunctionBuild& build) {
  object = pvx::LookupObject(object, lookup);
  TPDFStream* stream = pdf_cast<TPDFStream>(object);
  TPDFDictionary* dictionary = stream ? stream->Dictionary() : pdf_cast<TPDFDictionary>(object);
  if (!dictionary || build.Depth >= kMaxFunctionNesting || build.FunctionsLeft <= 0 || build.Path.contains(dictionary))
    return nullptr;
  --build.FunctionsLeft;

  const std::optional<double> type = NumberValue(dictionary->GetValue("FunctionType"), lookup);
  if (!type) return nullptr;
  std::string data = stream ? stream->GetDecodedData() : std::string();
  std::unique_ptr<TPDFFunction> function;
  if (*type == 0) {
    function = std::make_unique<TPDFType0Function>(dictionary, std::move(data), lookup);
  } else if (*type == 2) {
    function = std::make_unique<TPDFType2Function>(dictionary, std::move(data), lookup);
  } else if (*type == 3) {
    build.Path.insert(dictionary);
    ++build.Depth;
    function = std::make_unique<TPDFType3Function>(dictionary, std::move(data), lookup, build);
    --build.Depth;
    build.Path.erase(dictionary);
  } else if (*type == 4) {
    function = std::make_unique<TPDFType4Function>(dictionary, std::move(data), lookup);
  }
  if (function && !function->fUsable) function.reset();
  return function;
}

TPDFFunction::TPDFFunction(TPDFDictionary* dictionary, std::string data, const TPDFObjectLookupEvent& lookup)
    : fDictionary(dictionary), fData(std::move(data)), fLookup(lookup) {
  fDomain = ReadNumberArray("Domain");
  fRange = ReadNumberArray("Range");
  fInputCount = static_cast<std::int32_t>(fDomain.size() / 2);
  fOutputCount = static_cast<std::int32_t>(fRange.size() / 2);
  fUsable = fInputCount > 0 && AreIntervals(fDomain) && AreIntervals(fRange);
}

TPDFDoubleArray TPDFFunction::ReadNumberArray(std::string_view key) const {
  TPDFDoubleArray numbers;
  ReadNumbers(fDictionary->GetValue(key), fLookup, numbers);
  return numbers;
}

double TPDFFunction::ReadNumber(std::string_view key, double defaultValue) const {
  return NumberValue(fDictionary->GetValue(key), fLookup).value_or(defaultValue);
}

std::int32_t TPDFFunction::ReadInteger(std::string_view key, std::int32_t defaultValue) const {
  const std::optional<double> value = NumberValue(fDictionary->GetValue(key), fLookup);
  if (!value || !(std::fabs(*value) < 2147483647.0)) return defaultValue;
  return static_cast<std::int32_t>(std::nearbyint(*value));
}

bool TPDFFunction::ClipInputs(const TPDFDoubleArray& inputs, TPDFDoubleArray& clipped) const {
  if (inputs.size() < static_cast<std::size_t>(fInputCount)) return false;
  clipped.resize(static_cast<std::size_t>(fInputCount));
  for (std::size_t i = 0; i < clipped.size(); ++i) clipped[i] = Clip(inputs[i], fDomain[2 * i], fDomain[2 * i + 1]);
  return true;
}

void TPDFFunction::ClipToRange(TPDFDoubleArray& outputs) const {
  for (std::size_t j = 0; j < outputs.size() && 2 * j + 1 < fRange.size(); ++j)
    outputs[j] = Clip(outputs[j], fRange[2 * j], fRange[2 * j + 1]);
}

bool TPDFFunction::Fail(TPDFDoubleArray& outputs) const {
  outputs.assign(static_cast<std::size_t>(fOutputCount), 0.0);
  for (std::size_t j = 0; j < outputs.size() && 2 * j < fRange.size(); ++j) outputs[j] = fRange[2 * j];
  return false;
}

// --- TPDFType0Function

TPDFType0Function::TPDFType0Function(TPDFDictionary* dictionary, std::string data, const TPDFObjectLookupEvent& lookup)
    : TPDFFunction(dictionary, std::move(data), lookup) {
  fSize = ReadNumberArray("Size");
  fBitsPerSample = ReadInteger("BitsPerSample", 0);
  const std::size_t inputs = static_cast<std::size_t>(fInputCount);
  const std::size_t outputs = static_cast<std::size_t>(fOutputCount);
  static constexpr std::int32_t kDepths[] = {1, 2, 4, 8, 12, 16, 24, 32};
  if (!fUsable || outputs == 0 || fInputCount > kMaxSampledInputs || fSize.size() != inputs ||
      std::find(std::begin(kDepths), std::end(kDepths), fBitsPerSample) == std::end(kDepths)) {
    fUsable = false;
    return;
  }
  // The table must hold every sample that Size and BitsPerSample promise; the running product stops at the
  // data's bit count, so it cannot overflow.
  const std::uint64_t availableBits = static_cast<std::uint64_t>(fData.size()) * 8;
  std::uint64_t neededBits = outputs * static_cast<std::uint64_t>(fBitsPerSample);
  fStrides.resize(inputs);
  std::uint64_t stride = 1;
  for (std::size_t i = 0; i < inputs; ++i) {
    const double size = std::nearbyint(fSize[i]);
    if (!(size >= 1) || size > static_cast<double>(availableBits)) {
      fUsable = false;
      return;
    }
    fSize[i] = size;
    fStrides[i] = stride;
    stride *= static_cast<std::uint64_t>(size);
    neededBits *= static_cast<std::uint64_t>(size);
    if (neededBits > availableBits) {
      fUsable = false;
      return;
    }
  }
  fEncode = ReadNumberArray("Encode");
  if (fEncode.size() < 2 * inputs) {
    fEncode.clear();
    for (std::size_t i = 0; i < inputs; ++i) {
      fEncode.push_back(0);
      fEncode.push_back(fSize[i] - 1);
    }
  }
  fDecode = ReadNumberArray("Decode");
  if (fDecode.size() < 2 * outputs) fDecode = fRange;
  fSampleCount = static_cast<std::int32_t>(std::clamp(fSize[0], 2.0, static_cast<double>(kMaxSampleCount)));
}

double TPDFType0Function::SampleValue(std::uint64_t index, std::int32_t output) const {
  const std::uint64_t bits = static_cast<std::uint64_t>(fBitsPerSample);
  const std::uint64_t position = (index * static_cast<std::uint64_t>(fOutputCount) + output) * bits;
  // A sample spans at most five bytes; the constructor checked that all of them lie in the data.
  std::uint64_t window = 0;
  const std::uint64_t first = position / 8;
  const std::uint64_t last = (position + bits - 1) / 8;
  for (std::uint64_t byte = first; byte <= last; ++byte)
    window = (window << 8) | static_cast<std::uint8_t>(fData[byte]);
  const std::uint64_t unusedLowBits = (last + 1) * 8 - (position + bits);
  const std::uint64_t sample = (window >> unusedLowBits) & ((std::uint64_t{1} << bits) - 1);
  const double maximum = static_cast<double>((std::uint64_t{1} << bits) - 1);
  return Interpolate(static_cast<double>(sample), 0, maximum, fDecode[2 * output], fDecode[2 * output + 1]);
}

// Multilinear interpolation between the table points around the encoded inputs; the Order entry's cubic
// spline is approximated by the same linear interpolation.
bool TPDFType0Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) const {
  TPDFDoubleArray x;
  if (!ClipInputs(inputs, x)) return Fail(outputs);
  std::uint64_t base = 0;
  std::vector<std::size_t> spanning;  // inputs that fall between two table points
  TPDFDoubleArray fractions(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (fDomain[2 * i] == fDomain[2 * i + 1]) return Fail(outputs);
    const double e = Clip(Interpolate(x[i], fDomain[2 * i], fDomain[2 * i + 1], fEncode[2 * i], fEncode[2 * i + 1]), 0,
                          fSize[i] - 1);
    const double low = std::floor(e);
    base += static_cast<std::uint64_t>(low) * fStrides[i];
    fractions[i] = e - low;
    if (fractions[i] > 0) spanning.push_back(i);
  }
  outputs.assign(static_cast<std::size_t>(fOutputCount), 0.0);
  for (std::uint64_t corner = 0; corner < (std::uint64_t{1} << spanning.size()); ++corner) {
    std::uint64_t index = base;
    double weight = 1;
    for (std::size_t k = 0; k < spanning.size(); ++k) {
      const std::size_t i = spanning[k];
      if (corner & (std::uint64_t{1} << k)) {
        index += fStrides[i];
        weight *= fractions[i];
      } else {
        weight *= 1 - fractions[i];
      }
    }
    for (std::int32_t j = 0; j < fOutputCount; ++j)
      outputs[static_cast<std::size_t>(j)] += weight * SampleValue(index, j);
  }
  ClipToRange(outputs);
  return true;
}

// --- TPDFType2Function

TPDFType2Function::TPDFType2Function(TPDFDictionary* dictionary, std::string data, const TPDFObjectLookupEvent& lookup)
    : TPDFFunction(dictionary, std::move(data), lookup) {
  fC0 = ReadNumberArray("C0");
  if (fC0.empty()) fC0 = {0};
  fC1 = ReadNumberArray("C1");
  if (fC1.empty()) fC1 = {1};
  fN = ReadNumber("N", 1);
  // C0 and C1 should be as long as each other; when one is left at its default, the other tells the count.
  if (fRange.empty()) fOutputCount = static_cast<std::int32_t>(std::max(fC0.size(), fC1.size()));
  fUsable = fUsable && std::isfinite(fN);
  if (fN != 1) fSampleCount = kSmoothSampleCount;
}

bool TPDFType2Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) const {
  TPDFDoubleArray x;
  if (!ClipInputs(inputs, x)) return Fail(outputs);
  const double power = fN == 1 ? x[0] : std::pow(x[0], fN);
  // A negative base with a fractional exponent, or zero with a negative one, has no real power.
  if (!std::isfinite(power)) return Fail(outputs);
  outputs.resize(static_cast<std::size_t>(fOutputCount));
  for (std::size_t j = 0; j < outputs.size(); ++j) {
    // C0 and C1 shorter than the outputs read on as their defaults 0 and 1.
    const double c0 = j < fC0.size() ? fC0[j] : 0.0;
    const double c1 = j < fC1.size() ? fC1[j] : 1.0;
    outputs[j] = c0 + power * (c1 - c0);
  }
  ClipToRange(outputs);
  return true;
}

// --- TPDFType3Function

TPDFType3Function::TPDFType3Function(TPDFDictionary* dictionary, std::string data, const TPDFObjectLookupEvent& lookup,
                                     TFunctionBuild& build)
    : TPDFFunction(dictionary, std::move(data), lookup) {
  const TPDFArray* functions = pdf_cast<TPDFArray>(LookupObject(dictionary->GetValue("Functions")));
  fUsable = fUsable && fInputCount == 1 && functions && functions->Count() > 0;
  if (!fUsable) return;
  const std::size_t count = static_cast<std::size_t>(functions->Count());
  std::int32_t subOutputs = -1;
  for (std::int32_t i = 0; i < functions->Count(); ++i) {
    std::unique_ptr<TPDFFunction> function = CreateFunction(functions->GetItem(i), lookup, build);
    // Every interval needs its function, and all of them must give the same one-input shape.
    if (!function || function->InputCount() != 1 || (subOutputs >= 0 && function->OutputCount() != subOutputs)) {
      fUsable = false;
      return;
    }
    subOutputs = function->OutputCount();
    fFunctions.push_back(std::move(function));
  }
  if (fRange.empty()) fOutputCount = subOutputs;

  fBounds = ReadNumberArray("Bounds");
  if (fBounds.size() != count - 1) {
    fUsable = false;
    return;
  }
  fBounds.push_back(fDomain[1]);
  double low = fDomain[0];
  for (double bound : fBounds) {
    if (!(bound >= low) || bound > fDomain[1]) {
      fUsable = false;
      return;
    }
    low = bound;
  }
  fEncode = ReadNumberArray("Encode");
  // Intervals without their own Encode pair map onto 0..1, as a lone function does by default.
  for (std::size_t pair = fEncode.size() / 2; pair < count; ++pair) {
    fEncode.resize(2 * pair);
    fEncode.push_back(0);
    fEncode.push_back(1);
  }
  ChooseSampleCount();
}

// Evenly spaced samples must resolve every interval as finely as its own function asks, and a ramp that
// bends at the bounds needs a fine grid wherever the bounds fall.
void TPDFType3Function::ChooseSampleCount() {
  if (fFunctions.size() == 1) {
    fSampleCount = fFunctions[0]->SampleCount();
    return;
  }
  const double width = fDomain[1] - fDomain[0];
  double count = kSmoothSampleCount;
  double low = fDomain[0];
  for (std::size_t i = 0; i < fFunctions.size(); ++i) {
    const double share = (fBounds[i] - low) / width;
    if (share > 0) count = std::max(count, std::ceil((fFunctions[i]->SampleCount() - 1) / share) + 1);
    low = fBounds[i];
  }
  fSampleCount = static_cast<std::int32_t>(std::min(count, static_cast<double>(kMaxSampleCount)));
}

bool TPDFType3Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) const {
  TPDFDoubleArray x;
  if (!ClipInputs(inputs, x)) return Fail(outputs);
  // Each interval holds its lower bound; the last also holds the domain's upper end, and a first interval
  // that is a single point holds that point.
  std::size_t i = 0;
  double low = fDomain[0];
  while (i + 1 < fBounds.size() && x[0] >= fBounds[i] && !(i == 0 && low == fBounds[0] && x[0] == low)) {
    low = fBounds[i];
    ++i;
  }
  const TPDFDoubleArray encoded = {InterpolateSafe(x[0], low, fBounds[i], fEncode[2 * i], fEncode[2 * i + 1])};
  if (!fFunctions[i]->Evaluate(encoded, outputs)) return Fail(outputs);
  ClipToRange(outputs);
  return true;
}

}  // namespace pvx
