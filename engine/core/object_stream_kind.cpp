#include "engine/core/object_stream_kind.h"

#include "engine/core/pdf_object.h"

namespace pvx {

bool IsObjectStream(const TPDFStream& stream) {
  const TPDFDictionary& dictionary = *stream.Dictionary();
  if (dictionary.GetTypeName() == "ObjStm") return true;
  return pdf_cast<TPDFNumeric>(dictionary.GetValue("N")) && pdf_cast<TPDFNumeric>(dictionary.GetValue("First"));
}

}  // namespace pvx
