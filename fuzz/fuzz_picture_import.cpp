// libFuzzer target: a picture file imported into the pages of Scan to PDF as its Import command does (BMP,
// GIF, PNG, JPEG, TIFF with any number of pages, or anything else the image readers take).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input_file.h"
#include "platform/imaging/multi_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // No extension: the reader goes by the content, as it does for a misnamed file.
  static const std::string path = pvx::fuzz::PrivateFolder() + "/picture";
  pvx::fuzz::WriteInput(path, data, size);
  pvx::TIEMultiImage images;
  try {
    images.AppendFromFile(path);
  } catch (const pvx::EIEImageReadError&) {
  }
  return 0;
}
