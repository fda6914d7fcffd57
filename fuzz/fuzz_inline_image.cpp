// libFuzzer target: inline images. The bytes are what follows "BI" in a content stream: the dictionary is
// read, the data found by its filter and size, and the image decoded and drawn.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/pdf_structure.h"
#include "engine/images/gdiplus_settings.h"
#include "engine/images/image_decoder.h"
#include "engine/images/inline_image.h"
#include "engine/images/picasso.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = "BI" + std::string(reinterpret_cast<const char*>(data), size);
  pvx::TPDFStructure structure;
  // A resources dictionary whose colour space names an inline image may use.
  pvx::TPDFDictionary* resources = pvx::pdf_cast<pvx::TPDFDictionary>(structure.ParseObject(
      "<< /ColorSpace << /CS0 [ /Indexed /DeviceRGB 1 <FF000000FF00> ] /CS1 /DeviceCMYK >> >>"));
  std::int32_t position = 3;
  pvx::TPDFInlineImage image;
  if (!pvx::ParseInlineImage(text, position, image, pvx::TPDFObjectLookupEvent(), resources)) return 0;
  pvx::TPDFImageDecoder decoder;
  decoder.LoadInlineImage(image, &structure);
  pvx::TBitmap page(24, 24, pvx::TPixelFormat::pf32bit);
  pvx::TPDFPicasso canvas;
  canvas.BeginGDIPlus(&page.Canvas(), pvx::DefaultGDIPlusSettings());
  decoder.Draw(canvas, {24, 0, 0, -24, 0, 24}, 0xFF);
  return 0;
}
