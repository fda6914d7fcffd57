// Reading the FontMatrix of a font: the /FontMatrix of a Type 3 font dictionary, and the FontMatrix of a Type 1
// or CFF program's dictionary.
#pragma once

#include "engine/core/matrix.h"
#include "engine/core/pdf_object.h"

namespace pvx {

// The array's numbers over a default matrix: each of its first six elements that is a number replaces the
// default's element; the default when the value is no array.
TPDFMatrix ReadFontMatrix(const TPDFObject* value, const TPDFMatrix& fallback);
// The first element of the dictionary's FontMatrix times 1000: how large its glyph space is against one of 1000
// units per em; 0 when it has no usable FontMatrix.
double FontMatrixScale(const TPDFDictionary* dictionary);
// The dictionary's FontMatrix divided by its first element; the identity when it has no usable FontMatrix.
TPDFMatrix FontMatrixShape(const TPDFDictionary* dictionary);

}  // namespace pvx
