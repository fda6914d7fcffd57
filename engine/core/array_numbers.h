// The numbers of an array whose items may be references to them: page boxes are written both ways
// ([0 0 250 50] and [5 0 R 6 0 R 7 0 R 8 0 R]).
#pragma once

#include <cstdint>

#include "engine/core/pdf_object.h"

namespace pvx {

// The item when it is a number, or the number its reference points to; nullptr otherwise.
inline TPDFNumeric* ArrayNumber(const TPDFArray& array, std::int32_t index) {
  TPDFObject* item = array.GetItem(index);
  if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(item)) item = reference->Resolve();
  return pdf_cast<TPDFNumeric>(item);
}

}  // namespace pvx
