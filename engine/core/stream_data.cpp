// The filter chain of a stream. Image codecs are not applied here: their data passes through unchanged
// so that the image decoder receives it in its image encoding.
#include <algorithm>
#include <limits>

#include "engine/core/ascii_filters.h"
#include "engine/core/flate.h"
#include "engine/core/lzw_decompressor.h"
#include "engine/core/pdf_structure.h"

namespace pvx {

namespace {

std::int32_t IntegerParameter(const TPDFDictionary* parms, std::string_view key, std::int32_t defaultValue) {
  const std::int64_t value = parms->GetIntegerValue(key, defaultValue);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

TPDFFlateParms PredictorParameters(const TPDFDictionary* parms) {
  TPDFFlateParms result{};
  result.Colors = IntegerParameter(parms, "Colors", 1);
  result.BitsPerComponent = IntegerParameter(parms, "BitsPerComponent", 8);
  result.Columns = IntegerParameter(parms, "Columns", 1);
  result.Predictor = IntegerParameter(parms, "Predictor", 1);
  return result;
}

}  // namespace

std::string TPDFStream::GetDecodedData(std::int64_t outputLimit) const {
  std::vector<std::string> filters;
  TPDFObject* filter = fDictionary->GetValue("Filter", true);
  if (const TPDFName* name = pdf_cast<TPDFName>(filter)) {
    filters.push_back(name->GetValue());
  } else if (const TPDFArray* array = pdf_cast<TPDFArray>(filter)) {
    for (std::int32_t i = 0; i < array->Count(); ++i)
      if (const TPDFName* item = pdf_cast<TPDFName>(array->GetItem(i))) filters.push_back(item->GetValue());
  }
  if (filters.empty()) return fRawData.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(outputLimit, 0)));

  TPDFObject* parmsObject = fDictionary->GetValue("DecodeParms", true);
  if (fDictionary->IndexOfKey("DecodeParms") < 0) parmsObject = fDictionary->GetValue("DP", true);
  std::vector<const TPDFDictionary*> parms(filters.size(), nullptr);
  if (const TPDFDictionary* single = pdf_cast<TPDFDictionary>(parmsObject)) {
    parms[0] = single;
  } else if (TPDFArray* list = pdf_cast<TPDFArray>(parmsObject)) {
    for (std::size_t i = 0; i < parms.size() && i < static_cast<std::size_t>(list->Count()); ++i) {
      TPDFObject* item = list->GetItem(static_cast<std::int32_t>(i));
      if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(item)) item = reference->Resolve();
      parms[i] = pdf_cast<TPDFDictionary>(item);
    }
  }

  std::string data = fRawData;
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const std::string& name = filters[i];
    if (name == "FlateDecode" || name == "Fl") {
      if (!parms[i]) {
        data = FlateDecompressText(data, outputLimit);
      } else {
        const TPDFFlateParms flate = PredictorParameters(parms[i]);
        data = flate.Predictor < 2 ? FlateDecompressText(data, outputLimit)
                                   : FlateDecodeWithPredictor(data, flate, outputLimit);
      }
    } else if (name == "ASCII85Decode" || name == "A85") {
      data = ASCII85DecodeText(data);
    } else if (name == "ASCIIHexDecode") {
      data = ASCIIHexDecodeText("<" + data + ">");
    } else if (name == "LZWDecode") {
      TPDFLZWDecompressor decoder;
      TPDFLZWParms lzw{};
      decoder.SetEarlyChange(true);
      if (parms[i]) {
        lzw = PredictorParameters(parms[i]);
        decoder.SetEarlyChange(IntegerParameter(parms[i], "EarlyChange", 1) == 1);
      }
      std::string decoded;
      decoder.DecodeWithParms(data, lzw, decoded, outputLimit);
      data = std::move(decoded);
    }
    // ASCII85 turns one "z" into four bytes: every stage, not only the inflating ones, keeps to the limit.
    if (static_cast<std::int64_t>(data.size()) > outputLimit)
      data.resize(static_cast<std::size_t>(std::max<std::int64_t>(outputLimit, 0)));
  }
  return data;
}

}  // namespace pvx
