#include "fuzz/fuzz_pages.h"

#include <exception>

#include "engine/api/parvix.h"
#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_reader.h"
#include "engine/fonts/font_collection.h"
#include "engine/render/page_render.h"
#include "engine/render/page_text.h"
#include "platform/os/stream.h"

namespace pvx::fuzz {

namespace {

// Small enough that a page costs little, large enough that glyphs and images cover several pixels.
constexpr std::int32_t kRenderDpi = 18;

}  // namespace

void ExercisePage(const std::string& file) {
  TParvix api;
  if (api.LoadFromString(file, u"") == 1) {
    TMemoryStream picture;
    api.RenderPageToStream(kRenderDpi, 1, kFormatBMP, picture);
  }
  try {
    TByteViewStream stream(file);
    TSmartPDFReader reader(stream);
    if (reader.Status() != TSmartPDFReader::kLoaded) return;
    TSmartPDFInfo information(reader, u"");
    TSmartPDFDocument document(reader);
    document.SetInformation(&information);
    TPDFIndRef* page = document.FindPageRef(1);
    if (!page) return;
    TPDFFontCollection fonts;
    for (const std::int32_t mode : {0, 3}) {
      std::u16string text;
      ExtractPageText(document, fonts, page, mode, TPDFTextOptions(), text);
    }
  } catch (const std::exception&) {
    // Documented failures of the extractor (a page without resources) are answers, not findings.
  }
}

}  // namespace pvx::fuzz
