// libFuzzer target: the direct-access reader and its security handler. The file is opened with no password
// and, when encrypted, with the usual test passwords; its objects are read (decrypted), its page tree
// walked, and the text of page 1 extracted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/direct_access_reader.h"
#include "engine/core/pdf_structure.h"
#include "engine/fonts/font_collection.h"
#include "engine/render/page_text.h"
#include "platform/os/stream.h"

namespace {

// Objects read per file: enough for every seed, few enough that a huge cross-reference costs little.
constexpr std::int32_t kMaxObjectsRead = 2000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pvx::TByteViewStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    pvx::TSmartPDFReader reader(stream);
    if (reader.Status() != pvx::TSmartPDFReader::kLoaded) return 0;
    pvx::TSmartPDFInfo information(reader, u"");
    for (const char16_t* password : {u"user", u"owner", u"user1", u"owner1"}) {
      if (information.CheckPassword(password)) {
        information.SetPassword(password);
        break;
      }
    }
    for (std::int32_t item = 0; item <= 13; ++item) information.GetSecurityValue(item);
    pvx::TSmartPDFDocument document(reader);
    document.SetInformation(&information);
    pvx::TPDFStructure scratch;
    for (std::int32_t number = 1; number <= std::min(document.MaxObjectNumber(), kMaxObjectsRead); ++number)
      document.GetObject(number, &scratch);
    const std::int32_t pages = document.PageCount();
    for (std::int32_t n = 1; n <= std::min(pages, 3); ++n) document.FindPageRef(n);
    if (pvx::TPDFIndRef* page = document.FindPageRef(1)) {
      pvx::TPDFFontCollection fonts;
      std::u16string text;
      pvx::ExtractPageText(document, fonts, page, 0, pvx::TPDFTextOptions(), text);
    }
  } catch (const std::exception&) {
    // The reader's documented failures on unreadable files.
  }
  return 0;
}
