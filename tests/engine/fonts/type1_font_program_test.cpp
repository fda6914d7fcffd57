// Reading Type 1 font programs: the three parts of a FontFile stream, the clear-text dictionary and the
// enciphered private part.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/fonts/font_collection.h"
#include "engine/fonts/type1_cff_outliner.h"
#include "tests/engine/fonts/page_text_test_support.h"
#include "tests/engine/fonts/truetype_test_support.h"
#include "tests/engine/fonts/type1_cff_test_support.h"

namespace pvx {
namespace {

using test::Op;
using test::T1;

TEST(Type1FontProgram, SplitsTheStreamByItsLengths) {
  const std::string data = "CLEARencryptedTRAILER";
  struct TCase {
    const char* Name;
    std::vector<std::pair<const char*, double>> Lengths;
    std::string Data;
    bool Result;
    const char* Clear;
    const char* Encrypted;
    const char* Trailer;
  };
  const TCase cases[] = {
      {"exact", {{"Length1", 5}, {"Length2", 9}, {"Length3", 7}}, data, true, "CLEAR", "encrypted", "TRAILER"},
      {"no trailer", {{"Length1", 5}, {"Length2", 9}, {"Length3", 0}}, data, true, "CLEAR", "encrypted", ""},
      {"Length3 absent", {{"Length1", 5}, {"Length2", 9}}, data, true, "CLEAR", "encrypted", ""},
      {"negative Length3", {{"Length1", 5}, {"Length2", 9}, {"Length3", -4}}, data, true, "CLEAR", "encrypted", ""},
      {"data shorter than declared",
       {{"Length1", 5}, {"Length2", 9}, {"Length3", 70}},
       data,
       false,
       "CLEAR",
       "encrypted",
       "TRAILER"},
      {"encrypted part cut short",
       {{"Length1", 5}, {"Length2", 90}, {"Length3", 7}},
       data,
       false,
       "CLEAR",
       "encryptedTRAILER",
       ""},
      {"Length2 absent", {{"Length1", 5}}, data, false, "old", "old", "old"},
      {"Length1 zero", {{"Length1", 0}, {"Length2", 9}}, data, false, "old", "old", "old"},
      {"Length1 beyond the data", {{"Length1", 500}, {"Length2", 9}}, data, false, "CLEARencryptedTRAILER", "", ""},
  };
  for (const TCase& c : cases) {
    TPDFStructure structure;
    TPDFDictionary* dictionary = structure.NewDictionary();
    for (const auto& [key, value] : c.Lengths) dictionary->SetValue(key, structure.NewNumeric(value));
    TPDFType1Decoder decoder;
    decoder.ClearText = decoder.EncryptedText = decoder.TrailerText = "old";
    EXPECT_EQ(decoder.SplitFontFile(*dictionary, c.Data), c.Result) << c.Name;
    EXPECT_EQ(decoder.ClearText, c.Clear) << c.Name;
    EXPECT_EQ(decoder.EncryptedText, c.Encrypted) << c.Name;
    EXPECT_EQ(decoder.TrailerText, c.Trailer) << c.Name;
  }
}

TEST(Type1FontProgram, IndirectLengthsResolveThroughTheDecodersLookup) {
  TPDFStructure structure;
  TPDFDictionary* dictionary = structure.NewDictionary();
  dictionary->SetValue("Length1", structure.NewIndRef(7, 0));
  dictionary->SetValue("Length2", structure.NewNumeric(3));
  TPDFNumeric* three = structure.NewNumeric(3);
  TPDFType1Decoder decoder;
  decoder.OnObjectLookup = [&](TPDFIndRef* reference) -> TPDFObject* {
    return reference->ObjectNumber() == 7 ? three : nullptr;
  };
  EXPECT_TRUE(decoder.SplitFontFile(*dictionary, "abcdef"));
  EXPECT_EQ(decoder.ClearText, "abc");
  EXPECT_EQ(decoder.EncryptedText, "def");
}

TEST(Type1FontProgram, DecryptUndoesTheCipherAfterAnEexecKeyword) {
  const std::string plain = "dup /Private 8 dict dup begin";
  EXPECT_EQ(TPDFType1Decoder::Decrypt(test::Type1Encrypt(plain, 55665, 4), 55665, 4), plain);
  EXPECT_EQ(TPDFType1Decoder::Decrypt(test::Type1Encrypt(plain, 4330, 0), 4330, 0), plain);
  // Deciphering starts one separator after the keyword.
  EXPECT_EQ(TPDFType1Decoder::Decrypt("currentfile eexec\r" + test::Type1Encrypt(plain, 55665, 4), 55665, 4), plain);
  EXPECT_EQ(TPDFType1Decoder::Decrypt("eexec", 55665, 4), "");
  EXPECT_EQ(TPDFType1Decoder::Decrypt("abc", 55665, 4), "");
  EXPECT_EQ(TPDFType1Decoder::Decrypt("", 55665, 0), "");
}

TEST(Type1FontProgram, ClearTextBecomesTheFontDictionaryAndEncoding) {
  struct TCase {
    const char* Name;
    std::string ClearText;
    std::vector<std::pair<int, const char*>> Names;
  };
  const std::string customEncoding =
      "256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 32 /space put\ndup 65 /Aring put\nreadonly def";
  const TCase cases[] = {
      {"standard encoding", test::Type1ClearText(), {{65, "A"}, {32, "space"}, {0, ".notdef"}, {225, "AE"}}},
      {"custom encoding keeps the standard names it does not set",
       test::Type1ClearText(customEncoding),
       {{65, "Aring"}, {32, "space"}, {66, "B"}, {0, ".notdef"}}},
      // The entries after it (FontMatrix, FontBBox) were lost with it.
      {"an encoding array that names no code",
       test::Type1ClearText("256 array\n0 1 255 {1 index exch /.notdef put} for\nreadonly def"),
       {{65, "A"}, {32, "space"}}},
      {"a font directory test before the dictionary",
       "%!PS-AdobeFont-1.0: CMR10 003.002\nFontDirectory/CMR10 known{/CMR10 findfont dup/UniqueID known{dup\n"
       "/UniqueID get 5000793 eq exch/FontType get 1 eq and}{pop false}ifelse\n{save true}{false}ifelse}{false}"
       "ifelse\n" +
           test::Type1ClearText(customEncoding),
       {{65, "Aring"}, {66, "B"}}},
  };
  for (const TCase& c : cases) {
    TPDFType1Decoder decoder;
    decoder.ClearText = c.ClearText;
    ASSERT_TRUE(decoder.ParseFontProgram()) << c.Name;
    const TPDFName* fontName = pdf_cast<TPDFName>(decoder.FontDict->GetValue("FontName"));
    ASSERT_NE(fontName, nullptr) << c.Name;
    EXPECT_EQ(fontName->GetValue(), "Test") << c.Name;
    const TPDFArray* box = pdf_cast<TPDFArray>(decoder.FontDict->GetValue("FontBBox"));
    ASSERT_NE(box, nullptr) << c.Name;
    EXPECT_EQ(box->Count(), 4) << c.Name;
    const TPDFDictionary* info = pdf_cast<TPDFDictionary>(decoder.FontDict->GetValue("FontInfo"));
    ASSERT_NE(info, nullptr) << c.Name;
    EXPECT_NE(info->GetValue("Notice"), nullptr) << c.Name;
    TCodeStrings names;
    decoder.GetEncoding(names);
    for (const auto& [code, name] : c.Names) EXPECT_EQ(names[static_cast<std::size_t>(code)], name) << c.Name << code;
  }
}

// The FontMatrix gives the glyph scale, in plain decimals or with an exponent as some converters write it.
TEST(Type1FontProgram, TheFontMatrixGivesTheGlyphScale) {
  const std::pair<const char*, double> cases[] = {{"0.001 0 0 0.001 0 0", 1.0},
                                                  {"0.0005 0 0 0.0005 0 0", 0.5},
                                                  {"0.00048828125 0 0 0.00048828125 0 0", 0.48828125},
                                                  {"4.8828125e-04 0 0 4.8828125e-04 0 0", 0.48828125},
                                                  {"1E-3 0 0 1E-3 0 0", 1.0},
                                                  {"2.5e+0 0 0 1 0 0", 2500}};
  for (const auto& [matrix, scale] : cases) {
    TPDFType1Decoder decoder;
    decoder.ClearText = test::Type1ClearText("StandardEncoding", matrix);
    EXPECT_TRUE(decoder.ParseFontProgram()) << matrix;
    EXPECT_DOUBLE_EQ(decoder.GetGlyphScale(), scale) << matrix;
  }
}

// A slanted or unevenly scaled FontMatrix shapes the outline; the glyph's position still moves by the scale.
TEST(Type1FontProgram, TheFontMatrixShapesTheOutline) {
  // A vertical stroke from (0, 0) to (0, 100), drawn 10 units along the line.
  const std::string stroke =
      T1({0, 500}) + Op(13) + T1({0, 0}) + Op(21) + T1({0, 100}) + Op(5) + Op(9) + Op(14);
  const std::pair<const char*, TPDFPoint> cases[] = {{"0.001 0 0 0.001 0 0", {10, 100}},
                                                     {"0.001 0 0.0003 0.001 0 0", {40, 100}},
                                                     {"0.002 0 0 0.001 0 0", {10, 100}},
                                                     {"0.001 0 0 0.002 0 0", {10, 200}}};
  for (const auto& [matrix, top] : cases) {
    test::TType1Program program;
    program.ClearText = test::Type1ClearText("StandardEncoding", matrix);
    program.Private = test::Type1Private({}, {{"I", stroke}});
    TPDFType1Decoder decoder;
    decoder.ClearText = program.ClearText;
    decoder.EncryptedText = program.Encrypted();
    ASSERT_TRUE(decoder.ParseFontProgram()) << matrix;
    decoder.ReadPrivateDict();
    test::TRecordingCanvas canvas;
    EXPECT_TRUE(decoder.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 10 / decoder.GetGlyphScale(), 0, "I")) << matrix;
    const auto line = std::find_if(canvas.Commands.begin(), canvas.Commands.end(),
                                   [](const TPDFShapeCommand& c) { return c.Kind == TPDFShapeCommandKind::LineTo; });
    ASSERT_NE(line, canvas.Commands.end()) << matrix;
    EXPECT_NEAR(line->x1, top.x, 1e-9) << matrix;
    EXPECT_NEAR(line->y1, top.y, 1e-9) << matrix;
  }
}

// A FontInfo that holds dictionaries written with << >> (as some converters write their glyph-name tables):
// the FontMatrix and the encoding after it are still read. The reading stopped at the first bracket, and a
// program in 2048 units per em was drawn twice its size.
TEST(Type1FontProgram, DictionaryBracketsInTheClearText) {
  TPDFType1Decoder decoder;
  decoder.ClearText =
      "%!FontType1-1.0:\n13 dict begin\n/FontInfo 2 dict dup begin\n/GlyphNames2HostCode <<\n>> def\n"
      "/GlyphNames2Unicode << /uni0053 (S) >> def\nend readonly def\n/Encoding 256 array\n"
      "0 1 255 {1 index exch /.notdef put} for\ndup 1 /uni0053 put\nreadonly def\n/FontBBox {0 0 0 0} readonly def\n"
      "/FontMatrix [0.00048828 0 0 0.00048828 0 0] readonly def\n/FontName /Test def\ncurrentdict end\n"
      "currentfile eexec\n";
  ASSERT_TRUE(decoder.ParseFontProgram());
  EXPECT_DOUBLE_EQ(decoder.GetGlyphScale(), 0.48828);
  EXPECT_EQ(decoder.BuiltInEncoding[1], "uni0053");
  const TPDFDictionary* info = pdf_cast<TPDFDictionary>(decoder.FontDict->GetValue("FontInfo"));
  ASSERT_NE(info, nullptr);
  EXPECT_NE(pdf_cast<TPDFDictionary>(info->GetValue("GlyphNames2HostCode")), nullptr);
  EXPECT_NE(pdf_cast<TPDFDictionary>(info->GetValue("GlyphNames2Unicode")), nullptr);
}

TEST(Type1FontProgram, ClearTextThatIsNoDictionaryKeepsTheStandardNames) {
  TPDFType1Decoder decoder;
  TPDFDictionary* before = decoder.FontDict;
  decoder.ClearText = "%!PS\n(an unclosed string";
  EXPECT_FALSE(decoder.ParseFontProgram());
  EXPECT_EQ(decoder.FontDict, before);
  EXPECT_EQ(decoder.BuiltInEncoding[65], "A");
}

// A glyph program drawing one line, to tell the glyphs apart.
std::string LineGlyph(int length) {
  return T1({0, 500}) + Op(13) + T1({0, 0}) + Op(21) + T1({length, 0}) + Op(5) + Op(9) + Op(14);
}

TEST(Type1FontProgram, PrivatePartsWithTheirOwnProcedureNames) {
  struct TCase {
    const char* Name;
    std::string Private;
    const char* RD;
    const char* ND;
    const char* NP;
  };
  const std::vector<std::string> subrs = {T1({3, 0}) + Op(1), T1({1}) + Op(10)};
  const std::vector<test::TType1Glyph> glyphs = {{"A", LineGlyph(10)}, {"B", LineGlyph(20)}};
  const TCase cases[] = {
      {"the classic names", test::Type1Private(subrs, glyphs), "RD", "ND", "NP"},
      {"-| |- |", test::Type1Private(subrs, glyphs, 4, "-|", "|-", "|"), "-|", "|-", "|"},
      {"names of its own", test::Type1Private(subrs, glyphs, 4, "rs", "nd", "np"), "rs", "nd", "np"},
  };
  for (const TCase& c : cases) {
    TPDFType1Decoder decoder;
    decoder.EncryptedText = test::Type1Encrypt(c.Private, 55665, 4);
    EXPECT_TRUE(decoder.ReadPrivateDict()) << c.Name;
    EXPECT_EQ(decoder.RDToken, c.RD) << c.Name;
    EXPECT_EQ(decoder.NDToken, c.ND) << c.Name;
    EXPECT_EQ(decoder.NPToken, c.NP) << c.Name;
    EXPECT_EQ(decoder.LenIV, 4) << c.Name;
    EXPECT_EQ(decoder.GlyphNames(), (std::vector<std::string>{"A", "B"})) << c.Name;
    ASSERT_EQ(decoder.Subrs.size(), 2u) << c.Name;
    EXPECT_EQ(decoder.SubrNumbers, (std::vector<std::int32_t>{0, 1})) << c.Name;
    EXPECT_EQ(TPDFType1Decoder::Decrypt(decoder.Subrs[0], 4330, 4), subrs[0]) << c.Name;
    EXPECT_EQ(TPDFType1Decoder::Decrypt(decoder.GetCharString("B"), 4330, 4), glyphs[1].CharString) << c.Name;
  }
}

TEST(Type1FontProgram, TheClassicWordsWorkBesideLearnedNames) {
  const std::string bytes = test::Type1Encrypt(LineGlyph(10), 4330, 4);
  const std::string text =
      "dup /Private 8 dict dup begin /-| {string currentfile exch readstring pop} executeonly def\n"
      "/|- {noaccess def} executeonly def /| {noaccess put} executeonly def\n"
      "/Subrs 1 array dup 0 " +
      std::to_string(bytes.size()) + " RD " + bytes +
      " NP ND\n"
      "/CharStrings 2 dict dup begin /A " +
      std::to_string(bytes.size()) + " RD " + bytes + " ND /B " + std::to_string(bytes.size()) + " -| " + bytes +
      " |- end end\n";
  TPDFType1Decoder decoder;
  decoder.EncryptedText = test::Type1Encrypt(text, 55665, 4);
  decoder.ReadPrivateDict();
  EXPECT_EQ(decoder.Subrs.size(), 1u);
  EXPECT_EQ(decoder.GlyphNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(decoder.GetCharString("A"), bytes);
  EXPECT_EQ(decoder.GetCharString("B"), bytes);
}

TEST(Type1FontProgram, LenIVCountsAndSubroutineNumbers) {
  const std::vector<test::TType1Glyph> glyphs = {{"a", LineGlyph(1)}, {"b", LineGlyph(2)}, {"c", LineGlyph(3)}};
  {
    TPDFType1Decoder decoder;
    decoder.EncryptedText = test::Type1Encrypt(test::Type1Private({}, glyphs, 0, "RD", "ND", "NP", true), 55665, 4);
    decoder.ReadPrivateDict();
    EXPECT_EQ(decoder.LenIV, 0);
    EXPECT_EQ(decoder.GlyphNames().size(), 3u);
  }
  {
    // A CharStrings count of 2 reads only the first two entries.
    std::string text = test::Type1Private({}, glyphs);
    text.replace(text.find("/CharStrings 3"), 14, "/CharStrings 2");
    TPDFType1Decoder decoder;
    decoder.EncryptedText = test::Type1Encrypt(text, 55665, 4);
    decoder.ReadPrivateDict();
    EXPECT_EQ(decoder.GlyphNames(), (std::vector<std::string>{"a", "b"}));
  }
  {
    // Subroutines keep the numbers they are written under; one without "dup" takes its position.
    const std::string s = test::Type1Encrypt(T1({1}), 4330, 4);
    const std::string size = std::to_string(s.size());
    const std::string text = "/Subrs 3 array dup 7 " + size + " RD " + s + " NP dup 2 " + size + " RD " + s + " NP " +
                             size + " RD " + s + " NP ND /CharStrings 0 dict dup begin end";
    TPDFType1Decoder decoder;
    decoder.EncryptedText = "eexec\n" + test::Type1Encrypt(text, 55665, 4);
    decoder.ReadPrivateDict();
    EXPECT_EQ(decoder.SubrNumbers, (std::vector<std::int32_t>{7, 2, 2}));
    EXPECT_TRUE(decoder.GlyphNames().empty());
  }
  {
    // Without CharStrings the font has no glyphs and lenIV stays 4.
    TPDFType1Decoder decoder;
    decoder.EncryptedText = test::Type1Encrypt("/Private 8 dict /BlueValues [0 0] def", 55665, 4);
    EXPECT_TRUE(decoder.ReadPrivateDict());
    EXPECT_EQ(decoder.LenIV, 4);
    EXPECT_TRUE(decoder.GlyphNames().empty());
  }
}

// Subrs entries longer than their counts say, as a program that went through a text conversion holds them
// (each high byte written as two): the bytes left over are passed over, and the CharStrings after them are
// read. Reading stopped at the first byte that starts no token, and the font had no glyphs.
TEST(Type1FontProgram, StrayBytesAfterASubrsEntryLeaveTheCharStringsReadable) {
  const std::string subr = test::Type1Encrypt(T1({1}) + Op(11), 4330, 4);
  const std::string glyph = test::Type1Encrypt(LineGlyph(10), 4330, 4);
  const std::string text = "dup /Private 8 dict dup begin\n/RD {string currentfile exch readstring pop} executeonly def\n"
                           "/Subrs 2 array\ndup 0 3 RD \xc2\xbf" "1p\xc3\xa2R NP\ndup 1 " +
                           std::to_string(subr.size()) + " RD " + subr + " NP\nND\n2 index /CharStrings 1 dict dup begin\n/A " +
                           std::to_string(glyph.size()) + " RD " + glyph + " ND\nend\nend\n";
  TPDFType1Decoder decoder;
  decoder.EncryptedText = test::Type1Encrypt(text, 55665, 4);
  EXPECT_TRUE(decoder.ReadPrivateDict());
  EXPECT_EQ(decoder.SubrNumbers, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(decoder.Subrs.back(), subr);
  EXPECT_EQ(decoder.GlyphNames(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(decoder.GetCharString("A"), glyph);
}

// Programs that define Subrs twice and leave the choice to PostScript (a test for a high-resolution device):
// the first complete array is kept, an incomplete one gives way, and the glyphs after them are read.
TEST(Type1FontProgram, OfTwoSubrsArraysTheFirstCompleteOneIsKept) {
  const std::string one = test::Type1Encrypt(T1({1}) + Op(11), 4330, 4);
  const std::string two = test::Type1Encrypt(T1({2}) + Op(11), 4330, 4);
  const auto entries = [](const std::string& subr, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += "dup " + std::to_string(i) + " " + std::to_string(subr.size()) + " RD " + subr + " NP\n";
    return text;
  };
  const std::string glyph = test::Type1Encrypt(LineGlyph(10), 4330, 4);
  const std::string charStrings = "2 index /CharStrings 1 dict dup begin\n/A " + std::to_string(glyph.size()) +
                                  " RD " + glyph + " ND\nend\nend\n";
  struct TCase {
    const char* Name;
    std::string Subrs;
    std::string Kept;
    std::size_t Count;
  };
  const TCase cases[] = {
      {"both complete", "/Subrs 3 array\n" + entries(one, 3) + "ND\n/Subrs 3 array\n" + entries(two, 3) +
                            "systemdict /hires known { ND } { pop pop } ifelse\n",
       one, 3},
      {"the second one longer",
       "/Subrs 2 array\n" + entries(one, 2) + "ND\n/Subrs 4 array\n" + entries(two, 4) + "ND\n", one, 2},
      {"the first one incomplete",
       "/Subrs 3 array\n" + entries(one, 2) + "ND\n/Subrs 3 array\n" + entries(two, 3) + "ND\n", two, 3},
  };
  for (const TCase& c : cases) {
    TPDFType1Decoder decoder;
    decoder.EncryptedText = test::Type1Encrypt("dup /Private 8 dict dup begin\n" + c.Subrs + charStrings, 55665, 4);
    decoder.ReadPrivateDict();
    ASSERT_EQ(decoder.Subrs.size(), c.Count) << c.Name;
    for (const std::string& subr : decoder.Subrs) EXPECT_EQ(subr, c.Kept) << c.Name;
    EXPECT_EQ(decoder.SubrNumbers.back(), static_cast<std::int32_t>(c.Count) - 1) << c.Name;
    EXPECT_EQ(decoder.GlyphNames(), (std::vector<std::string>{"A"})) << c.Name;
  }
}

// A whole program draws its glyphs, stored as PDF asks for it and as producers store it besides: the eexec
// part in hexadecimal, the PFB segments of a font file, lengths that miss the end of the clear text, are 0,
// fall short of the enciphered part or lie far beyond the data.
TEST(Type1FontProgram, AWholeProgramDrawsItsGlyphsInEveryForm) {
  test::TType1Program program;
  program.ClearText = test::Type1ClearText();
  program.Private = test::Type1Private({}, {{"A", LineGlyph(10)}, {"B", LineGlyph(20)}});
  const std::string clear = program.ClearText;
  const std::string encrypted = program.Encrypted();
  const std::string trailer = program.Trailer;
  const std::string hex = test::HexDigits(encrypted, 32);
  const std::size_t keywordEnd = clear.find("eexec") + 5;
  struct TCase {
    const char* Name;
    std::string Data;
    std::vector<std::pair<const char*, double>> Lengths;
    bool ExactLengths;  // the result of SplitFontFile
  };
  const double clearSize = static_cast<double>(clear.size());
  const TCase cases[] = {
      {"binary, exact lengths", clear + encrypted + trailer,
       {{"Length1", clearSize}, {"Length2", static_cast<double>(encrypted.size())},
        {"Length3", static_cast<double>(trailer.size())}},
       true},
      {"hexadecimal eexec part", clear + hex + "\n" + trailer,
       {{"Length1", clearSize}, {"Length2", static_cast<double>(hex.size() + 1)}, {"Length3", 0}}, true},
      {"PFB segments",
       test::PFBSegment(1, clear) + test::PFBSegment(2, encrypted) + test::PFBSegment(1, trailer) + "\x80\x03",
       {{"Length1", 1}, {"Length2", 1}}, true},
      {"Length1 that stops at the keyword, Length2 0", clear + encrypted + trailer,
       {{"Length1", static_cast<double>(keywordEnd)}, {"Length2", 0}}, false},
      {"lengths far beyond the data", clear + encrypted + trailer,
       {{"Length1", 163312838540.0}, {"Length2", 163312838540.0}, {"Length3", 0}}, false},
      // Only the Subrs fall within a Length2 that short; the glyphs were lost, silently.
      {"Length2 short of the enciphered part", clear + encrypted + trailer,
       {{"Length1", clearSize}, {"Length2", 40}, {"Length3", static_cast<double>(trailer.size())}}, false},
      {"Length1 past the keyword", clear + encrypted + trailer,
       {{"Length1", clearSize + 7}, {"Length2", static_cast<double>(encrypted.size() - 7)},
        {"Length3", static_cast<double>(trailer.size())}},
       false},
      {"no lengths", clear + encrypted + trailer, {}, false},
      {"no lengths, hexadecimal", clear + hex + "\n" + trailer, {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPDFStructure structure;
    TPDFDictionary* dictionary = structure.NewDictionary();
    for (const auto& [key, value] : c.Lengths) dictionary->SetValue(key, structure.NewNumeric(value));
    TPDFType1Decoder decoder;
    EXPECT_EQ(decoder.SplitFontFile(*dictionary, c.Data), c.ExactLengths);
    EXPECT_EQ(decoder.ClearText, clear);
    EXPECT_TRUE(decoder.ParseFontProgram());
    EXPECT_TRUE(decoder.ReadPrivateDict());
    test::TRecordingCanvas canvas;
    EXPECT_TRUE(decoder.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, "B"));
    EXPECT_EQ(decoder.CommandCache["B"],
              (std::vector<std::string>{"hsbw(0,500)", "rmoveto(0,0)", "rlineto(20,0)", "closepath", "endchar"}));
    EXPECT_FALSE(decoder.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, "C"));
  }
}

// Programs of real files, loaded as a rendering run loads them: one in PFB segments whose Subrs a text
// conversion lengthened (declared unusable, and a substitute drawn), and two in 2048 units per em whose
// FontInfo holds << >> dictionaries (drawn twice their size).
TEST(Type1FontProgram, ProgramsOfRealFiles) {
  struct TCase {
    const char* File;
    std::size_t Glyphs;
    double GlyphScale;
  };
  const TCase cases[] = {{"issue14462_reduced.pdf", 72, 1.0}, {"issue7769.pdf", 16, 0.48828}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(test::ReadFileBytes(test::TestDataPath(std::string("real-faults/") + c.File)), u""),
              TPDFDocument::kLoaded);
    TPDFFontCollection collection;
    collection.BuildOutliners = true;
    TPDFDictionary* page = document.PageTree().GetPage(1);
    ASSERT_NE(page, nullptr);
    for (const auto& [name, ref] : test::PageFontRefs(*page)) collection.SelectFont(ref);
    EXPECT_EQ(collection.LoadErrors, std::vector<std::string>{});
    ASSERT_FALSE(collection.Fonts.empty());
    const auto* decoder = dynamic_cast<TPDFType1Decoder*>(collection.Fonts.front()->Rasterizer.get());
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->CharStrings().size(), c.Glyphs);
    for (const auto& font : collection.Fonts) {
      const auto* each = dynamic_cast<TPDFType1Decoder*>(font->Rasterizer.get());
      ASSERT_NE(each, nullptr);
      EXPECT_DOUBLE_EQ(each->GetGlyphScale(), c.GlyphScale);
    }
  }
}

}  // namespace
}  // namespace pvx
