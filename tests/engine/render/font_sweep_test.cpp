// The font sweep: one line of text per file in fonts Debian ships (TrueType, OpenType CFF, Type 1, CJK),
// embedded whole or as subsets by several producers (cairo, Ghostscript, pdfTeX, ReportLab, and by hand where
// no producer makes the case on request), with simple and composite encodings; each page is rendered by us
// and by pdftoppm and compared as the file tests do (the share of strongly different pixels).
//
// The files under tests/engine/fonts/sweep are made by tools/font_sweep/make_font_sweep.py. Their pages hold
// little but the text, so a glyph drawn wrong shows: a line of empty boxes or missing glyphs differs in 3 to
// 10 percent of the pixels, a few wrong or misplaced glyphs in 0.3 to 1 percent. Every line starts on a whole
// point: pdftoppm puts the start of a shown string on a whole pixel, so at 72 dpi both renderers fill the same
// pixels, and at 144 dpi anti-aliased edges differ in up to 1 percent of them.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/render/pdftoppm_share.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/readme_fonts.h"

namespace pvx {
namespace {

constexpr int kSweepDpi = 72;
constexpr double kMaxDifferent = 0.002;
constexpr int kFineDpi = 144;
constexpr double kMaxDifferentFine = 0.012;

struct TSweepCase {
  const char* File;
  const char* Producer;
  const char* Kind;
  const char* Encoding;
  // A wider ceiling at the sweep resolution, for a page on which pdftoppm and mutool differ more from each
  // other than from us; 0 for the common one.
  double Ceiling = 0;
};

std::ostream& operator<<(std::ostream& out, const TSweepCase& c) {
  return out << c.File << " (" << c.Producer << ", " << c.Kind << ", " << c.Encoding << ")";
}

std::string SweepFile(const std::string& name) { return "tests/engine/fonts/sweep/" + name + ".pdf"; }

// The face that stands in for a font a page does not embed depends on the fonts installed, for pdftoppm as
// for us (Droid Sans Fallback, which Ghostscript recommends, takes the place of IPA Gothic): this program, and
// the renderers it starts, see only the fonts the README installs. Set before any test looks for a font.
const bool kReadmeFontsOnly = test::UseReadmeFontsOnly();

class FontSweepTest : public testing::TestWithParam<TSweepCase> {};

TEST_P(FontSweepTest, MatchesPdftoppm) {
  if (!test::HaveRenderOracles()) GTEST_SKIP() << "pdftoppm, ps2pdf or pdftocairo is not installed";
  ASSERT_TRUE(kReadmeFontsOnly) << "the fonts scripts/setup.sh installs are missing";
  const std::string file = SweepFile(GetParam().File);
  const double coarse = GetParam().Ceiling > 0 ? GetParam().Ceiling : kMaxDifferent;
  for (const auto& [dpi, ceiling] : {std::pair{kSweepDpi, coarse}, std::pair{kFineDpi, kMaxDifferentFine}}) {
    const double share = test::DifferentShare(file, 1, dpi);
    EXPECT_GE(share, 0) << dpi << " dpi";
    EXPECT_LE(share, ceiling) << dpi << " dpi";
  }
}

// Before the fixes that came with these files (72 dpi): the TrueType subsets with only a Unicode-platform
// cmap drew empty boxes (9.9 percent of the pixels differed), the MacRoman Type 1 subset flagged symbolic
// lost its accented letters (1.3 percent), the Type 1 programs stored in hexadecimal, as PFB segments or
// with wrong lengths drew nothing (4.6 percent), and the program whose FontMatrix is written with an
// exponent drew its glyphs thousands of times too large, off the page (6.2 percent). Later (72 dpi): the
// programs with lengths far beyond the data and with two Subrs arrays drew nothing (4.6 percent each), the
// slanted FontMatrix drew upright glyphs (7.2), the Symbol font without Widths spread its glyphs 750
// thousandths apart (6.4), and codes outside FirstChar..LastChar opened gaps of 750 thousandths (2.3).
const TSweepCase kSimpleFontCases[] = {
    {"hand-truetype-unicode-cmap", "hand", "TrueType subset, (0,3) cmap only", "WinAnsi"},
    {"hand-truetype-unicode-cmap-symbolic", "hand", "TrueType subset, (0,3) cmap only", "symbolic"},
    {"hand-type1-2048-units", "hand", "Type 1 subset, FontMatrix 0.00048828", "WinAnsi"},
    {"hand-type1-2048-units-exponent", "hand", "Type 1 subset, FontMatrix 4.8828125e-04", "WinAnsi"},
    {"hand-type1-subset-macroman", "hand", "Type 1 subset, flagged symbolic", "MacRoman"},
    {"hand-type1-subset-macroman-builtin", "hand", "Type 1 subset, own MacRoman encoding", "MacRoman"},
    {"hand-type1-subset-nonsymbolic-macroman", "hand", "Type 1 subset", "MacRoman"},
    {"hand-type1-subset-hex", "hand", "Type 1 subset, eexec part in hexadecimal", "MacRoman"},
    {"hand-type1-subset-pfb", "hand", "Type 1 subset, PFB segments", "MacRoman"},
    {"hand-type1-subset-bad-lengths", "hand", "Type 1 subset, Length1 short, Length2 0", "MacRoman"},
    {"hand-type1-subset-absurd-lengths", "hand", "Type 1 subset, Length1 and Length2 far beyond the data",
     "MacRoman"},
    {"hand-type1-subset-hybrid-subrs", "hand", "Type 1 subset, two Subrs arrays chosen by PostScript", "MacRoman"},
    {"hand-type1-slanted-matrix", "hand", "Type 1 subset, slanted FontMatrix", "WinAnsi"},
    {"hand-type1-symbol-no-widths", "hand", "Type 1 subset (Standard Symbols PS) as Symbol, no Widths", "built-in"},
    {"hand-type1-widths-outside-range", "hand", "Type 1 subset, codes outside FirstChar..LastChar", "WinAnsi"},
    {"cairo-truetype-dejavu", "cairo", "TrueType subset", "custom (Differences)"},
    {"cairo-truetype-liberation", "cairo", "TrueType subset", "custom (Differences)"},
    {"cairo-cff-nimbus", "cairo", "OpenType CFF subset (Type1C)", "custom (Differences)"},
    {"cairo-type1-nimbus", "cairo", "Type 1 subset", "custom (Differences)"},
    {"gs-type1c-standard", "ps2pdf", "Type 1 as CFF subset", "Standard"},
    {"gs-type1c-winansi", "ps2pdf", "Type 1 as CFF subset", "ISOLatin1 (Differences)"},
    {"gs-type1c-symbol", "ps2pdf", "Type 1 as CFF subset", "symbolic, built-in"},
    {"gs-type1c-2048-units", "ps2pdf", "CFF subset, FontMatrix 0.00048828", "Standard"},
    {"gs-truetype-dejavu", "ps2pdf", "TrueType subset", "symbolic"},
    {"gs-pdfwrite-tex-type1", "gs pdfwrite (from pdfTeX)", "Type 1 as CFF subset", "WinAnsi"},
    {"tex-type1-cm", "pdfTeX", "Type 1 subset", "built-in"},
    {"tex-type1-urw-8r", "pdfTeX", "Type 1 subset (Nimbus Sans for cmr10)", "TeXBase1 (Differences)"},
    {"rl-truetype-dejavu", "ReportLab", "TrueType subset", "symbolic, (1,0) cmap"},
    {"rl-truetype-cjk", "ReportLab", "TrueType subset of a CJK font", "symbolic, (1,0) cmap"},
    {"rl-type1-whole-symbol", "ReportLab", "whole Type 1 program (Standard Symbols PS)", "built-in"},
};

INSTANTIATE_TEST_SUITE_P(SimpleFonts, FontSweepTest, testing::ValuesIn(kSimpleFontCases));

// The same fonts under the text state that moves glyphs: four sizes, TJ adjustments, horizontal scaling 50,
// character and word spacing. Before the fix that came with these files, the programs of 2048 units per em
// overlapped their glyphs under horizontal scaling and spread them under character spacing (6.4 percent),
// and every font moved TJ adjustments twice as far under horizontal scaling (0.9 to 1 percent).
const TSweepCase kTextStateCases[] = {
    {"hand-type1-2048-units-spacing", "hand", "Type 1 subset, FontMatrix 0.00048828", "WinAnsi"},
    {"gs-type1c-2048-units-spacing", "ps2pdf", "CFF subset, FontMatrix 0.00048828", "Standard"},
    {"gs-type1c-standard-spacing", "ps2pdf", "Type 1 as CFF subset", "Standard"},
    {"cairo-truetype-dejavu-spacing", "cairo", "TrueType subset", "custom (Differences)"},
};

INSTANTIATE_TEST_SUITE_P(TextState, FontSweepTest, testing::ValuesIn(kTextStateCases));

// Composite fonts that draw as pdftoppm draws them.
const TSweepCase kCompositeFontCases[] = {
    {"cairo-cjk-truetype", "cairo", "CID TrueType subset (IPAGothic)", "Identity-H"},
    {"gs-pdfwrite-cid-truetype", "gs pdfwrite (from cairo)", "CID TrueType subset (IPAGothic)", "Identity-H"},
    {"cairo-cid-cff-nimbus", "cairo", "OpenType CFF subset as CID (Type0C)", "Identity-H"},
    {"cairo-cid-cff-noto-cjk", "cairo", "CID-keyed OpenType CFF subset (Noto Sans CJK)", "Identity-H"},
    {"hand-cid-plain-cff-identity", "hand", "CIDFontType0C over a CFF that is not CID-keyed", "Identity-H"},
    {"rl-cid-unijis-ucs2-h", "ReportLab", "CID font not embedded (HeiseiKakuGo-W5)", "UniJIS-UCS2-H"},
    // Its codes are glyph indices of a program the file lacks: before the fix that came with it, the installed
    // face drew its own glyphs of those indices (7.7 percent).
    {"hand-cid-truetype-not-embedded", "hand", "CID TrueType not embedded (Liberation Sans), ToUnicode",
     "Identity-H"},
};

INSTANTIATE_TEST_SUITE_P(CompositeFonts, FontSweepTest, testing::ValuesIn(kCompositeFontCases));

// Composite fonts whose CMaps once kept them from drawing (10 and 4 percent of the pixels differed): the
// vertical form of a predefined CMap, and an embedded CMap with one- and two-byte codes. The vertical page's
// font is not embedded; at 72 dpi the installed face's glyphs land on other pixels in each reader (5 percent
// from pdftoppm, 5.5 from mutool, while those two differ by 6.5 percent), at 144 dpi they agree.
const TSweepCase kCompositeCMapCases[] = {
    {"rl-cid-unijis-ucs2-v", "ReportLab", "CID font not embedded, vertical", "UniJIS-UCS2-V", 0.06},
    {"hand-cid-truetype-custom-cmap", "hand", "CID TrueType subset", "embedded CMap, 1 and 2 bytes"},
};

INSTANTIATE_TEST_SUITE_P(CompositeFontCMaps, FontSweepTest, testing::ValuesIn(kCompositeCMapCases));

// Whole fonts are too large to keep as files: the test embeds them from the installed font files. Many
// producers flag every embedded font symbolic; with a named encoding (and, for TrueType, no symbol cmap) the
// codes are still read through that encoding's glyph names.
// How a whole program is embedded.
enum class TWholeProgram {
  TrueType,  // a TrueType font, FontFile2 (an OpenType CFF program there too, as some producers write it)
  TrueTypeCollection,  // a TrueType font, FontFile2 holding the program as a collection of one face (.ttc)
  Type1,     // a Type 1 font, FontFile (.t1: clear text, binary eexec part, trailer of zeros)
  OpenType,  // a Type 1 font, FontFile3 of subtype OpenType
};

struct TWholeFontCase {
  const char* FontFile;
  TWholeProgram Program;
  const char* Encoding;
  std::int32_t Flags;
  const char* TextHex;
  double MaxDifferent;
};

std::ostream& operator<<(std::ostream& out, const TWholeFontCase& c) {
  const char* kinds[] = {"TrueType", "TrueType collection", "Type 1", "OpenType"};
  return out << c.FontFile << " as " << kinds[static_cast<int>(c.Program)] << ", " << c.Encoding << ", flags "
             << c.Flags;
}

// The font file stream of a whole program: a Type 1 program is cut into its three parts at the end of the
// eexec line and at its trailer of zeros.
// The program as a collection of one face: the collection header, then the face, whose table offsets count
// from the start of the collection.
std::string AsCollection(std::string program) {
  constexpr std::uint32_t kHeaderSize = 16;
  const auto byteAt = [&program](std::size_t at) { return static_cast<std::uint8_t>(program[at]); };
  const std::size_t tables = byteAt(4) * 256u + byteAt(5);
  for (std::size_t entry = 0; entry < tables; ++entry) {
    const std::size_t at = 12 + 16 * entry + 8;
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < 4; ++i) offset = offset << 8 | byteAt(at + i);
    offset += kHeaderSize;
    for (std::size_t i = 0; i < 4; ++i) program[at + i] = static_cast<char>(offset >> (24 - 8 * i));
  }
  return std::string("ttcf\0\1\0\0\0\0\0\1\0\0\0\x10", kHeaderSize) + program;
}

std::string FontFileBody(const std::string& program, TWholeProgram kind) {
  if (kind == TWholeProgram::OpenType) return test::StreamBody("/Subtype /OpenType", program);
  if (kind == TWholeProgram::TrueTypeCollection) return FontFileBody(AsCollection(program), TWholeProgram::TrueType);
  if (kind == TWholeProgram::TrueType) return test::StreamBody("/Length1 " + std::to_string(program.size()), program);
  const std::size_t clear = program.find("eexec") + 6;
  const std::size_t trailer = program.find(std::string(64, '0'), clear);
  return test::StreamBody("/Length1 " + std::to_string(clear) + " /Length2 " + std::to_string(trailer - clear) +
                              " /Length3 " + std::to_string(program.size() - trailer),
                          program);
}

class WholeFontSweepTest : public testing::TestWithParam<TWholeFontCase> {};

TEST_P(WholeFontSweepTest, MatchesPdftoppm) {
  if (!test::HaveRenderOracles()) GTEST_SKIP() << "pdftoppm, ps2pdf or pdftocairo is not installed";
  const TWholeFontCase& c = GetParam();
  const std::string program = test::ReadFileBytes(c.FontFile);
  ASSERT_FALSE(program.empty()) << c.FontFile << " is not installed (scripts/setup.sh installs it)";
  // Widths of 550 for every code: both renderers place the glyphs by them.
  std::string widths;
  for (int code = 32; code <= 255; ++code) widths += "550 ";
  const bool trueType = c.Program == TWholeProgram::TrueType || c.Program == TWholeProgram::TrueTypeCollection;
  const char* fileKey = trueType ? "FontFile2" : c.Program == TWholeProgram::Type1 ? "FontFile" : "FontFile3";
  const std::string descriptor = "<< /Type /FontDescriptor /FontName /Whole /Flags " + std::to_string(c.Flags) +
                                 " /FontBBox [-1000 -300 1500 1000] /ItalicAngle 0 /Ascent 880 /Descent -120"
                                 " /CapHeight 700 /StemV 80 /" + fileKey + " 5 0 R >>";
  const std::string font = std::string("<< /Type /Font /Subtype /") + (trueType ? "TrueType" : "Type1") +
                           " /BaseFont /Whole /FirstChar 32 /LastChar 255 /Widths [" + widths +
                           "] /FontDescriptor 6 0 R /Encoding /" + c.Encoding + " >>";
  const std::string pdf =
      test::OnePagePdf("<< /Font << /F1 4 0 R >> >>", std::string("BT /F1 26 Tf 8 90 Td <") + c.TextHex + "> Tj ET",
                       {font, FontFileBody(program, c.Program), descriptor});
  test::TTempDir folder;
  const std::string path = folder.File("whole.pdf");
  test::WriteFileBytes(path, pdf);
  const double share = test::DifferentShare(path, 1, kSweepDpi);
  EXPECT_GE(share, 0);
  EXPECT_LE(share, c.MaxDifferent);
}

// "Café über 12" in WinAnsi and in MacRoman.
constexpr const char* kWinAnsiText = "436166E920FC626572203132";
constexpr const char* kMacRomanText = "4361668E209F626572203132";
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kIPAGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* kNimbusRoman = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
constexpr const char* kNimbusSansOpenType = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
constexpr TWholeProgram kTrueType = TWholeProgram::TrueType;
constexpr TWholeProgram kCollection = TWholeProgram::TrueTypeCollection;
constexpr TWholeProgram kType1 = TWholeProgram::Type1;
constexpr TWholeProgram kOpenType = TWholeProgram::OpenType;

// Both renderers put every pixel of these pages in the same place; before the fixes, IPAGothic flagged
// symbolic (no Macintosh cmap) drew boxes and stray glyphs (3.8 percent of the pixels differed), DejaVu Sans
// flagged symbolic the Macintosh glyphs of the accented WinAnsi codes (0.6 percent), and Nimbus Roman flagged
// symbolic lost its accented letters under MacRoman (0.3 percent), and DejaVu Sans embedded as a collection
// drew nothing (pdftoppm and mutool draw its first face).
const TWholeFontCase kWholeFontCases[] = {
    {kDejaVuSans, kTrueType, "WinAnsiEncoding", 32, kWinAnsiText, 0.002},
    {kDejaVuSans, kTrueType, "WinAnsiEncoding", 4, kWinAnsiText, 0.002},
    {kIPAGothic, kTrueType, "WinAnsiEncoding", 32, kWinAnsiText, 0.002},
    {kIPAGothic, kTrueType, "WinAnsiEncoding", 4, kWinAnsiText, 0.002},
    {kDejaVuSans, kTrueType, "MacRomanEncoding", 4, kMacRomanText, 0.002},
    {kNimbusRoman, kType1, "WinAnsiEncoding", 34, kWinAnsiText, 0.002},
    {kNimbusRoman, kType1, "MacRomanEncoding", 34, kMacRomanText, 0.002},
    {kNimbusRoman, kType1, "MacRomanEncoding", 4, kMacRomanText, 0.002},
    {kNimbusSansOpenType, kOpenType, "WinAnsiEncoding", 32, kWinAnsiText, 0.002},
    {kNimbusSansOpenType, kOpenType, "MacRomanEncoding", 4, kMacRomanText, 0.002},
    {kNimbusSansOpenType, kTrueType, "WinAnsiEncoding", 4, kWinAnsiText, 0.002},
    {kDejaVuSans, kCollection, "WinAnsiEncoding", 32, kWinAnsiText, 0.002},
};

INSTANTIATE_TEST_SUITE_P(WholeFonts, WholeFontSweepTest, testing::ValuesIn(kWholeFontCases));

}  // namespace
}  // namespace pvx
