// libFuzzer target: XMP metadata packets, loaded, changed and written back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/xmp_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pvx::TParvixXMP xmp;
  if (!xmp.LoadPacket(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  xmp.SetTitle(u"Title");
  xmp.SetModifyDate(u"D:20240102030405+01'00'");
  xmp.SetPDFProperty("Producer", u"fuzz");
  xmp.SavePacket();
  return 0;
}
