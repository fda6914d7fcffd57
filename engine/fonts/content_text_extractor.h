// The fast path of page-text extraction: a scan of the page's content stream that follows only the text-state
// and text-positioning operators and the user space (q, Q and cm; form XObjects read in place, the appearances
// of the page's annotations after the content), decodes shown strings through the font collection, and writes
// running text with blanks and line breaks guessed from the text positions (mode 0) or one comma-separated
// line per shown string (mode 2).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/font_encodings.h"
#include "engine/core/object_events.h"
#include "engine/core/ocg_states.h"
#include "engine/core/pdf_object.h"
#include "engine/core/string_list.h"
#include "engine/core/tobject.h"
#include "engine/fonts/font_collection.h"

namespace pvx {

// The most form XObjects one page's text reads, counting every time a form is shown, and the most bytes of
// form and appearance content it scans in all: forms that show one another many times over multiply with
// every level. The appearances of the page's annotations do not count among the forms: the page lists each
// one it shows.
inline constexpr std::int32_t kMaxFormsPerPage = 10000;
inline constexpr std::int64_t kMaxFormBytesPerPage = 16 << 20;
// Forms inside forms deeper than this are hostile.
inline constexpr int kMaxFormDepth = 12;

class TPDFExtractor : public TObject {
public:
  // A form's decoded content and the resources it reads, as the page reads them.
  struct TFormText {
    // False for an image or anything else shown by Do, which has no text.
    bool IsForm = false;
    std::string Content;
    // nullptr when the form reads the resources of the content that shows it.
    TPDFDictionary* Resources = nullptr;
  };
  // The page's Resources dictionary and the collection that loads its fonts; neither is owned.
  TPDFExtractor(TPDFDictionary& resources, TPDFFontCollection& fontCollection);
  TPDFExtractor(const TPDFExtractor&) = delete;
  TPDFExtractor& operator=(const TPDFExtractor&) = delete;

  // Scans content, then the appearances of the shown annotations of Page when it is set, and replaces text:
  // mode 0 running text, mode 2 a line per shown string ("x,y,colour,size,"font","text""); any other mode
  // gives an empty text.
  void ExtractText(std::string_view content, std::int32_t mode, std::u16string& text);

  TPDFObject* LookupObject(TPDFObject* object) const;
  // The text of the form the resources list under name, when it may be read now: a form not open already,
  // within the depth and the page's budget, which it is charged to. The form joins OpenForms; the caller
  // takes it off when done. nullptr for anything else.
  const TFormText* OpenForm(std::string_view name);
  // The same for an annotation's appearance stream, reached through reference, whatever its subtype; charged
  // to the page's bytes only.
  const TFormText* OpenAppearance(TPDFIndRef* reference);
  // The width of every CID of a composite font (which must have a width list), made the first time it is
  // asked for.
  const std::vector<std::int32_t>& CIDWidthsOf(const TPDFFontCollectionData& font);
  // Makes resources the ones whose fonts and forms the scan reads (a form's own, while its text is read).
  void SetResources(TPDFDictionary& resources);
  // The BaseFont name of the font resource, empty when there is none; cached per resource name.
  std::string FindBaseFontName(std::string_view resourceName);
  // Makes the font the Font dictionary lists under the name (by reference or written in place) the
  // collection's current one and returns it; nullptr when there is none.
  TPDFFontCollectionData* SelectFontResource(std::string_view resourceName);

  // The fill colour as "#" and six hexadecimal digits, blue first.
  std::string ColorText = "#000000";
  TPDFDictionary* PageResources;
  // The page whose annotations the screen shows are read after its content, as they are drawn; not owned.
  const TPDFDictionary* Page = nullptr;
  // The visibility of the document's optional-content groups, which hide the annotations that name them.
  TPVXOCGStateList OCGStates;
  TPDFObjectLookupEvent OnLookup;
  // When set, resolves the page's annotations and what their appearances are found through to objects parsed
  // afresh for the extractor alone, which it releases once an annotation is read: a page of tens of thousands
  // of annotations keeps none of them. Unset, they are resolved through OnLookup and kept.
  TPDFObjectLookupEvent OnLookupOnce;
  // Read around the content of a form XObject of an encrypted document.
  TPDFStreamCryptEvent OnDecryptStream;
  TPDFStreamCryptEvent OnEncryptStream;
  // The object numbers of the forms whose text is being read, outermost first. Numbers, not objects: each
  // lookup may parse an object afresh.
  std::vector<std::int32_t> OpenForms;
  // The forms of the page met so far, by object number: each is looked up and decoded once per page.
  std::map<std::int32_t, TFormText> FormTexts;
  // What is left of the page's budget of forms and form bytes.
  std::int32_t FormsLeft = kMaxFormsPerPage;
  std::int64_t FormBytesLeft = kMaxFormBytesPerPage;
  // The tables of CIDWidthsOf, for the fonts of the collection, which keeps them as long as it lives.
  std::map<const TPDFFontCollectionData*, std::vector<std::int32_t>> CIDWidthTables;
  // Resource names compare case-sensitively, as PDF names do.
  TParvixCaseSensitiveStringList BaseFontCacheKeys;
  TParvixCaseSensitiveStringList BaseFontCacheNames;
  TPDFFontCollection* FontCollection;
  TPDFDictionary* FontDictionary = nullptr;
  // The standard encoding's glyph names, whose texts stand until a font is selected, and those texts: made
  // once for the page, not for every form and appearance it shows.
  TCodeStrings GlyphNames;
  TCodeStrings StandardTexts;

private:
  // The stream reference reaches, as OpenForm and OpenAppearance open it: a form XObject, counted among the
  // page's forms, or an appearance.
  const TFormText* OpenStream(TPDFIndRef* reference, bool appearance);
};

}  // namespace pvx
