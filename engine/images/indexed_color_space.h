// Indexed colour spaces as the colour operators of a content use them: a palette of hival + 1 entries, each
// one byte per component of the base space, looked up by an index that is held to the palette.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/pdf_object.h"

namespace pvx {

class TPDFIndexedColorSpace {
public:
  // ranges gives, per base component, the values a byte of 0 and of 255 stand for.
  TPDFIndexedColorSpace(const TPDFArray* source, std::string base, std::vector<std::pair<double, double>> ranges,
                        std::int32_t hival, std::string lookup)
      : fSource(source), fBase(std::move(base)), fRanges(std::move(ranges)), fHival(hival),
        fLookup(std::move(lookup)) {}

  // The array the space was read from; the renderer finds spaces it made by it.
  const TPDFArray* Source() const { return fSource; }
  // The base space's text, in which the components are given.
  const std::string& Base() const { return fBase; }
  // The base components of the entry the index names. The index is rounded and held to 0..hival, as other
  // readers do; bytes the table lacks read as 0.
  std::vector<double> Components(double index) const;

private:
  const TPDFArray* fSource;
  std::string fBase;
  std::vector<std::pair<double, double>> fRanges;
  std::int32_t fHival;
  std::string fLookup;
};

}  // namespace pvx
