#include "engine/render/page_text.h"

#include <unordered_map>
#include <utility>

#include "engine/core/direct_access_document.h"
#include "engine/core/optional_content.h"
#include "engine/fonts/content_text_extractor.h"
#include "engine/fonts/font_collection.h"
#include "engine/fonts/text_funnel.h"
#include "engine/render/renderer.h"

namespace pvx {

namespace {

// renderFonts and fontObjects: the kept collection of modes 3 to 8 and the structure of the kept fonts'
// objects, or nullptr for a collection of this call and fonts parsed with the page's objects.
void ExtractText(TSmartPDFDocument& document, TPDFFontCollection& documentFonts, TPDFFontCollection* renderFonts,
                 TPDFStructure* fontObjects, TPDFIndRef* page, std::int32_t mode, const TPDFTextOptions& options,
                 std::u16string& text) {
  text.clear();
  // Every object parsed for this page lives in this structure; the document's lookups go into it.
  TPDFStructure temporary;
  struct TRouteLookups {
    TSmartPDFDocument& Document;
    ~TRouteLookups() { Document.SetTemporaryStructure(nullptr); }
  } route{document};
  document.SetTemporaryStructure(&temporary);
  // The renderer looks a page's ancestors up again for every inherited key, and a flat page tree's root holds
  // a reference to every page: a dictionary is parsed once for the page and then served as it is. Streams
  // are parsed afresh, as their data is decrypted and encrypted again around each read.
  std::unordered_map<std::int32_t, TPDFObject*> dictionaries;
  const TPDFObjectLookupEvent lookup = [&document, &dictionaries](TPDFIndRef* reference) -> TPDFObject* {
    if (!reference) return nullptr;
    const auto found = dictionaries.find(reference->ObjectNumber());
    if (found != dictionaries.end()) return found->second;
    TPDFObject* object = document.LookupObject(reference);
    if (pdf_cast<TPDFDictionary>(object)) dictionaries.emplace(reference->ObjectNumber(), object);
    return object;
  };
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
  // A page without content may still show the text of its annotations.
  if (!pageDict || (content.empty() && !pageDict->GetValue("Annots"))) return;
  TPDFObject* resourcesEntry = document.FindInheritedKey(pageDict, "Resources");
  if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(resourcesEntry))
    resourcesEntry = document.GetObject(reference->ObjectNumber(), &temporary);
  // A page without resources simply has none; its text is read all the same.
  TPDFDictionary* resources = pdf_cast<TPDFDictionary>(resourcesEntry);
  if (!resources) resources = temporary.NewDictionary();
  if (mode == 1) mode = 2;
  // Annotations (and, in the funnel, forms) in optional-content groups that are off are not read, as they are
  // not drawn.
  TPVXOCGStateList ocgStates;
  if (const TPDFDictionary* catalog = document.Root()) DefaultOCGStates(*catalog, lookup, ocgStates);

  // A collection may outlive this call: its lookups never reach the page's memo.
  const TPDFObjectLookupEvent fontLookup =
      fontObjects ? TPDFObjectLookupEvent([&document, fontObjects](TPDFIndRef* reference) {
        return reference ? document.GetObject(reference->ObjectNumber(), fontObjects) : nullptr;
      })
                  : TPDFObjectLookupEvent([&document](TPDFIndRef* reference) { return document.LookupObject(reference); });

  if (mode >= 3 && mode <= 8) {
    TPDFFontCollection callFonts;
    TPDFFontCollection& fonts = renderFonts ? *renderFonts : callFonts;
    fonts.BuildOutliners = true;
    fonts.KeepSymbolicDifferences = true;
    fonts.OnLookup = fontLookup;
    // A collection kept from an earlier page starts this one without a current font, as a new one would.
    fonts.Current = nullptr;
    TPDFRenderer renderer(fonts);
    renderer.OnLookup = lookup;
    renderer.OnDecrypt = decrypt;
    renderer.OnEncrypt = encrypt;
    renderer.Kind = TPDFRenderKind::Text;
    renderer.OCGStates = std::move(ocgStates);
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
  // Without the document's lookups every reference inside a font (descriptor, program, encoding, ToUnicode)
  // would stay unresolved, and the font would read as the standard encoding; without its program the
  // encoding built into a Type 1 font would be lost.
  documentFonts.BuildOutliners = true;
  documentFonts.OnLookup = fontLookup;
  documentFonts.Current = nullptr;
  documentFonts.OnDecryptStream = decrypt;
  documentFonts.OnEncryptStream = encrypt;
  TPDFExtractor extractor(*resources, documentFonts);
  extractor.OnLookup = lookup;
  // Annotations are read once each: parsed afresh, outside the page's memo, and released when read.
  extractor.OnLookupOnce = [&document](TPDFIndRef* reference) { return document.LookupObject(reference); };
  extractor.OnDecryptStream = decrypt;
  extractor.OnEncryptStream = encrypt;
  extractor.Page = pageDict;
  extractor.OCGStates = std::move(ocgStates);
  extractor.ExtractText(content, mode, text);
}

}  // namespace

void ExtractPageText(TSmartPDFDocument& document, TPDFFontCollection& documentFonts, TPDFIndRef* page,
                     std::int32_t mode, const TPDFTextOptions& options, std::u16string& text) {
  ExtractText(document, documentFonts, nullptr, nullptr, page, mode, options, text);
}

void ExtractPageText(TSmartPDFDocument& document, TPDFPageTextFonts& fonts, TPDFIndRef* page, std::int32_t mode,
                     const TPDFTextOptions& options, std::u16string& text) {
  ExtractText(document, fonts.Extractor, &fonts.Renderer, &fonts.Objects, page, mode, options, text);
}

}  // namespace pvx
