// libFuzzer target: shadings read from hostile data. The first byte picks the shading type (1 to 7), the
// second the field widths and colour space; the rest is the mesh data of types 4 to 7, or the sample table
// of the sampled function that colours types 1 to 3. The page paints the shading by sh, as a pattern fill
// and as a pattern stroke.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_pages.h"
#include "tests/support/pdf_builder.h"

namespace {

constexpr std::array<const char*, 4> kSpaces = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK",
                                                "[/Indexed /DeviceRGB 1 <FF000000FF00>]"};
constexpr std::array<int, 4> kComponents = {1, 3, 4, 1};
constexpr std::array<int, 4> kCoordinateBits = {8, 12, 16, 32};
constexpr std::array<int, 4> kComponentBits = {1, 4, 8, 16};

std::string Ranges(int count) {
  std::string ranges;
  for (int i = 0; i < count; ++i) ranges += "0 1 ";
  return ranges;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int type = 1 + data[0] % 7;
  const int choice = data[1];
  const std::size_t space = static_cast<std::size_t>(choice & 3);
  const bool withFunction = (choice & 0x40) != 0 || type <= 3;
  const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const int outputs = kComponents[space];
  const int inputs = type == 1 ? 2 : 1;
  const std::string sampled = pvx::test::StreamBody(
      "/FunctionType 0 /Domain [" + Ranges(inputs) + "] /Range [" + Ranges(outputs) + "] /Size [" +
          (inputs == 2 ? "3 3" : "5") + "] /BitsPerSample 8",
      rest.substr(0, 64));
  std::string shading;
  const std::string common = "/ShadingType " + std::to_string(type) + " /ColorSpace " + kSpaces[space] + " " +
                             (withFunction ? "/Function 7 0 R" : "") + " /BBox [0 0 90 90] /Background [" +
                             Ranges(outputs) + "]";
  if (type == 1) {
    shading = "<< " + common + " /Domain [0 1 0 1] /Matrix [" + std::to_string(choice) + " 0 0 60 5 5] >>";
  } else if (type <= 3) {
    shading = "<< " + common + (type == 2 ? " /Coords [10 10 90 50]" : " /Coords [30 30 5 60 60 40]") +
              " /Extend [" + ((choice & 0x10) ? "true " : "false ") + ((choice & 0x20) ? "true" : "false") + "] >>";
  } else {
    const int values = withFunction ? 1 : outputs;
    shading = pvx::test::StreamBody(common + " /BitsPerCoordinate " +
                                        std::to_string(kCoordinateBits[static_cast<std::size_t>((choice >> 2) & 3)]) +
                                        " /BitsPerComponent " +
                                        std::to_string(kComponentBits[static_cast<std::size_t>((choice >> 4) & 3)]) +
                                        " /BitsPerFlag 8 /VerticesPerRow " + std::to_string(2 + (choice >> 6)) +
                                        " /Decode [0 100 0 100 " + Ranges(values) + "]",
                                    rest);
  }
  const std::string file = pvx::test::OnePagePdf(
      "<< /Shading << /Sh 4 0 R >> /Pattern << /P 5 0 R >> /ExtGState << /G 6 0 R >> >>",
      "/Sh sh /G gs /Pattern cs /P scn /Pattern CS /P SCN 8 w 10 10 80 80 re B",
      {shading, "<< /PatternType 2 /Shading 4 0 R /Matrix [1 0 0 1 5 5] >>", "<< /ca 0.5 /CA 0.7 >>", sampled});
  pvx::fuzz::ExercisePage(file);
  return 0;
}
