// Fuzz target: the object parser and the serialiser on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/pdf_structure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pvx::TPDFStructure structure;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t consumed = 0;
  pvx::TPDFObject* object = structure.ParseObjectAt(text, consumed);
  // What is written must read back to the same text (followed by white space, as in every file: an empty
  // name "/" that ends the text is no value).
  const std::string written = object->SaveToString();
  if (structure.ParseObject(written + "\n")->SaveToString() != written) __builtin_trap();
  return 0;
}
