// Reading CFF font programs: DICT data, the glyph scale, charsets, encodings, CID-keyed fonts with their font
// dicts, and the "CFF " table of OpenType fonts.
#include <gtest/gtest.h>

#include "engine/fonts/type1_cff_outliner.h"
#include "tests/engine/fonts/truetype_test_support.h"
#include "tests/engine/fonts/type1_cff_test_support.h"

namespace pvx {
namespace {

using test::DictInt;
using test::DictReal;
using test::T2;
using test::TCFFProgram;
using TList = std::vector<std::string>;

// DICT operators and charstring operators are separate number spaces: this one is a two-byte DICT
// operator, the five after it are charstring operators. Byte 0x15 is rmoveto in a glyph program
// but closes nominalWidthX in a Private DICT.
const std::string kFontMatrix = "\x0c\x07";
const std::string kRmoveto = "\x15";
const std::string kRlineto = "\x05";
const std::string kCallsubr = "\x0a";
const std::string kCallgsubr = "\x1d";
const std::string kEndchar = "\x0e";

// Glyph i draws a line of length i + 1, so glyphs can be told apart by their command lists.
std::vector<std::string> LineGlyphs(int count) {
  // The rmoveto has just its two operands, so these glyphs state no width of their own and their
  // expected lists open with hsbw(0,0) where no Private DICT sets a default.
  std::vector<std::string> glyphs;
  for (int i = 0; i < count; ++i)
    glyphs.push_back(T2({0, 0}) + kRmoveto + T2({static_cast<double>(i + 1), 0}) + kRlineto + kEndchar);
  return glyphs;
}

// Takes the glyph's index, not its CID or code: LineOf(3) is "rlineto(4,0)", the command
// LineGlyphs gives the fourth glyph.
std::string LineOf(int glyph) { return "rlineto(" + std::to_string(glyph + 1) + ",0)"; }

// The stream lives just for this call, while the tests go on building glyphs from the decoder
// afterwards. A failed load is recorded but does not stop the calling test.
TPDFType1Decoder* Load(TPDFType1Decoder& decoder, const std::string& bytes) {
  TMemoryStream stream(bytes);
  EXPECT_TRUE(decoder.LoadCFF(stream));
  return &decoder;
}

// Commands is state of the decoder that a build replaces: two calls in a row on one decoder are
// expected to give equal lists, not a doubled one.
TList GlyphCommands(TPDFType1Decoder& decoder, const std::string& key) {
  decoder.BuildGlyphCommands(key);
  return decoder.Commands;
}

TEST(CFFFont, TheFontMatrixGivesTheGlyphScale) {
  // A FontMatrix is six numbers, a b c d e f. This pair fills b and c, and again e and f.
  const std::string zeros = DictInt(0) + DictInt(0);
  struct TCase {
    const char* Name;
    std::string TopDict;
    double Scale;
  };
  // The scale is the first matrix value times 1000, so 0.0005 gives 0.5, and a first value of 0
  // falls back to 1. The 16-bit operand FF38 is -200, hence -200000. After the unknown operator
  // the array opens with the leftover 2, hence 2000.
  const TCase cases[] = {
      {"no FontMatrix", "", 1.0},
      {"0.001", DictReal("0.001") + zeros + DictReal("0.001") + zeros + kFontMatrix, 1.0},
      {"0.0005", DictReal("0.0005") + zeros + DictReal("0.0005") + zeros + kFontMatrix, 0.5},
      {"written with an exponent", DictReal("5E-4") + zeros + DictReal("5E-4") + zeros + kFontMatrix, 0.5},
      {"a first value of 0", DictInt(0) + zeros + DictReal("0.001") + zeros + kFontMatrix, 1.0},
      {"a 16-bit operand", std::string("\x1c\xff\x38") + zeros + DictInt(1) + zeros + kFontMatrix, -200000},
      // The operands of an operator the table does not know stay and open the next array.
      {"an unknown operator", DictInt(2) + DictInt(3) + "\x0c\x27" + DictReal("0.001") + zeros + kFontMatrix, 2000},
      {"a Notice with an unbalanced parenthesis", DictInt(391) + "\x01" + DictReal("0.002") + zeros + kFontMatrix, 2.0},
  };
  for (const TCase& c : cases) {
    TCFFProgram program;
    program.TopDict = c.TopDict;
    // Strings of the font are numbered from 391, after the standard ones, so this is the string
    // the Notice case refers to.
    program.Strings = {"Copyright :-) 2024 \\"};
    program.CharStrings = LineGlyphs(2);
    TPDFType1Decoder decoder;
    Load(decoder, program.Bytes());
    EXPECT_DOUBLE_EQ(decoder.GetGlyphScale(), c.Scale) << c.Name;
    // No case writes a CharstringType operator, so this checks the default.
    EXPECT_EQ(decoder.CharstringType, 2) << c.Name;
    EXPECT_EQ(decoder.GlyphNames().size(), 2u) << c.Name;
  }
}

TEST(CFFFont, CharsetsNameTheGlyphs) {
  // Writes each value as two bytes, high byte first: 391 becomes 01 87. The casts are needed
  // because a braced list of char rejects narrowing from int.
  const auto card16 = [](std::initializer_list<int> values) {
    std::string bytes;
    for (const int v : values) bytes += {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    return bytes;
  };
  struct TCase {
    const char* Name;
    std::optional<std::int32_t> Predefined;
    std::string Charset;
    TList Names;
  };
  // Glyph 0 is not stored in a charset, so the tables start at glyph 1. The format 2 range holds
  // first SID 17 and 2 more, which names glyphs 1 to 3 zero, one and two.
  const TCase cases[] = {
      {"ISOAdobe when there is none", std::nullopt, "", {".notdef", "space", "exclam", "quotedbl"}},
      {"Expert", 1, "", {".notdef", "space", "exclamsmall", "Hungarumlautsmall"}},
      {"ExpertSubset", 2, "", {".notdef", "space", "dollaroldstyle", "dollarsuperior"}},
      {"format 0 with a string of the font",
       std::nullopt,
       std::string(1, '\0') + card16({34, 391, 66}),
       {".notdef", "A", "Extra", "a"}},
      {"format 1 ranges",
       std::nullopt,
       "\x01" + card16({34}) + "\x01" + card16({66}) + "\x00",
       {".notdef", "A", "B", "a"}},
      {"format 2 ranges", std::nullopt, "\x02" + card16({17, 2}), {".notdef", "zero", "one", "two"}},
      {"an unknown format", std::nullopt, "\x07" + card16({34, 35, 36}), {".notdef", ".notdef", ".notdef", ".notdef"}},
  };
  for (const TCase& c : cases) {
    TCFFProgram program;
    program.Strings = {"Extra"};
    program.CharStrings = LineGlyphs(4);
    program.PredefinedCharset = c.Predefined;
    program.Charset = c.Charset;
    TPDFType1Decoder decoder;
    Load(decoder, program.Bytes());
    EXPECT_EQ(decoder.GlyphNames(), c.Names) << c.Name;
    // A predefined charset's glyph 0 draws nothing even though the font has a program for it.
    EXPECT_EQ(decoder.CharStrings()[0].empty(), c.Charset.empty()) << c.Name;
    // The GID key picks by glyph index, so it works even in the unknown-format case, where four
    // glyphs share the name .notdef.
    EXPECT_EQ(GlyphCommands(decoder, "GID:3"), (TList{"hsbw(0,0)", "rmoveto(0,0)", LineOf(3), "endchar"})) << c.Name;
  }
}

TEST(CFFFont, EncodingsMapCodesToGlyphNames) {
  struct TCase {
    const char* Name;
    std::optional<std::int32_t> Predefined;
    std::string Encoding;
    std::vector<std::pair<int, const char*>> Names;
  };
  // No charset is written, so glyphs 1 to 3 are space, exclam and quotedbl, and codes are dealt
  // out from glyph 1. In format 0, 02 41 20 gives code 65 to glyph 1 and code 32 to glyph 2. A
  // format 1 range of 41 02 covers codes 65 to 67. The high bit of the format byte announces a
  // supplement of code and SID pairs.
  const TCase cases[] = {
      {"Standard when there is none", std::nullopt, "", {{65, "A"}, {32, "space"}, {0, ".notdef"}, {225, "AE"}}},
      {"Expert keeps the names it had", 1, "", {{65, ""}, {32, ""}}},
      {"format 0", std::nullopt, std::string("\x00\x02\x41\x20", 4), {{65, "space"}, {32, "exclam"}, {66, ".notdef"}}},
      {"format 1",
       std::nullopt,
       std::string("\x01\x01\x41\x02", 4),
       {{65, "space"}, {66, "exclam"}, {67, "quotedbl"}, {68, ".notdef"}}},
      {"a range past code 255", std::nullopt, std::string("\x01\x01\xfe\x02", 4), {{254, "space"}, {255, "exclam"}}},
      // Code 66 names SID 34 ("A") as well.
      {"format 0 with a supplement",
       std::nullopt,
       std::string("\x80\x01\x41\x01\x42\x00\x22", 7),
       {{65, "space"}, {66, "A"}, {67, ".notdef"}}},
      {"format 1 with a supplement",
       std::nullopt,
       std::string("\x81\x01\x41\x01\x01\x20\x00\x02", 8),
       {{65, "space"}, {66, "exclam"}, {32, "exclam"}, {67, ".notdef"}}},
      {"an unknown format", std::nullopt, std::string("\x02\x01\x41\x02", 4), {{65, ".notdef"}}},
  };
  for (const TCase& c : cases) {
    TCFFProgram program;
    program.CharStrings = LineGlyphs(4);
    program.PredefinedEncoding = c.Predefined;
    program.Encoding = c.Encoding;
    TPDFType1Decoder decoder;
    Load(decoder, program.Bytes());
    // A fresh list for each case: the Expert case expects empty names because loading leaves the
    // entries as they were.
    TCodeStrings names;
    decoder.GetEncoding(names);
    for (const auto& [code, name] : c.Names) EXPECT_EQ(names[static_cast<std::size_t>(code)], name) << c.Name << code;
  }
}

TEST(CFFFont, CIDKeyedFontsNameGlyphsByCIDAndTakeSubroutinesFromTheirFontDict) {
  // Glyph 3 is CID 1004 and belongs to font dict 1, whose local subroutine draws a line of 30.
  const std::string callLocal = T2({0, 0}) + kRmoveto + T2({-107}) + kCallsubr + kEndchar;
  // Both FDSelect formats state the same assignment. Format 3 lists two ranges, from glyph 0 to
  // dict 0 and from glyph 3 to dict 1, closed by the glyph count 4; format 0 has one byte per
  // glyph.
  for (const bool format3 : {false, true}) {
    TCFFProgram program;
    program.TopDict = DictInt(391) + DictInt(392) + DictInt(0) + "\x0c\x1e";  // ROS
    program.Strings = {"Adobe", "Identity"};
    program.CharStrings = LineGlyphs(3);
    program.CharStrings.push_back(callLocal);
    // Format 0 again, but the values are CIDs instead of SIDs: 1, 2 and 03EC, which is 1004.
    program.Charset = std::string("\x00\x00\x01\x00\x02\x03\xec", 7);
    program.FDSelect = format3 ? std::string("\x03\x00\x02\x00\x00\x00\x00\x03\x01\x00\x04", 11)
                               : std::string("\x00\x00\x00\x00\x01", 5);
    program.FontDictSubrs = {{T2({10, 0}) + kRlineto}, {T2({30, 0}) + kRlineto}};
    // A decoy: a line of 99 in the result would mean the subroutine came from the top-level list
    // instead of the font dict's.
    program.LocalSubrs = {T2({99, 0}) + kRlineto};
    TPDFType1Decoder decoder;
    Load(decoder, program.Bytes());
    EXPECT_TRUE(decoder.IsCIDKeyed);
    EXPECT_EQ(decoder.GlyphNames(), (TList{"CID:0", "CID:1", "CID:2", "CID:1004"}));
    EXPECT_EQ(decoder.FDSelect, (std::vector<std::int32_t>{0, 0, 0, 1}));
    ASSERT_EQ(decoder.FDSubrs.size(), 2u);
    const TList expected{"hsbw(0,0)", "rmoveto(0,0)", "rlineto(30,0)", "endchar"};
    EXPECT_EQ(GlyphCommands(decoder, "CID:1004"), expected) << format3;
    // In a CID-keyed font the GID key is matched against CIDs too; with four glyphs, 1004 could
    // not be an index.
    EXPECT_EQ(GlyphCommands(decoder, "GID:1004"), expected) << format3;
    // Checked after the builds, so drawing with a font dict's subroutines must leave the top-level
    // list in place.
    EXPECT_EQ(decoder.Subrs, (TList{T2({99, 0}) + kRlineto}));
  }
}

TEST(CFFFont, SubroutinesAndHeaderSize) {
  TCFFProgram program;
  program.HeaderSize = 5;
  program.GlobalSubrs = {T2({5, 6}) + kRlineto};
  program.LocalSubrs = {T2({7, 8}) + kRlineto};
  program.PrivateDict = DictInt(500) + "\x14";  // defaultWidthX: the glyph gives no width of its own
  // Subroutine numbers are biased by 107 in lists this short, so -107 calls entry 0. The global
  // and local entries draw different lines, which shows a mix-up.
  program.CharStrings = {"", T2({-107}) + kCallgsubr + T2({-107}) + kCallsubr + kEndchar};
  TPDFType1Decoder decoder;
  Load(decoder, program.Bytes());
  EXPECT_EQ(GlyphCommands(decoder, "space"), (TList{"hsbw(0,500)", "rlineto(5,6)", "rlineto(7,8)", "endchar"}));
}

// Advance widths in thousandths of an em: a charstring's width counts from nominalWidthX, a glyph without one
// is defaultWidthX wide, both in the glyph space the FontMatrix scales.
TEST(CFFFont, GlyphAdvancesComeFromTheCharstringsAndThePrivateDict) {
  TCFFProgram program;
  program.TopDict = DictReal("0.0005") + DictInt(0) + DictInt(0) + DictReal("0.0005") + DictInt(0) + DictInt(0) +
                    kFontMatrix;
  program.PrivateDict = DictInt(300) + "\x14" + DictInt(1000) + "\x15";  // defaultWidthX, nominalWidthX
  // The second glyph's rmoveto has three operands, and the extra first one is its width: 1000 -
  // 200 = 800, halved by the matrix to 400. The third has none and takes 300, halved to 150.
  program.CharStrings = {kEndchar, T2({-200, 0, 0}) + kRmoveto + kEndchar, kEndchar};
  TPDFType1Decoder decoder;
  Load(decoder, program.Bytes());
  EXPECT_EQ(decoder.GlyphAdvance("space"), 400);
  EXPECT_EQ(decoder.GlyphAdvance("exclam"), 150);
  EXPECT_EQ(decoder.GlyphAdvance("nosuchglyph"), std::nullopt);
}

TEST(CFFFont, OpenTypeFontsHoldTheirCFFInATable) {
  // Local subroutines are found from the Private DICT, whose offset counts from the table too.
  TCFFProgram program;
  program.CharStrings = LineGlyphs(3);
  // Glyph 3, quotedbl in the default charset, draws solely through the local subroutine, so a
  // wrongly based Private DICT offset would show in its commands.
  program.CharStrings.push_back(T2({-107}) + kCallsubr + kEndchar);
  program.LocalSubrs = {T2({4, 5}) + kRlineto};
  test::TSfntBuilder font;
  font.Tables["CFF "] = program.Bytes();
  font.Tables["head"] = test::HeadTable(1000, 0);
  font.Tables["maxp"] = test::MaxpTable(3);
  const std::string otf = font.Build(0x4F54544F);
  {
    // The font data starts at the stream's position; every offset counts from there.
    TMemoryStream stream("junk" + otf);
    stream.SetPosition(4);
    TPDFType1Decoder decoder;
    EXPECT_TRUE(decoder.LoadCFF(stream));
    EXPECT_EQ(GlyphCommands(decoder, "exclam"), (TList{"hsbw(0,0)", "rmoveto(0,0)", LineOf(2), "endchar"}));
    EXPECT_EQ(GlyphCommands(decoder, "quotedbl"), (TList{"hsbw(0,0)", "rlineto(4,5)", "endchar"}));
  }
  {
    // Same font without its CFF table: the load must report failure and leave no glyph names
    // behind.
    font.Tables.erase("CFF ");
    TMemoryStream stream(font.Build(0x4F54544F));
    TPDFType1Decoder decoder;
    EXPECT_FALSE(decoder.LoadCFF(stream));
    EXPECT_TRUE(decoder.GlyphNames().empty());
  }
}

TEST(CFFFont, AFontFile3StreamIsReadDecoded) {
  TCFFProgram program;
  program.CharStrings = LineGlyphs(2);
  TPDFStructure structure;
  TPDFStream* stream = structure.NewStream(program.Bytes(), true);
  TPDFType1Decoder decoder;
  EXPECT_TRUE(decoder.LoadCFFStream(*stream));
  // The names come from the default charset, since the program writes none.
  EXPECT_EQ(decoder.GlyphNames(), (TList{".notdef", "space"}));
}

}  // namespace
}  // namespace pvx
