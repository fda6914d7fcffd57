#include "engine/fonts/encoding_cmaps.h"

#include "engine/core/cmap_files.h"
#include "engine/core/cmap_parser.h"
#include "engine/core/pdf_object.h"
#include "engine/core/predefined_cmaps.h"

namespace pvx {

namespace {

// A stream's /UseCMap may name another stream, which may name a third: only this many are followed.
constexpr int kMaxEmbeddedDepth = 2;

std::unique_ptr<TParvixCMap> ParseProgram(const std::string& program) {
  TPVXBuffer buffer;
  buffer.SetString(program);
  return TParvixCMapParser().Parse(buffer);
}

TEncodingCMap EmbeddedAtDepth(TPDFObject* value, const TFontStreamEvents& events, int depth) {
  TEncodingCMap result;
  std::unique_ptr<TParvixCMap> map;
  const TPDFStream* stream = nullptr;
  ReadFontStream(value, events, [&](TPDFStream& read) {
    stream = &read;
    map = ParseProgram(read.GetDecodedData());
  });
  if (!map) return result;
  const TPDFDictionary* dictionary = stream->Dictionary();
  TPDFObject* use = dictionary ? LookupObject(dictionary->GetValue("UseCMap"), events.Lookup) : nullptr;
  TEncodingCMap base;
  if (const TPDFName* name = pdf_cast<TPDFName>(use)) {
    base = NamedEncodingCMap(name->GetValue());
  } else if (pdf_cast<TPDFStream>(use) && depth < kMaxEmbeddedDepth) {
    base = EmbeddedAtDepth(dictionary->GetValue("UseCMap"), events, depth + 1);
  }
  if (base.Map) map->AddMissing(*base.Map);
  // Without the base the program's own entries still draw; a program of nothing but usecmap shows nothing.
  if (map->EntryCount() == 0) result.Error = base.Error;
  const TPDFNumeric* wmode =
      dictionary ? pdf_cast<TPDFNumeric>(LookupObject(dictionary->GetValue("WMode"), events.Lookup)) : nullptr;
  result.Vertical = map->WMode() == 1 || (wmode && wmode->GetInteger() == 1);
  if (map->EntryCount() > 0 || !map->CodeSpaceRanges().empty()) result.Map = std::move(map);
  return result;
}

}  // namespace

TEncodingCMap NamedEncodingCMap(std::string_view name) {
  TEncodingCMap result;
  result.Vertical = name.ends_with("-V");
  if (name == "Identity-H" || name == "Identity-V") return result;
  result.Map = LoadCMapFile(name);
  if (result.Map) {
    result.Vertical = result.Vertical || result.Map->WMode() == 1;
    return result;
  }
  if (name == "UniJIS-UCS2-H") return result;  // the carried tables take its codes for CIDs
  if (const std::int32_t resource = PredefinedCMapResource(name)) {
    // The carried table, owned by the process: the pointer does not own it.
    result.Map = std::shared_ptr<const TParvixCMap>(std::shared_ptr<const TParvixCMap>(), &PredefinedCMap(resource));
    return result;
  }
  std::string folders;
  for (const std::string& folder : CMapSearchPath()) folders += (folders.empty() ? "" : ":") + folder;
  result.Error = "CMap " + std::string(name) + " not found (searched " + folders + ")";
  return result;
}

TEncodingCMap EmbeddedEncodingCMap(TPDFObject* value, const TFontStreamEvents& events) {
  return EmbeddedAtDepth(value, events, 0);
}

}  // namespace pvx
