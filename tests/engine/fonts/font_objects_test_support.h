// PDF objects made inside the font tests: parsed from PDF text into one structure and numbered, so that the
// references between them resolve (through the structure, or through a lookup event that counts its calls).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/object_events.h"
#include "engine/core/pdf_structure.h"

namespace pvx::test {

class TFontObjects {
public:
  TFontObjects() {
    Structure.OnLookup = [this](TPDFIndRef*, std::int32_t number, std::int32_t) { return Find(number); };
  }
  TFontObjects(const TFontObjects&) = delete;
  TFontObjects& operator=(const TFontObjects&) = delete;

  // Object number holds the object the text parses to.
  TPDFObject* Add(std::int32_t number, std::string_view text) { return Put(number, Structure.ParseObject(text)); }
  // Object number holds a stream with the dictionary the text parses to (it must be one) and raw data.
  TPDFStream* AddStream(std::int32_t number, std::string_view dictionary, std::string data) {
    auto* stream = Structure.NewStreamFrom(std::move(data), pdf_cast<TPDFDictionary>(Structure.ParseObject(dictionary)));
    Put(number, stream);
    return stream;
  }
  TPDFDictionary* Dictionary(std::string_view text) { return pdf_cast<TPDFDictionary>(Structure.ParseObject(text)); }
  TPDFIndRef* Ref(std::int32_t number) { return Structure.NewIndRef(number, 0); }
  TPDFObject* Find(std::int32_t number) const {
    const auto found = fObjects.find(number);
    return found == fObjects.end() ? nullptr : found->second;
  }
  // Resolves through the numbered objects and counts its calls.
  TPDFObjectLookupEvent Lookup() {
    return [this](TPDFIndRef* reference) {
      ++LookupCalls;
      return Find(reference->ObjectNumber());
    };
  }

  TPDFStructure Structure;
  int LookupCalls = 0;

private:
  TPDFObject* Put(std::int32_t number, TPDFObject* object) {
    fObjects[number] = object;
    return object;
  }

  std::map<std::int32_t, TPDFObject*> fObjects;
};

}  // namespace pvx::test
