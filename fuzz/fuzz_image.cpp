// libFuzzer target: the image decoder over every kind of image. The first byte picks an image dictionary
// (every codec, every colour space the decoder converts, masks of each kind), the rest is the image's data;
// the image is decoded and drawn.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/pdf_structure.h"
#include "engine/images/gdiplus_settings.h"
#include "engine/images/image_decoder.h"
#include "engine/images/picasso.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"

namespace {

constexpr const char* kDictionaries[] = {
    "<< /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
    "<< /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode >>",
    "<< /Width 16 /Height 16 /ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [ 1 0 1 0 1 0 1 0 ] >>",
    "<< /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 16 /Filter /FlateDecode "
    "/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 16 /Columns 16 >> >>",
    "<< /Width 16 /Height 16 /ColorSpace [ /Indexed /DeviceRGB 3 <FF000000FF000000FFFFFFFF> ] /BitsPerComponent 2 >>",
    "<< /Width 16 /Height 16 /ColorSpace [ /Lab << /WhitePoint [ 0.95 1 1.09 ] /Range [ -100 100 -100 100 ] >> ] "
    "/BitsPerComponent 8 >>",
    "<< /Width 16 /Height 16 /ColorSpace [ /Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [ 0 1 ] "
    "/C0 [ 0 0 0 0 ] /C1 [ 0 1 1 0 ] /N 1 >> ] /BitsPerComponent 4 >>",
    "<< /Width 16 /Height 16 /ColorSpace [ /DeviceN [ /A /B ] /DeviceRGB << /FunctionType 4 /Domain [ 0 1 0 1 ] "
    "/Range [ 0 1 0 1 0 1 ] >> ] /BitsPerComponent 8 >>",
    "<< /Width 16 /Height 16 /ImageMask true /Decode [ 1 0 ] >>",
    "<< /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [ 0 10 0 10 0 10 ] >>",
    "<< /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 1 0 R >>",
    "<< /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 1 /Mask 1 0 R >>",
    "<< /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>",
    "<< /Width 16 /Height 16 /ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode >>",
    "<< /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode >>",
    "<< /Width 16 /Height 16 /ColorSpace [ /Indexed /DeviceRGB 1 <000000FFFFFF> ] /Filter /JPXDecode >>",
    "<< /Width 64 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
    "/DecodeParms << /K -1 /Columns 64 /BlackIs1 true >> >>",
    "<< /Width 64 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
    "/DecodeParms << /K 2 /Columns 64 /EncodedByteAlign true >> >>",
    "<< /Width 64 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode >>",
    "<< /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter [ /ASCIIHexDecode /LZWDecode "
    "/RunLengthDecode ] >>",
    "<< /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /ASCII85Decode >>",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  pvx::TPDFStructure structure;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Object 1, the mask of the masked kinds, is a gray image of the same bytes.
  pvx::TPDFStream* mask = structure.NewStreamFrom(
      bytes, pvx::pdf_cast<pvx::TPDFDictionary>(structure.ParseObject(
                 "<< /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 >>")));
  structure.OnLookup = [&](pvx::TPDFIndRef*, std::int32_t number, std::int32_t) -> pvx::TPDFObject* {
    return number == 1 ? mask : nullptr;
  };
  const char* dictionary = kDictionaries[data[0] % std::size(kDictionaries)];
  pvx::TPDFStream* image =
      structure.NewStreamFrom(bytes, pvx::pdf_cast<pvx::TPDFDictionary>(structure.ParseObject(dictionary)));
  for (const bool imageList : {false, true}) {
    pvx::TPDFImageDecoder decoder;
    decoder.ImageListMode = imageList;
    decoder.LoadImageStream(image);
    pvx::TBitmap page(24, 24, pvx::TPixelFormat::pf32bit);
    pvx::TPDFPicasso canvas;
    canvas.BeginGDIPlus(&page.Canvas(), pvx::DefaultGDIPlusSettings());
    decoder.Draw(canvas, {24, 0, 0, -24, 0, 24}, 0xFF);
    std::string bytesOut;
    decoder.GetImageData(bytesOut);
  }
  return 0;
}
