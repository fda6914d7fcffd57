#include "engine/fonts/type3_rasterizer.h"

#include "engine/fonts/font_matrix.h"
#include "engine/fonts/font_streams.h"

namespace pvx {

bool TPDFType3Rasterizer::DrawGlyph(TPDFGenericCanvas&, const TPDFMatrix&, double, double,
                                    std::string_view glyphKey) {
  return CharNames.IndexOf(glyphKey) >= 0;
}

void TPDFType3Rasterizer::LoadFont(TPDFDictionary* fontDict) {
  FontDict = fontDict;
  FontMatrix = {1, 0, 0, 1, 0, 0};
  if (!fontDict) return;
  // An element that is no number, or is missing from a short array, keeps the identity's: a short
  // [0.001 0 0 0.001] still scales its glyphs down.
  if (const TPDFArray* matrix = pdf_cast<TPDFArray>(LookupObject(fontDict->GetValue("FontMatrix"))))
    FontMatrix = ReadFontMatrix(matrix, FontMatrix);
  const TPDFDictionary* procedures = pdf_cast<TPDFDictionary>(LookupObject(fontDict->GetValue("CharProcs")));
  if (!procedures) return;
  const TFontStreamEvents events{OnLookup, OnDecryptStream, OnEncryptStream};
  std::int64_t budget = kMaxType3ProcedureBytes;
  for (std::int32_t i = 0; i < procedures->Count(); ++i) {
    const TPDFDictionaryEntry entry = procedures->GetEntry(i);
    if (!entry.Key) continue;
    std::string content;
    // Only a procedure reached through a reference is read: streams are indirect objects.
    if (pdf_cast<TPDFIndRef>(entry.Value) && budget > 0) {
      content = FontStreamData(entry.Value, events);
      if (static_cast<std::int64_t>(content.size()) > budget) content.clear();
      budget -= static_cast<std::int64_t>(content.size());
    }
    CharNames.Add(entry.Key->GetValue());
    CharProcs.Add(content);
  }
}

std::string TPDFType3Rasterizer::GetCharProc(std::string_view glyphName) const {
  const std::int32_t index = CharNames.IndexOf(glyphName);
  return index >= 0 ? CharProcs.Get(index) : std::string();
}

TPDFObject* TPDFType3Rasterizer::LookupObject(TPDFObject* object) const { return pvx::LookupObject(object, OnLookup); }

}  // namespace pvx
