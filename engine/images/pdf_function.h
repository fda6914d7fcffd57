// PDF functions: made once from a function dictionary or stream, then evaluated many times as tint
// transforms of colour spaces and colour functions of shadings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_events.h"
#include "engine/core/pdf_object.h"
#include "engine/core/tobject.h"

namespace pvx {

using TPDFDoubleArray = std::vector<double>;

// How many evenly spaced samples represent a function that is not linear between its own sample points
// (a power other than 1, a calculator program, stitched pieces) well enough for a linear colour ramp.
constexpr std::int32_t kSmoothSampleCount = 256;
// No function asks for more samples than this, whatever sizes its file gives.
constexpr std::int32_t kMaxSampleCount = 4096;

// ymin + (x - xmin)(ymax - ymin)/(xmax - xmin); callers make sure xmax differs from xmin.
double Interpolate(double x, double xmin, double xmax, double ymin, double ymax);
// Interpolate, giving ymin for an empty interval.
double InterpolateSafe(double x, double xmin, double xmax, double ymin, double ymax);

class TPDFFunction : public TObject {
public:
  TPDFFunction(const TPDFFunction&) = delete;
  TPDFFunction& operator=(const TPDFFunction&) = delete;

  // The function of a dictionary or stream (a reference is resolved first), or nullptr when the object is
  // none, its FunctionType is not 0, 2, 3 or 4, or its entries do not define a usable function.
  static std::unique_ptr<TPDFFunction> CreateFunction(TPDFObject* object, const TPDFObjectLookupEvent& lookup);

  // Evaluates the function at inputs clipped to Domain; outputs get OutputCount values clipped to Range.
  // False when the evaluation fails (an input missing, an undefined result, a calculator error): the outputs
  // then hold the Range minimums, or zeros without a Range.
  virtual bool Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) const = 0;

  TPDFDictionary* Dictionary() const { return fDictionary; }
  const TPDFDoubleArray& Domain() const { return fDomain; }
  const TPDFDoubleArray& Range() const { return fRange; }
  std::int32_t InputCount() const { return fInputCount; }
  std::int32_t OutputCount() const { return fOutputCount; }
  // How many evenly spaced points of the domain an axial shading samples.
  std::int32_t SampleCount() const { return fSampleCount; }

protected:
  // The state of one CreateFunction call: how deep stitching functions nest, which dictionaries are being
  // built (a function that contains itself is refused) and how many functions the call may still make.
  struct TFunctionBuild;

  TPDFFunction(TPDFDictionary* dictionary, std::string data, const TPDFObjectLookupEvent& lookup);

  static std::unique_ptr<TPDFFunction> CreateFunction(TPDFObject* object, const TPDFObjectLookupEvent& lookup,
                                                      TFunctionBuild& build);

  TPDFObject* LookupObject(TPDFObject* object) const { return pvx::LookupObject(object, fLookup); }
  // The numbers of an array entry, empty when it is missing or not an array; items not numbers read as 0.
  TPDFDoubleArray ReadNumberArray(std::string_view key) const;
  double ReadNumber(std::string_view key, double defaultValue) const;
  std::int32_t ReadInteger(std::string_view key, std::int32_t defaultValue) const;

  // The first InputCount inputs clipped to Domain; false when fewer are given.
  bool ClipInputs(const TPDFDoubleArray& inputs, TPDFDoubleArray& clipped) const;
  void ClipToRange(TPDFDoubleArray& outputs) const;
  // Sets the defined result of a failed evaluation and returns false.
  bool Fail(TPDFDoubleArray& outputs) const;

  TPDFDictionary* fDictionary;
  std::string fData;  // the stream's decoded data, empty for a dictionary
  TPDFDoubleArray fDomain;
  TPDFDoubleArray fRange;
  std::int32_t fInputCount = 0;
  std::int32_t fOutputCount = 0;
  std::int32_t fSampleCount = 2;
  TPDFObjectLookupEvent fLookup;
  // Cleared by a constructor whose entries define no usable function; CreateFunction then gives nullptr.
  bool fUsable = true;
};

// Sampled: a table of samples interpolated linearly between its points in every input.
class TPDFType0Function final : public TPDFFunction {
public:
  TPDFType0Function(TPDFDictionary* dictionary, std::string data, const TPDFObjectLookupEvent& lookup);
  bool Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) const override;

private:
  // The decoded value of output j of the sample at a table index.
  double SampleValue(std::uint64_t index, std::int32_t output) const;

  TPDFDoubleArray fSize;
  std::int32_t fBitsPerSample = 0;
  TPDFDoubleArray fEncode;
  TPDFDoubleArray fDecode;
  std::vector<std::uint64_t> fStrides;  // table index step per input
};

// Exponential: C0 + x^N (C1 - C0).
class TPDFType2Function final : public TPDFFunction {
public:
  TPDFType2Function(TPDFDictionary* dictionary, std::string data, const TPDFObjectLookupEvent& lookup);
  bool Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) const override;

private:
  TPDFDoubleArray fC0;
  TPDFDoubleArray fC1;
  double fN = 1;
};

// Stitching: one-input sub-functions over consecutive intervals of the domain.
class TPDFType3Function final : public TPDFFunction {
public:
  TPDFType3Function(TPDFDictionary* dictionary, std::string data, const TPDFObjectLookupEvent& lookup,
                    TFunctionBuild& build);
  bool Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) const override;

private:
  void ChooseSampleCount();

  std::vector<std::unique_ptr<TPDFFunction>> fFunctions;
  TPDFDoubleArray fBounds;  // the Bounds followed by the domain's upper end
  TPDFDoubleArray fEncode;
};

}  // namespace pvx
