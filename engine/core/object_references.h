// The references an object holds, wherever they stand inside it.
#pragma once

#include <cstdint>

#include "engine/core/pdf_object.h"

namespace pvx {

// Calls visit with the object number of every reference inside object (a stream's by its dictionary), as
// deep as the object is written.
template <class TVisit>
void VisitReferences(const TPDFObject* object, TVisit&& visit, int depth = 0) {
  if (!object) return;
  switch (object->Kind()) {
    case TPDFObjectKind::IndRef: visit(static_cast<const TPDFIndRef*>(object)->ObjectNumber()); break;
    case TPDFObjectKind::Stream: VisitReferences(static_cast<const TPDFStream*>(object)->Dictionary(), visit, depth); break;
    case TPDFObjectKind::Array: {
      if (depth >= kMaxObjectNesting) break;
      const auto* array = static_cast<const TPDFArray*>(object);
      for (std::int32_t i = 0; i < array->Count(); ++i) VisitReferences(array->GetItem(i), visit, depth + 1);
      break;
    }
    case TPDFObjectKind::Dictionary: {
      if (depth >= kMaxObjectNesting) break;
      const auto* dictionary = static_cast<const TPDFDictionary*>(object);
      for (std::int32_t i = 0; i < dictionary->Count(); ++i)
        VisitReferences(dictionary->GetEntry(i).Value, visit, depth + 1);
      break;
    }
    default: break;
  }
}

}  // namespace pvx
