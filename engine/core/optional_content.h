// Whether optional content shows: the visibility a document's default configuration gives its groups, and the
// OC entries (a group or a membership dictionary) that XObjects and annotations carry, read against it.
#pragma once

#include "engine/core/object_events.h"
#include "engine/core/ocg_states.h"

namespace pvx {

// Two references to the same object: number and generation alike.
bool SameReference(const TPDFIndRef* a, const TPDFIndRef* b);

// Replaces states with one entry per group of the catalogue's OCProperties /OCGs, in that order: visible
// unless its default configuration /D lists it in /OFF, or, when /D's BaseState is OFF, only when /D lists it
// in /ON; no group is visible without /D.
void DefaultOCGStates(const TPDFDictionary& catalog, const TPDFObjectLookupEvent& lookup, TPVXOCGStateList& states);
// The same for one group, listed in /OCGs or not.
bool DefaultGroupVisible(const TPDFDictionary& catalog, const TPDFIndRef* group, const TPDFObjectLookupEvent& lookup);

// The group shows unless an entry of states for it is hidden; a group the list does not name shows.
bool GroupVisible(const TPVXOCGStateList& states, const TPDFIndRef* group);
// A membership dictionary's policy (/P, AnyOn when it names none) over its /OCGs: a reference to one group or
// an array of them.
bool OCMDVisible(const TPVXOCGStateList& states, const TPDFDictionary& membership, const TPDFObjectLookupEvent& lookup);
// An OC entry: a reference to a group or to a membership dictionary decides; anything else shows.
bool OptionalContentVisible(const TPVXOCGStateList& states, TPDFObject* oc, const TPDFObjectLookupEvent& lookup);

}  // namespace pvx
