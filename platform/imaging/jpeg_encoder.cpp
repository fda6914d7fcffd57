// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/imaging/image_encoders.h"

namespace pvx {

namespace {

struct TJPEGErrorManager {
  jpeg_error_mgr Public;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<TJPEGErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->Message);
  std::longjmp(manager->Jump, 1);
}

void SilentMessage(j_common_ptr) {}

// Fills row with row y of a colour bitmap made grey: ITU-R BT.601 luma, the weights libjpeg itself uses.
void GreyRow(const TIEBitmap& bitmap, std::int32_t y, std::vector<std::uint8_t>& row) {
  const std::uint8_t* p = bitmap.Scanline(y);
  for (std::uint8_t& grey : row) {
    grey = static_cast<std::uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
    p += 3;
  }
}

// Compresses the bitmap's rows, colour rows as they are and grey ones through the row buffer. Only
// trivially destructible locals live here, since a libjpeg failure leaves by longjmp; the memory buffer is
// handed back through output so that the caller frees it.
bool Compress(const TIEBitmap& bitmap, bool grey, int quality, std::vector<std::uint8_t>& greyRow,
              unsigned char** output, unsigned long* outputSize, TJPEGErrorManager& error) {
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&error.Public);
  error.Public.error_exit = ErrorExit;
  error.Public.output_message = SilentMessage;
  if (setjmp(error.Jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, output, outputSize);
  info.image_width = static_cast<JDIMENSION>(bitmap.Width());
  info.image_height = static_cast<JDIMENSION>(bitmap.Height());
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    if (grey) GreyRow(bitmap, y, greyRow);
    JSAMPROW line = grey ? greyRow.data() : const_cast<JSAMPROW>(bitmap.Scanline(y));
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::string EncodeJPEG(const TIEBitmap& bitmap, const TIOParams& params) {
  constexpr std::int32_t kJPEGMaxSide = 65500;
  if (bitmap.PixelFormat() != TIEPixelFormat::ie24RGB) throw EIEEncoderError("JPEG coding needs a colour image");
  if (bitmap.Width() <= 0 || bitmap.Width() > kJPEGMaxSide || bitmap.Height() > kJPEGMaxSide)
    throw EIEEncoderError("the image is too large for JPEG");
  const bool grey = params.JPEG_ColorSpace == TIOJPEGColorSpace::ioJPEG_GRAYLEV;
  std::vector<std::uint8_t> greyRow(grey ? static_cast<std::size_t>(bitmap.Width()) : 0);
  unsigned char* output = nullptr;
  unsigned long outputSize = 0;
  TJPEGErrorManager error{};
  const bool done =
      Compress(bitmap, grey, std::clamp(params.JPEG_Quality, 1, 100), greyRow, &output, &outputSize, error);
  std::string data;
  if (done) data.assign(reinterpret_cast<const char*>(output), outputSize);
  std::free(output);
  if (!done) throw EIEEncoderError(std::string("JPEG encoder: ") + error.Message);
  return data;
}

}  // namespace pvx
