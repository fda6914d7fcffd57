// libFuzzer target: the content-stream interpreter. The bytes are the content of page 1, whose resources
// offer a font, an image, a form that runs the same bytes again, a shading, a pattern, graphics states (two
// with soft masks drawn by that form) and an indexed colour space; the page is rendered and its text
// extracted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_pages.h"
#include "tests/support/pdf_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const std::string resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
      "/F2 << /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 33 /Widths [ 278 278 ] >> >> "
      "/XObject << /Im1 4 0 R /Fm1 5 0 R >> "
      "/Shading << /Sh1 6 0 R >> /Pattern << /P1 << /PatternType 2 /Shading 6 0 R >> >> "
      "/ExtGState << /GS1 << /CA 0.5 /ca 0.5 /LW 2 >> /GS2 << /SMask << /S /Luminosity /G 5 0 R >> >> "
      "/GS3 << /SMask << /S /Alpha /G 5 0 R >> >> >> "
      "/ColorSpace << /CS1 [ /Indexed /DeviceRGB 1 <FF000000FF00> ] >> >>";
  const std::string file = pvx::test::OnePagePdf(
      resources, std::string(content),
      {pvx::test::StreamBody("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                             "/BitsPerComponent 8",
                             std::string(12, '\x80')),
       pvx::test::StreamBody("/Type /XObject /Subtype /Form /BBox [ 0 0 100 100 ] /Resources << >>",
                             std::string(content)),
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [ 0 0 100 0 ] /Function << /FunctionType 2 "
       "/Domain [ 0 1 ] /C0 [ 1 0 0 ] /C1 [ 0 0 1 ] /N 1 >> /Extend [ true true ] >>"});
  pvx::fuzz::ExercisePage(file);
  return 0;
}
