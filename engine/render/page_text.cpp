#include "engine/render/page_text.h"

#include <stdexcept>

#include "engine/core/direct_access_document.h"
#include "engine/fonts/content_text_extractor.h"
#include "engine/fonts/font_collection.h"
#include "engine/fonts/text_funnel.h"
#include "engine/render/renderer.h"

namespace pvx {

void ExtractPageText(TSmartPDFDocument& document, TPDFFontCollection& documentFonts, TPDFIndRef* page,
                     std::int32_t mode, const TPDFTextOptions& options, std::u16string& text) {
  text.clear();
  // Every object parsed for this page lives in this structure; the document's lookups go into it.
  TPDFStructure temporary;
  struct TRouteLookups {
    TSmartPDFDocument& Document;
    ~TRouteLookups() { Document.SetTemporaryStructure(nullptr); }
  } route{document};
  document.SetTemporaryStructure(&temporary);
  const TPDFObjectLookupEvent lookup = [&document](TPDFIndRef* reference) { return document.LookupObject(reference); };
  // Both do nothing for a document that is not encrypted.
  const TPDFStreamCryptEvent decrypt = [&document](TPDFStream* stream, TPDFIndRef* reference) {
    document.DecryptStream(stream, reference);
  };
  const TPDFStreamCryptEvent encrypt = [&document](TPDFStream* stream, TPDFIndRef* reference) {
    document.EncryptStream(stream, reference);
  };

  TPDFDictionary* pageDict = document.ResolveDictionary(page);
  std::string content;
  if (pageDict) document.GetPageContent(page, &temporary, content);
  if (!pageDict || content.empty()) return;
  TPDFObject* resourcesEntry = document.FindInheritedKey(pageDict, "Resources");
  if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(resourcesEntry))
    resourcesEntry = document.GetObject(reference->ObjectNumber(), &temporary);
  TPDFDictionary* resources = pdf_cast<TPDFDictionary>(resourcesEntry);
  if (mode == 1) mode = 2;

  if (mode >= 3 && mode <= 8) {
    TPDFFontCollection fonts;
    fonts.BuildOutliners = true;
    fonts.KeepSymbolicDifferences = true;
    fonts.OnLookup = lookup;
    TPDFRenderer renderer(fonts);
    renderer.OnLookup = lookup;
    renderer.OnDecrypt = decrypt;
    renderer.OnEncrypt = encrypt;
    renderer.Kind = TPDFRenderKind::Text;
    renderer.PageDict = pageDict;
    TPDFTextFunnel& funnel = *renderer.Funnel;
    funnel.PageHeight = document.PageHeight(page);
    funnel.SplitAtBlanks = mode == 4 || mode == 6;
    funnel.WriteAdvances = mode == 5 || mode == 6;
    funnel.SpaceFactor = options.SpaceFactor;
    const bool layout = mode == 7 || mode == 8;
    funnel.SkipFontKey = options.SkipFontKey || layout;
    funnel.SkipColorKey = options.SkipColorKey || layout;
    funnel.SkipMatrixKey = options.SkipMatrixKey || layout;
    funnel.BaselineBoxes = options.BaselineBoxes || layout;
    renderer.RenderPage();
    if (mode == 7) {
      funnel.BuildLineChains();
      funnel.WriteLayoutText(text);
    } else if (mode == 8) {
      funnel.WriteBlockLines(text);
    } else {
      funnel.WriteBlocks(text);
    }
    return;
  }
  if (!resources) throw std::runtime_error("The page has no resources");
  // Without the document's lookups every reference inside a font (descriptor, program, encoding, ToUnicode)
  // would stay unresolved, and the font would read as the standard encoding; without its program the
  // encoding built into a Type 1 font would be lost.
  documentFonts.BuildOutliners = true;
  documentFonts.OnLookup = lookup;
  documentFonts.OnDecryptStream = decrypt;
  documentFonts.OnEncryptStream = encrypt;
  TPDFExtractor extractor(*resources, documentFonts);
  extractor.OnLookup = lookup;
  extractor.OnDecryptStream = decrypt;
  extractor.OnEncryptStream = encrypt;
  extractor.ExtractText(content, mode, text);
}

}  // namespace pvx
