// The glyph outliner of Type 1 font programs and of CFF font programs (bare, or inside an OpenType font's
// "CFF " table). A reader fills it once: the Type 1 reader (type1_font_program.cpp) or the CFF reader
// (cff_font.cpp). A glyph's charstring is interpreted at its first draw (TType1Interpreter,
// TType2Interpreter) into an outline command list (charstring_context.h), which is recorded as a shape in glyph
// space and cached under the glyph key; later draws only replay the shape.
//
// Font data is untrusted: nothing here raises on it, and interpretation is bounded per glyph.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/font_encodings.h"
#include "engine/core/generic_canvas.h"
#include "engine/core/object_events.h"
#include "engine/core/pdf_structure.h"
#include "engine/fonts/charstring_context.h"
#include "engine/fonts/font_rasterizer.h"
#include "platform/os/stream.h"

namespace pvx {

// The glyph and subroutine tables, the glyph lookup and the command list come from TCharStringContext, which is
// all the interpreters see of the decoder.
class TPDFType1Decoder : public TPDFFontRasterizer, public TCharStringContext {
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
  // Fills Commands for the key, through CommandCache; false when the glyph has no charstring.
  bool BuildGlyphCommands(std::string_view glyphKey);
  // A glyph's advance width (from hsbw or sbw, or the width of a Type 2 charstring) in thousandths of an em;
  // nothing for a glyph the program lacks.
  std::optional<double> GlyphAdvance(std::string_view glyphKey) override;

  // Type 1 reader, called in this order by the loader. SplitFontFile cuts the decoded data of the FontFile
  // stream into its three parts by the Length1/2/3 of the stream's dictionary; ParseFontProgram reads FontDict
  // and BuiltInEncoding from the clear text; ReadPrivateDict deciphers the private part and reads lenIV, Subrs
  // and CharStrings.
  bool SplitFontFile(const TPDFDictionary& streamDictionary, const std::string& data);
  bool ParseFontProgram();
  bool ReadPrivateDict();
  // Splits a text part into tokens; in the private part it learns the read-string, end-of-definition and put
  // procedure names, cuts Subrs into Subrs and CharStrings bytes into single tokens.
  void Tokenize(std::string_view text, std::vector<std::string>& tokens);

  // CFF reader. LoadCFF reads from the stream's position to its end; false only for an OpenType font without
  // CFF data.
  bool LoadCFFStream(TPDFStream& stream);
  bool LoadCFF(TStream& source);

  // The charstring interpreters behind BuildGlyphCommands, each run on this decoder's tables.
  bool BuildType1Commands(std::string_view glyphKey);
  bool BuildType2Commands(std::string_view glyphKey);

  // CID-keyed CFF: what each font dict's own FontMatrix does to its glyphs (their shape, and their size
  // relative to GlyphScale), applied before GlyphShape.
  std::vector<TPDFMatrix> FDGlyphMatrices;
  // Owns every dictionary parsed from font program text.
  TPDFStructure Structure;
  // The dictionary of the Type 1 clear text.
  TPDFDictionary* FontDict = nullptr;
  std::string ClearText;
  std::string EncryptedText;
  std::string TrailerText;
  std::string RDToken = "RD";
  std::string NDToken = "ND";
  std::string NPToken = "NP";
  std::int32_t CharstringType = 1;
  TCodeStrings BuiltInEncoding;
  double GlyphScale = 1.0;
  // What the program's FontMatrix (a CFF program's top one) does to its outlines beyond GlyphScale (a slant,
  // unequal axes, an offset), in glyph space; the identity for most programs.
  TPDFMatrix GlyphShape{1, 0, 0, 1, 0, 0};
  std::map<std::string, std::vector<std::string>, std::less<>> CommandCache;
  bool IsCIDKeyed = false;
  // Resolves indirect Length1/2/3 of a FontFile stream; apart from the base class's OnLookup.
  TPDFObjectLookupEvent OnObjectLookup;
  // A glyph outline in the glyph space of its font dict, and that dict's matrix (FDGlyphMatrices).
  struct TGlyphShape {
    TPDFGenericShape Shape;
    TPDFMatrix FontDictMatrix{1, 0, 0, 1, 0, 0};
  };
  // Glyph outlines by key.
  std::map<std::string, TGlyphShape, std::less<>> ShapeCache;
};

}  // namespace pvx
