// The text of one page of a direct-access document: the content-stream extractor for modes 0 to 2, the
// renderer in its text kind feeding the text funnel for modes 3 to 8.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/pdf_structure.h"
#include "engine/fonts/font_collection.h"

namespace pvx {

class TPDFIndRef;
class TSmartPDFDocument;

// The funnel settings the engine interface keeps and hands to every extraction.
struct TPDFTextOptions {
  double SpaceFactor = 0.7;
  bool SkipFontKey = false;
  bool SkipColorKey = false;
  bool SkipMatrixKey = false;
  bool BaselineBoxes = false;
};

// Fonts kept from one page of a document to the next: the collection of the extractor (modes 0 to 2), the
// one of the renderer's text kind (modes 3 to 8) and the structure holding the objects both were loaded
// from, so that a kept font never points into the objects of a page that is gone.
struct TPDFPageTextFonts {
  TPDFStructure Objects;  // first, so that the fonts go before the objects they were loaded from
  TPDFFontCollection Extractor;
  TPDFFontCollection Renderer;
};

// Replaces text with the text of the page in the mode: 0 running text, 1 and 2 one line per shown string
// (extractor), 3 blocks, 4 blocks per word, 5 and 6 the same with advances, 7 the laid-out page, 8 one line
// per block (funnel); any other mode gives an empty text. documentFonts is the document's own collection,
// which modes 0 to 2 load their fonts into (so that they stay loaded for later pages); this routine gives it
// the document's lookups and decryption and turns its outliners on. Modes 3 to 8 load theirs into a
// collection of this call. Both read the text of the appearances of the annotations the screen shows after
// the page's content. A page without a dictionary, or without content and annotations, gives an empty text.
void ExtractPageText(TSmartPDFDocument& document, TPDFFontCollection& documentFonts, TPDFIndRef* page,
                     std::int32_t mode, const TPDFTextOptions& options, std::u16string& text);
// The same with the fonts of every mode kept in fonts for later pages of the same document.
void ExtractPageText(TSmartPDFDocument& document, TPDFPageTextFonts& fonts, TPDFIndRef* page, std::int32_t mode,
                     const TPDFTextOptions& options, std::u16string& text);

}  // namespace pvx
