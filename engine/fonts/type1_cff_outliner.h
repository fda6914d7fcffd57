// The glyph outliner of Type 1 font programs and of CFF font programs (bare, or inside an OpenType font's
// "CFF " table). A reader fills it once: the Type 1 reader (type1_font_program.cpp) or the CFF reader
// (cff_font.cpp). A glyph's charstring is interpreted at its first draw (type1_charstrings.cpp,
// type2_charstrings.cpp) into an outline command list, which is recorded as a shape in glyph space and cached
// under the glyph key; later draws only replay the shape.
//
// The outline command list is a list of text entries: a bare word or number, or a name followed by "(", its
// arguments separated by "," and ")". The interpreters copy operands into entries; DrawGlyph adds them up.
// Font data is untrusted: nothing here raises on it, and interpretation is bounded per glyph.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/font_encodings.h"
#include "engine/core/generic_canvas.h"
#include "engine/core/object_events.h"
#include "engine/core/pdf_structure.h"
#include "engine/fonts/font_rasterizer.h"
#include "platform/os/stream.h"

namespace pvx {

// Charstrings (or subroutines) addressed by position.
using TCharStringList = std::vector<std::string>;

// Interpreting one glyph runs at most this many charstring bytes, subroutine calls and accent components
// included: a real glyph needs a few kilobytes, while calls that fan out could otherwise run for ages.
inline constexpr std::int64_t kMaxGlyphProgramBytes = 256 * 1024;

class TPDFType1Decoder : public TPDFFontRasterizer {
public:
  TPDFType1Decoder();
  ~TPDFType1Decoder() override;
  TPDFType1Decoder(const TPDFType1Decoder&) = delete;
  TPDFType1Decoder& operator=(const TPDFType1Decoder&) = delete;

  // Adds the glyph's outline to canvas (GlyphScale applied first, in glyph space). True when the glyph's command
  // list ended with "endchar" at its first draw; a key drawn again gives true whatever the first draw found.
  bool DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                 std::string_view glyphKey) override;
  // 1.0 for Type 1; for CFF the first FontMatrix value times 1000.
  double GetGlyphScale() const override { return GlyphScale; }

  void GetEncoding(TCodeStrings& names) const { names = BuiltInEncoding; }
  // The charstring of a glyph key (a glyph name first; "GID:n" tries "CID:n", then glyph index n); empty when
  // there is none. Sets CurrentFD to the glyph's font dict, or -1.
  std::string GetCharString(std::string_view glyphKey);
  // Fills Commands for the key, through CommandCache; false when the glyph has no charstring.
  bool BuildGlyphCommands(std::string_view glyphKey);

  // Type 1 reader, called in this order by the loader. SplitFontFile cuts the FontFile stream into its three
  // parts by Length1/2/3; ParseFontProgram reads FontDict and BuiltInEncoding from the clear text;
  // ReadPrivateDict deciphers the private part and reads lenIV, Subrs and CharStrings.
  bool SplitFontFile(TPDFStream& stream);
  bool ParseFontProgram();
  bool ReadPrivateDict();
  // The Type 1 cipher (eexec key 55665, charstring key 4330): starts after an "eexec" and a separator when the
  // data holds one, drops the first skip plain bytes.
  static std::string Decrypt(std::string_view data, std::uint16_t key, std::uint16_t skip);
  // Splits a text part into tokens; in the private part it learns the read-string, end-of-definition and put
  // procedure names, cuts Subrs into Subrs and CharStrings bytes into single tokens.
  void Tokenize(std::string_view text, std::vector<std::string>& tokens);

  // CFF reader. LoadCFF reads from the stream's position to its end; false only for an OpenType font without
  // CFF data.
  bool LoadCFFStream(TPDFStream& stream);
  bool LoadCFF(TStream& source);

  // The charstring interpreters behind BuildGlyphCommands.
  bool BuildType1Commands(std::string_view glyphKey);
  bool BuildType2Commands(std::string_view glyphKey);

  // One glyph per position: its key and its charstring (Type 1: still enciphered).
  const std::vector<std::string>& GlyphNames() const { return fGlyphNames; }
  const TCharStringList& CharStrings() const { return fCharStrings; }
  void AddGlyph(std::string name, std::string charString);
  void ClearGlyphs();

  // Type 1: the Subrs as stored (still enciphered), each written under the number in SubrNumbers at the same
  // position. CFF: the top font's local subroutines, by position (SubrNumbers stays empty).
  TCharStringList Subrs;
  std::vector<std::int32_t> SubrNumbers;
  TCharStringList GlobalSubrs;
  // CID-keyed CFF: the local subroutines of each font dict, and the font dict of each glyph index.
  std::vector<TCharStringList> FDSubrs;
  std::vector<std::int32_t> FDSelect;
  // CID-keyed CFF: the size of each font dict's glyphs relative to GlyphScale, from its own FontMatrix.
  std::vector<double> FDGlyphScales;
  // Owns every dictionary parsed from font program text.
  TPDFStructure Structure;
  // The dictionary of the Type 1 clear text.
  TPDFDictionary* FontDict = nullptr;
  std::string ClearText;
  std::string EncryptedText;
  std::string TrailerText;
  // The outline command list of the glyph being built.
  std::vector<std::string> Commands;
  // The font dict of the glyph fetched last, or -1.
  std::int32_t CurrentFD = -1;
  std::string RDToken = "RD";
  std::string NDToken = "ND";
  std::string NPToken = "NP";
  std::int32_t CharstringType = 1;
  TCodeStrings BuiltInEncoding;
  double GlyphScale = 1.0;
  std::map<std::string, std::vector<std::string>, std::less<>> CommandCache;
  bool IsCIDKeyed = false;
  // Resolves indirect Length1/2/3 of a FontFile stream; apart from the base class's OnLookup.
  TPDFObjectLookupEvent OnObjectLookup;
  // Lead bytes of every Type 1 charstring; -1: charstrings are not enciphered.
  std::int32_t LenIV = 4;
  // A glyph outline in the glyph space of its font dict, and that space's size relative to GlyphScale.
  struct TGlyphShape {
    TPDFGenericShape Shape;
    double Scale = 1;
  };
  // Glyph outlines by key.
  std::map<std::string, TGlyphShape, std::less<>> ShapeCache;

private:
  std::vector<std::string> fGlyphNames;
  TCharStringList fCharStrings;
  // The first glyph of each name.
  std::unordered_map<std::string, std::int32_t> fGlyphIndex;
};

// An outline command entry: name(arg1,arg2,...).
std::string OutlineCommand(std::string_view name, std::span<const std::string> arguments);
inline std::string OutlineCommand(std::string_view name, std::initializer_list<std::string> arguments) {
  return OutlineCommand(name, std::span<const std::string>(arguments.begin(), arguments.size()));
}
// The integer forms that charstrings of both types and CFF DICT data share: a first byte 32..246 alone, or
// 247..254 with the byte after it. Reads the number at position and moves past it; false when data[position] is
// not such a byte or the second byte is missing.
bool ReadShortInteger(std::string_view data, std::size_t& position, std::int32_t& value);
// The first element of the dictionary's FontMatrix times 1000: how large its glyph space is against one of 1000
// units per em; 0 when it has no usable FontMatrix.
double FontMatrixScale(const TPDFDictionary* dictionary);
// The charstring number text: integers plainly, other values with at most 6 decimals.
std::string CharStringNumberText(double value);
// The glyph name of a code in the Standard Encoding of the Type 1 format, which accented glyphs use; empty for
// codes outside 0..255 and for codes it does not map.
std::string StandardEncodingGlyphName(double code);

}  // namespace pvx
