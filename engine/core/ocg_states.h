// The visibility of a document's optional-content groups, made by the document and read by the renderer.
#pragma once

#include <vector>

namespace pvx {

class TPDFIndRef;

struct TPVXOCGState {
  TPDFIndRef* OCG = nullptr;
  bool Visible = false;
};

using TPVXOCGStateList = std::vector<TPVXOCGState>;

}  // namespace pvx
