// Reading the streams of a font (programs, ToUnicode, encoding CMaps, CIDToGIDMap, Type 3 glyph procedures):
// a stream reached through a reference is read between the decrypt and encrypt events, when they are set.
#pragma once

#include <functional>
#include <string>

#include "engine/core/object_events.h"

namespace pvx {

struct TFontStreamEvents {
  TPDFObjectLookupEvent Lookup;
  TPDFStreamCryptEvent Decrypt;
  TPDFStreamCryptEvent Encrypt;
};

// Calls read with the stream that value is, or that it refers to, bracketed by the crypt events when value is
// a reference. False, without calling read, when value is no stream.
bool ReadFontStream(TPDFObject* value, const TFontStreamEvents& events, const std::function<void(TPDFStream&)>& read);
// The decoded data of that stream; empty when value is no stream.
std::string FontStreamData(TPDFObject* value, const TFontStreamEvents& events);

}  // namespace pvx
