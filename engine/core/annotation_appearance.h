// Which annotations of a page an output shows, and where the normal appearance of one is drawn: the renderer
// draws these appearances, and page-text extraction reads the same ones.
#pragma once

#include <functional>
#include <optional>

#include "engine/core/matrix.h"
#include "engine/core/object_events.h"

namespace pvx {

// The normal appearance stream of an annotation, the reference it was reached through, the annotation's
// rectangle (corners in order) and the matrix that maps the stream's BBox onto that rectangle; the stream's
// own Matrix is not read.
struct TAnnotationAppearance {
  TPDFStream* Stream = nullptr;
  TPDFIndRef* Reference = nullptr;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  TPDFMatrix Placement{1, 0, 0, 1, 0, 0};
};

// Calls shown, in list order, with every annotation of the page's Annots (entries that are references to
// dictionaries) that the output shows: printing those flagged Print and not Hidden, the other outputs those
// flagged neither Hidden nor NoView.
void ForEachShownAnnotation(const TPDFDictionary& page, bool printing, const TPDFObjectLookupEvent& lookup,
                            const std::function<void(TPDFDictionary& annotation)>& shown);

// The annotation's normal appearance: its AP's N stream through a reference, or the state of N its AS names;
// nothing when the rectangle, the stream or its BBox is missing or not what it must be.
std::optional<TAnnotationAppearance> NormalAppearance(const TPDFDictionary& annotation,
                                                      const TPDFObjectLookupEvent& lookup);

}  // namespace pvx
