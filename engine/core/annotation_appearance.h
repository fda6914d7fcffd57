// Which annotations of a page an output shows, and where the normal appearance of one is drawn: the renderer
// draws these appearances, and page-text extraction reads the same ones.
#pragma once

#include <functional>
#include <optional>

#include "engine/core/matrix.h"
#include "engine/core/object_events.h"
#include "engine/core/ocg_states.h"

namespace pvx {

// The normal appearance stream of an annotation, the reference it was reached through, its BBox (corners in
// order) and the placement that takes the stream's space onto the page: the stream's own Matrix, then the
// scaling and shift that map the BBox, as that Matrix turns it, onto the annotation's rectangle.
struct TAnnotationAppearance {
  TPDFStream* Stream = nullptr;
  TPDFIndRef* Reference = nullptr;
  double BX1 = 0, BY1 = 0, BX2 = 0, BY2 = 0;
  TPDFMatrix Placement{1, 0, 0, 1, 0, 0};
};

// Calls shown, in list order, with every annotation of the page's Annots (dictionaries, by reference or
// written in place) that the output shows: printing those flagged Print and not Hidden, the other outputs
// those flagged neither Hidden nor NoView; and of these only those whose OC entry shows under ocgStates.
void ForEachShownAnnotation(const TPDFDictionary& page, bool printing, const TPVXOCGStateList& ocgStates,
                            const TPDFObjectLookupEvent& lookup,
                            const std::function<void(TPDFDictionary& annotation)>& shown);

// The annotation's normal appearance: its AP's N stream through a reference, or the state of N its AS names;
// nothing when the rectangle, the stream or its BBox is missing or not what it must be.
std::optional<TAnnotationAppearance> NormalAppearance(const TPDFDictionary& annotation,
                                                      const TPDFObjectLookupEvent& lookup);

}  // namespace pvx
