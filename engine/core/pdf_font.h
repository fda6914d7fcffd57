// Font resources of a document being edited: a standard font that the document adds as a new font
// dictionary, or an existing font dictionary wrapped for reuse, with its widths, metrics and the map from
// Unicode to the codes that show it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/cmap.h"
#include "engine/core/pdf_structure.h"

namespace pvx {

enum class TPDFFontKind : std::uint8_t {
  Unknown = 0,
  Standard = 1,  // one of the 14 standard fonts
  TrueType = 2,
  EmbeddedTrueType = 3,  // TrueType with /FontFile2 in its descriptor
  Type1 = 5,             // not a standard font
  Type3 = 7,
  CIDFontType0 = 8,  // the descendant of a Type0 font
  CIDFontType2 = 9,
};

// The code-to-width table a font carries, empty until a writer of text fills it.
class TParvixWidthLookup : public TObject {
public:
  std::int32_t CodeCount = 0;
  bool Sorted = false;
  std::vector<std::uint16_t> Codes;
  std::vector<std::int32_t> Widths;
};

struct TPDFFontBox {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

class TPDFFont : public TObject {
public:
  TPDFFont(TPDFStructure* owner, std::string resourceName);

  // Makes the font a new standard-font dictionary for /BaseFont name, with the widths and metrics of standard
  // font index (1..14), registered as an indirect object through the owner's OnMakeIndirect event.
  void AddStandardFont(std::string_view name, std::int32_t index);
  // Wraps the existing font dictionary that ref points to (for a Type0 font, its first descendant).
  void LoadFromObject(TPDFIndRef* ref);
  // Replaces the character map by Unicode -> code of a base encoding ("MacRomanEncoding"; any other name
  // WinAnsi) changed by a /Differences array (may be nullptr).
  void SetEncoding(std::string_view name, const TPDFArray* differences);
  // The widths of codes 32..254 of Symbol (13) or ZapfDingbats (14); 223 zeros for any other index.
  static std::vector<std::int32_t> GetSymbolicWidths(std::int32_t index);

  TPDFStructure* Owner() const { return fOwner; }
  const std::string& ResourceName() const { return fResourceName; }
  // The /BaseFont name.
  const std::string& FontFamily() const { return fFontFamily; }
  // The descriptor's /FontFamily.
  const std::string& DescriptorFamily() const { return fDescriptorFamily; }
  // nullptr until the font was added or loaded, and for a standard font whose owner could not register it.
  TPDFIndRef* Reference() const { return fReference; }
  TPDFFontKind Kind() const { return fKind; }
  // In 1/1000 text-space units, indexed by code - FirstChar (simple fonts) or by CID (CID fonts).
  const std::vector<std::int32_t>& Widths() const { return fWidths; }
  std::int32_t FirstChar() const { return fFirstChar; }
  std::int32_t LastChar() const { return fLastChar; }
  std::int32_t Ascent() const { return fAscent; }
  std::int32_t Descent() const { return fDescent; }
  const TPDFFontBox& BoundingBox() const { return fBoundingBox; }
  // For a Type0 font, its descendant.
  TPDFDictionary* FontDictionary() const { return fFontDictionary; }
  // Unicode (2-byte keys) -> code for the standard fonts and for set encodings; for a Type0 font with
  // /ToUnicode, that map (code -> Unicode text).
  const TParvixCMap& CharacterMap() const { return *fCharacterMap; }
  const TParvixWidthLookup& WidthLookup() const { return fWidthLookup; }

private:
  void SetStandardMetrics(std::int32_t index);
  void ReadEncoding();
  void ReadDescriptor();
  void ReadWidths();
  void ReadCIDWidths(const TPDFArray& w);

  TPDFStructure* fOwner;
  std::string fResourceName;
  std::string fFontFamily;
  std::string fDescriptorFamily;
  TPDFIndRef* fReference = nullptr;
  TPDFFontKind fKind = TPDFFontKind::Unknown;
  std::vector<std::int32_t> fWidths;
  std::int32_t fFirstChar = 0;
  std::int32_t fLastChar = 0;
  std::int32_t fAscent = 0;
  std::int32_t fDescent = 0;
  TPDFFontBox fBoundingBox;
  TPDFDictionary* fFontDictionary = nullptr;
  std::unique_ptr<TParvixCMap> fCharacterMap;
  TParvixWidthLookup fWidthLookup;
};

// Widths of codes 24..255 (slot code - 24) of standard font index under encoding type 0 Standard,
// 1 MacRoman, 2 WinAnsi or 3 PDFDoc (other types: Standard); Symbol and ZapfDingbats by their own codes.
std::vector<std::int32_t> StandardFontWidths(std::int32_t encodingType, std::int32_t index);

}  // namespace pvx
