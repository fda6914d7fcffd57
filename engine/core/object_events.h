// Events through which objects that outlive one parse (fonts, images, colour spaces, functions) reach the
// objects of their document.
#pragma once

#include <functional>

#include "engine/core/pdf_object.h"

namespace pvx {

// Resolves an indirect reference to its object; nullptr when it cannot be resolved.
using TPDFObjectLookupEvent = std::function<TPDFObject*(TPDFIndRef*)>;

// Called with a stream and the reference through which it was reached: once before its data is read (decrypt)
// and once after (encrypt again).
using TPDFStreamCryptEvent = std::function<void(TPDFStream* stream, TPDFIndRef* reference)>;

// The object a reference points to, through the event when one is set, else through the reference's own
// structure; any other object is returned as it is.
inline TPDFObject* LookupObject(TPDFObject* object, const TPDFObjectLookupEvent& lookup) {
  TPDFIndRef* reference = pdf_cast<TPDFIndRef>(object);
  if (!reference) return object;
  return lookup ? lookup(reference) : reference->Resolve();
}

}  // namespace pvx
