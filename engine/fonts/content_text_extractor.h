// The fast path of page-text extraction: a scan of the page's content stream that follows only the text-state
// and text-positioning operators (no graphics state; form XObjects read in place), decodes shown strings through the font
// collection, and writes running text with blanks and line breaks guessed from the text positions (mode 0)
// or one comma-separated line per shown string (mode 2).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/font_encodings.h"
#include "engine/core/object_events.h"
#include "engine/core/pdf_object.h"
#include "engine/core/string_list.h"
#include "engine/core/tobject.h"
#include "engine/fonts/font_collection.h"

namespace pvx {

class TPDFExtractor : public TObject {
public:
  // The page's Resources dictionary and the collection that loads its fonts; neither is owned.
  TPDFExtractor(TPDFDictionary& resources, TPDFFontCollection& fontCollection);
  TPDFExtractor(const TPDFExtractor&) = delete;
  TPDFExtractor& operator=(const TPDFExtractor&) = delete;

  // Scans content and replaces text: mode 0 running text, mode 2 a line per shown string ("x,y,colour,size,
  // "font","text""); any other mode gives an empty text.
  void ExtractText(std::string_view content, std::int32_t mode, std::u16string& text);

  TPDFObject* LookupObject(TPDFObject* object) const;
  // Makes resources the ones whose fonts and forms the scan reads (a form's own, while its text is read).
  void SetResources(TPDFDictionary& resources);
  // The BaseFont name of the font resource, empty when there is none; cached per resource name.
  std::string FindBaseFontName(std::string_view resourceName);
  // The reference under which the Font dictionary lists the resource, or nullptr.
  TPDFIndRef* FindFontReference(std::string_view resourceName) const;

  // The fill colour as "#" and six hexadecimal digits, blue first.
  std::string ColorText = "#000000";
  TPDFDictionary* PageResources;
  TPDFObjectLookupEvent OnLookup;
  // Read around the content of a form XObject of an encrypted document.
  TPDFStreamCryptEvent OnDecryptStream;
  TPDFStreamCryptEvent OnEncryptStream;
  // The forms whose text is being read, outermost first.
  std::vector<const TPDFStream*> OpenForms;
  // Resource names compare case-sensitively, as PDF names do.
  TParvixCaseSensitiveStringList BaseFontCacheKeys;
  TParvixCaseSensitiveStringList BaseFontCacheNames;
  TPDFFontCollection* FontCollection;
  TPDFDictionary* FontDictionary = nullptr;
  // The standard encoding's glyph names, whose texts stand until a font is selected.
  TCodeStrings GlyphNames;
};

}  // namespace pvx
