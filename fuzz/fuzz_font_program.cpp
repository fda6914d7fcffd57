// libFuzzer target: embedded font programs with glyph outlining. The first byte picks the kind of font the
// rest is the program of (TrueType, Type 1, CFF, OpenType, CID-keyed CFF or TrueType, or the glyph
// procedure of a Type 3 font); page 1 shows every code of the font, and is rendered and its text extracted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_pages.h"
#include "tests/support/pdf_builder.h"

namespace {

struct TFontKind {
  const char* Font;        // the font dictionary, its descriptor at 4 0 R, its program at 5 0 R
  const char* Descriptor;  // the descriptor's program entry, or nullptr for a Type 3 font
  const char* Program;     // the program stream's entries
  bool TwoByteCodes;
};

constexpr TFontKind kKinds[] = {
    {"<< /Type /Font /Subtype /TrueType /BaseFont /Fuzzed /FirstChar 0 /LastChar 255 /FontDescriptor 4 0 R >>",
     "/FontFile2", "", false},
    {"<< /Type /Font /Subtype /Type1 /BaseFont /Fuzzed /FontDescriptor 4 0 R >>", "/FontFile",
     "/Length1 0 /Length2 0 /Length3 0", false},
    {"<< /Type /Font /Subtype /Type1 /BaseFont /Fuzzed /FontDescriptor 4 0 R >>", "/FontFile3", "/Subtype /Type1C",
     false},
    {"<< /Type /Font /Subtype /TrueType /BaseFont /Fuzzed /FontDescriptor 4 0 R >>", "/FontFile3",
     "/Subtype /OpenType", false},
    {"<< /Type /Font /Subtype /Type0 /BaseFont /Fuzzed /Encoding /Identity-H /DescendantFonts [ << /Type /Font "
     "/Subtype /CIDFontType0 /BaseFont /Fuzzed /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
     "/Supplement 0 >> /FontDescriptor 4 0 R >> ] /ToUnicode 6 0 R >>",
     "/FontFile3", "/Subtype /CIDFontType0C", true},
    {"<< /Type /Font /Subtype /Type0 /BaseFont /Fuzzed /Encoding /Identity-H /DescendantFonts [ << /Type /Font "
     "/Subtype /CIDFontType2 /BaseFont /Fuzzed /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
     "/Supplement 0 >> /CIDToGIDMap /Identity /FontDescriptor 4 0 R >> ] /ToUnicode 6 0 R >>",
     "/FontFile2", "", true},
    {"<< /Type /Font /Subtype /Type3 /FontBBox [ 0 0 1000 1000 ] /FontMatrix [ 0.001 0 0 0.001 0 0 ] "
     "/CharProcs << /a 5 0 R /b 5 0 R >> /Encoding << /Differences [ 0 /a /b ] >> /FirstChar 0 /LastChar 1 "
     "/Widths [ 1000 1000 ] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >> "
     ">>",
     nullptr, "", false},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const TFontKind& kind = kKinds[data[0] % std::size(kKinds)];
  const std::string program(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string codes = "<";
  for (int code = 0; code < 256; ++code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (kind.TwoByteCodes) codes += "00";
    codes += kHex[code >> 4];
    codes += kHex[code & 15];
  }
  codes += ">";
  const std::string content = "BT /F1 24 Tf 10 150 Td " + codes + " Tj 2 Tr 0 -40 Td " + codes + " Tj ET";
  const std::string descriptor =
      kind.Descriptor ? std::string("<< /Type /FontDescriptor /FontName /Fuzzed /Flags 32 /FontBBox [ 0 0 1000 "
                                    "1000 ] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 ") +
                            kind.Descriptor + " 5 0 R >>"
                      : std::string("<< >>");
  const std::string file = pvx::test::OnePagePdf(
      "<< /Font << /F1 " + std::string(kind.Font) + " >> >>", content,
      {descriptor, pvx::test::StreamBody(kind.Program, program),
       pvx::test::StreamBody("", "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange <0000> "
                                 "<00FF> <0041> endbfrange")});
  pvx::fuzz::ExercisePage(file);
  return 0;
}
