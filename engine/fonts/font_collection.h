// The fonts loaded for one rendering or text-extraction run: one record per font with its widths, glyph keys,
// texts, metrics, CID data and glyph outliner, an index by object number, and the current font. A font is
// loaded the first time its reference is selected (font_loader.cpp) and kept until the collection goes or
// a run over many pages drops it as unused (DropUnusedFonts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/font_encodings.h"
#include "engine/core/object_events.h"
#include "engine/core/predefined_cmaps.h"
#include "engine/core/string_list.h"
#include "engine/core/tobject.h"
#include "engine/fonts/cid_vertical_metrics.h"
#include "engine/fonts/font_rasterizer.h"
#include "engine/fonts/tounicode_cmap.h"

namespace pvx {

// The fonts a run over many pages keeps loaded although the page just done did not use them; beyond this
// many they go (a few hundred kilobytes each with their glyph caches).
inline constexpr std::size_t kFontsKeptBetweenPages = 64;

// One loaded font; a Type 0 font and its descendant share one record.
class TPDFFontCollectionData : public TObject {
public:
  // Of the reference the font was selected through; 0 for a font dictionary written directly.
  std::int32_t ObjectNumber = 0;
  // The text of the font dictionary written directly that the font was loaded from; empty for one selected
  // through a reference.
  std::string DirectText;
  // Advance widths of codes 0..255 in thousandths of an em.
  TCodeWidths Widths{};
  // The one ANSI character each code's glyph name stands for ("\0" when unknown), before ToUnicode.
  TCodeStrings AnsiTexts;
  std::string FaceName = "Arial";
  // nullptr when the font got no outliner.
  std::unique_ptr<TPDFFontRasterizer> Rasterizer;
  // The outliner is an installed face standing in for a font without program: a composite font picks its
  // glyphs by the characters its codes stand for, not by CIDs, which number another program's glyphs.
  bool StandIn = false;
  // How much narrower than the stand-in face the font's own widths make it (a narrow face): its glyphs are
  // drawn that much narrower, as other readers draw them; 1 when they are drawn as the face has them.
  double StandInWidthScale = 1;
  // The glyph key of each code 0..255.
  TCodeStrings GlyphNames;
  // A Type 0 font.
  bool IsComposite = false;
  // CID fonts only: "CID:n" entries and "Default", each carrying a width (cid_widths.h).
  std::unique_ptr<TParvixStringList> CIDWidths;
  // Thousandths of an em; 0 when nothing gives them.
  double Ascent = 0;
  double Descent = 0;
  // The Unicode text of each code of a simple font; U+0000 when nothing is known.
  TCodeWideStrings UnicodeTexts;
  TPDFCMap ToUnicodeRanges;
  // /LastChar capped at 255; 0 when absent.
  std::int32_t LastChar = 0;
  // The descendant's /CIDToGIDMap data: a big-endian glyph index per CID; empty for Identity and none.
  std::string CIDToGIDMap;
  // The codes of this composite font are one byte each.
  bool OneByteCodes = false;
  // The /Encoding name of a Type 0 font ("Identity-H"); empty for an embedded CMap and simple fonts.
  std::string EncodingName;
  // A CID font's Registry-Ordering-Supplement; empty for simple fonts.
  std::string CIDSystemInfo;
  // The code-to-CID map of a Type 0 font: a predefined CMap read from its file, or the embedded one; nullptr
  // for Identity-H and Identity-V, where a code is its CID.
  std::shared_ptr<const TParvixCMap> EncodingCMap;
  // The glyphs advance downwards (a CMap for vertical writing), by VerticalMetrics.
  bool Vertical = false;
  TCIDVerticalMetrics VerticalMetrics;
  // Why the font shows nothing (a CMap it names cannot be found); empty when it loaded.
  std::string LoadError;
  // Loaded or selected since the collection last dropped its unused fonts.
  bool UsedSinceDrop = true;
};

class TPDFFontCollection : public TObject {
public:
  // An empty collection: no fonts, flags off, no events, no current font.
  TPDFFontCollection();
  ~TPDFFontCollection() override;
  TPDFFontCollection(const TPDFFontCollection&) = delete;
  TPDFFontCollection& operator=(const TPDFFontCollection&) = delete;

  // Makes the font behind the reference current, loading it the first time.
  void SelectFont(TPDFIndRef* fontRef);
  // Makes the font of a dictionary written directly in a resource dictionary current, loading it the first
  // time a dictionary of that text is met; it joins the index (under number 0) at the next rebuild. Such a font
  // has no object number to find it by, and its text, not the dictionary object, names it: the object may be
  // parsed afresh for each page and go with it while the collection lives on.
  void LoadDirectFont(TPDFDictionary* fontDict);
  // Makes the font indexed under number current; nothing changes when there is none.
  void SelectFontByNumber(std::int32_t number);

  // The character codes of a string shown with the current composite font; with widths, the byte count of each
  // code where the encoding CMap tells codes of several lengths apart (0 elsewhere).
  void SplitCodes(std::string_view text, TParvixCodeList& codes, std::vector<std::int32_t>* widths = nullptr) const;
  // The CID of a code of the current composite font, through its encoding CMap: among the entries of the
  // code's own byte count first when width is given.
  std::uint16_t CodeToCID(std::uint32_t code, std::int32_t width = 0) const;
  // The Unicode text of one code of the current font; empty when nothing maps it.
  std::u16string CodeToUnicode(std::int32_t code) const;

  // OnLookup when set, else the reference's own resolution; other objects come back as they are.
  TPDFObject* LookupObject(TPDFObject* object) const;
  // Appends the record of one font (a dictionary or a reference to one), or completes the descendant's
  // record for a Type 0 font; the font's record is always the last of Fonts afterwards.
  void LoadFont(TPDFObject* font);

  // Once more than keep fonts are loaded, drops those that were neither loaded nor selected since the last
  // call, so that a run over many pages holds the fonts of the pages it is on and not of every page it has
  // passed (a book joined from many documents brings new fonts every few pages); then starts counting
  // afresh. A dropped font loads again when it is selected again. Call it between pages only: records
  // that go leave no pointer behind but Current, which becomes nullptr when its font goes.
  void DropUnusedFonts(std::size_t keep);

  // Indexes the records added since the last rebuild.
  void RebuildIndex();
  // The position in Fonts of the font indexed under number, or -1.
  std::int32_t IndexOfNumber(std::int32_t number) const;

  // The index: object numbers ascending, each with its font's position in Fonts.
  std::vector<std::int32_t> Numbers;
  std::vector<std::int32_t> Positions;
  // In load order.
  std::vector<std::unique_ptr<TPDFFontCollectionData>> Fonts;
  // Resolves the references met while fonts load; unset, a reference resolves through its structure.
  TPDFObjectLookupEvent OnLookup;
  // Called around every read of a font stream's data reached through a reference.
  TPDFStreamCryptEvent OnDecryptStream;
  TPDFStreamCryptEvent OnEncryptStream;
  TPDFFontCollectionData* Current = nullptr;
  // Whether loading builds outliners from FontFile, FontFile2 and Type 3 programs, for the standard fonts and
  // from installed faces; every creator sets it.
  bool BuildOutliners = false;
  // Whether the /Differences of a symbolic embedded TrueType font rename its glyph keys (text extraction).
  bool KeepSymbolicDifferences = false;
  // The load errors of the fonts loaded so far ("font NAME: ..."), in load order.
  std::vector<std::string> LoadErrors;

private:
  // asDescendant: loading the descendant of a Type 0 font, which may not nest another Type 0 font.
  void LoadFontRecord(TPDFObject* font, bool asDescendant);
};

}  // namespace pvx
