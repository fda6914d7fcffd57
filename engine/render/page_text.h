// The text of one page of a direct-access document: the content-stream extractor for modes 0 to 2, the
// renderer in its text kind feeding the text funnel for modes 3 to 8.
#pragma once

#include <cstdint>
#include <string>

namespace pvx {

class TPDFFontCollection;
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

// Replaces text with the text of the page in the mode: 0 running text, 1 and 2 one line per shown string
// (extractor), 3 blocks, 4 blocks per word, 5 and 6 the same with advances, 7 the laid-out page, 8 one line
// per block (funnel); any other mode gives an empty text. documentFonts is the document's own collection,
// which modes 0 to 2 load their fonts into (so that they stay loaded for later pages); this routine gives it
// the document's lookups and decryption and turns its outliners on. A page without a dictionary or content
// gives an empty text;
// modes 0 to 2 on a page without resources raise std::runtime_error.
void ExtractPageText(TSmartPDFDocument& document, TPDFFontCollection& documentFonts, TPDFIndRef* page,
                     std::int32_t mode, const TPDFTextOptions& options, std::u16string& text);

}  // namespace pvx
