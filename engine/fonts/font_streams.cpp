#include "engine/fonts/font_streams.h"

namespace pvx {

bool ReadFontStream(TPDFObject* value, const TFontStreamEvents& events,
                    const std::function<void(TPDFStream&)>& read) {
  TPDFIndRef* reference = pdf_cast<TPDFIndRef>(value);
  TPDFStream* stream = pdf_cast<TPDFStream>(LookupObject(value, events.Lookup));
  if (!stream) return false;
  if (reference && events.Decrypt) events.Decrypt(stream, reference);
  read(*stream);
  if (reference && events.Encrypt) events.Encrypt(stream, reference);
  return true;
}

std::string FontStreamData(TPDFObject* value, const TFontStreamEvents& events) {
  std::string data;
  ReadFontStream(value, events, [&data](TPDFStream& stream) { data = stream.GetDecodedData(); });
  return data;
}

}  // namespace pvx
