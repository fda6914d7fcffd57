// Fuzz target: whole-file loading, then every object parsed and every stream decoded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/pdf_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pvx::TPDFDocument document;
  if (document.LoadFromString(std::string(reinterpret_cast<const char*>(data), size), u"") != 0) return 0;
  for (std::int32_t i = 0; i < document.ObjectCount(); ++i)
    if (const auto* stream = pvx::pdf_cast<pvx::TPDFStream>(document.IndObj(i)->GetObject())) stream->GetDecodedData();
  return 0;
}
