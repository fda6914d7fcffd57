// Glyph outlines and advance widths of real Type 1 and CFF font programs, compared with FreeType's reading of
// the same programs: Debian's URW fonts and the programs embedded in the shared PDF files.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/pdf_document.h"
#include "engine/core/pdf_numbers.h"
#include "engine/fonts/type1_cff_outliner.h"
#include "tests/engine/fonts/truetype_test_support.h"
#include "tests/engine/fonts/type1_cff_test_support.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

const std::string kUrwType1 = "/usr/share/fonts/type1/urw-base35/";
const std::string kUrwOpenType = "/usr/share/fonts/opentype/urw-base35/";
const std::vector<std::string> kUrwFaces = {"NimbusRoman-Regular", "NimbusSans-Bold",        "C059-Italic",
                                            "Z003-MediumItalic",   "StandardSymbolsPS",      "D050000L",
                                            "URWBookman-Light",    "NimbusMonoPS-BoldItalic"};

// A Type 1 font file as a FontFile stream: the clear text runs to the line end after "eexec", the trailer
// from the zeros before "cleartomark".
TPDFStream* Type1FileStream(TPDFStructure& structure, const std::string& data) {
  std::size_t clearEnd = data.find("eexec") + 5;
  if (data.compare(clearEnd, 2, "\r\n") == 0)
    clearEnd += 2;
  else
    ++clearEnd;
  std::size_t trailer = data.rfind("cleartomark");
  while (trailer > clearEnd && (data[trailer - 1] == '0' || data[trailer - 1] == '\n' || data[trailer - 1] == '\r'))
    --trailer;
  TPDFDictionary* dictionary = structure.NewDictionary();
  dictionary->SetValue("Length1", structure.NewNumeric(static_cast<double>(clearEnd)));
  dictionary->SetValue("Length2", structure.NewNumeric(static_cast<double>(trailer - clearEnd)));
  dictionary->SetValue("Length3", structure.NewNumeric(static_cast<double>(data.size() - trailer)));
  return structure.NewStreamFrom(data, dictionary);
}

void ReadType1(TPDFType1Decoder& decoder, TPDFStream& stream) {
  EXPECT_TRUE(decoder.SplitFontFile(*stream.Dictionary(), stream.GetDecodedData()));
  EXPECT_TRUE(decoder.ParseFontProgram());
  EXPECT_TRUE(decoder.ReadPrivateDict());
}

// The advance a Type 1 glyph's own hsbw or sbw gives.
double Type1Advance(const std::vector<std::string>& commands) {
  const std::string& entry = commands.empty() ? std::string() : commands.front();
  const std::size_t open = entry.find('(');
  std::size_t from = entry.find(',', open) + 1;
  if (entry.starts_with("sbw(")) from = entry.find(',', from) + 1;
  return PDFTextToFloat(entry.substr(from, entry.find_first_of(",)", from) - from));
}

// Contours with a move and nothing after it draw nothing; FreeType does not keep them.
std::vector<test::TSegment> WithoutEmptyMoves(std::vector<test::TSegment> segments) {
  std::vector<test::TSegment> kept;
  for (std::size_t i = 0; i < segments.size(); ++i)
    if (segments[i].Kind != 'M' || (i + 1 < segments.size() && segments[i + 1].Kind != 'M'))
      kept.push_back(segments[i]);
  return kept;
}

// Compares every named glyph of the decoder with FreeType's glyph of the same name (Type 1) or the same
// glyph index (CFF), in font units; returns how many glyphs were compared. Stops at the first difference.
int CompareWithFreeType(TPDFType1Decoder& decoder, const std::string& fontData, const std::string& label) {
  const test::TFreeTypeFont freetype(fontData);
  EXPECT_NE(freetype.Face(), nullptr) << label;
  if (!freetype.Face()) return 0;
  const bool type1 = decoder.CharstringType == 1;
  const double scale = decoder.GetGlyphScale();
  std::set<std::string> seen;
  int compared = 0;
  for (std::size_t position = 0; position < decoder.GlyphNames().size(); ++position) {
    const std::string& name = decoder.GlyphNames()[position];
    if (name == ".notdef" || name.empty() || !seen.insert(name).second) continue;
    const unsigned index = type1 ? FT_Get_Name_Index(freetype.Face(), name.c_str()) : static_cast<unsigned>(position);
    EXPECT_NE(index, 0u) << label << " " << name;
    test::TRecordingCanvas canvas;
    EXPECT_TRUE(decoder.DrawGlyph(canvas, {1 / scale, 0, 0, 1 / scale, 0, 0}, 0, 0, name)) << label << " " << name;
    canvas.ClosePath();  // as a fill would close the last contour
    test::ExpectSameSegments(WithoutEmptyMoves(freetype.Outline(index)),
                             WithoutEmptyMoves(test::SegmentsOf(canvas.Commands, 1.0)), 1.0, label + " " + name);
    if (type1) {
      EXPECT_NEAR(Type1Advance(decoder.CommandCache[name]), freetype.Advance(index), 1.0) << label << " " << name;
    }
    if (::testing::Test::HasFailure()) break;
    ++compared;
  }
  return compared;
}

TEST(Type1CFFOracle, UrwType1FontsMatchFreeType) {
  for (const std::string& face : kUrwFaces) {
    const std::string data = test::ReadFileBytes(kUrwType1 + face + ".t1");
    TPDFStructure structure;
    TPDFType1Decoder decoder;
    ReadType1(decoder, *Type1FileStream(structure, data));
    EXPECT_GT(CompareWithFreeType(decoder, data, face), 150) << face;
  }
}

TEST(Type1CFFOracle, UrwOpenTypeCFFFontsMatchFreeType) {
  for (const std::string& face : kUrwFaces) {
    const std::string data = test::ReadFileBytes(kUrwOpenType + face + ".otf");
    TMemoryStream stream(data);
    TPDFType1Decoder decoder;
    EXPECT_TRUE(decoder.LoadCFF(stream)) << face;
    EXPECT_EQ(decoder.CharstringType, 2) << face;
    EXPECT_GT(CompareWithFreeType(decoder, data, face + ".otf"), 150) << face;
  }
}

// Every font program of a kind that the font descriptors of a shared PDF file embed.
void CompareEmbeddedPrograms(const std::string& file, std::string_view key, int expectedPrograms) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(test::ReadFileBytes(test::TestDataPath("pdf/" + file)), u""),
            TPDFDocument::kLoaded);
  int programs = 0;
  for (std::int32_t number = 1; number < 5000; ++number) {
    TPDFIndObj* object = document.FindIndObj(number);
    const TPDFDictionary* descriptor = object ? pdf_cast<TPDFDictionary>(object->GetObject()) : nullptr;
    if (!descriptor || descriptor->GetTypeName() != "FontDescriptor") continue;
    TPDFStream* stream = pdf_cast<TPDFStream>(LookupObject(descriptor->GetValue(key), nullptr));
    if (!stream) continue;
    const std::string label = file + " object " + std::to_string(number);
    TPDFType1Decoder decoder;
    if (key == "FontFile")
      ReadType1(decoder, *stream);
    else
      EXPECT_TRUE(decoder.LoadCFFStream(*stream)) << label;
    EXPECT_GT(CompareWithFreeType(decoder, stream->GetDecodedData(), label), 0) << label;
    ++programs;
  }
  EXPECT_EQ(programs, expectedPrograms) << file;
}

TEST(Type1CFFOracle, EmbeddedType1ProgramsMatchFreeType) {
  CompareEmbeddedPrograms("tex-manual.pdf", "FontFile", 7);
  CompareEmbeddedPrograms("tex-links.pdf", "FontFile", 7);
  CompareEmbeddedPrograms("tex-objstm.pdf", "FontFile", 14);
  CompareEmbeddedPrograms("tex-form.pdf", "FontFile", 7);
}

TEST(Type1CFFOracle, EmbeddedCFFProgramsMatchFreeType) { CompareEmbeddedPrograms("gs-manpage.pdf", "FontFile3", 3); }

}  // namespace
}  // namespace pvx
