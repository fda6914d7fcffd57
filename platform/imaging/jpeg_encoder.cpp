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

// Rows as libjpeg takes them: three bytes a pixel for colour, one for grey.
std::vector<std::uint8_t> JPEGRow(const TIEBitmap& bitmap, std::int32_t y, bool grey) {
  const std::uint8_t* source = bitmap.Scanline(y);
  if (!grey) return std::vector<std::uint8_t>(source, source + bitmap.RowLength());
  std::vector<std::uint8_t> row(static_cast<std::size_t>(bitmap.Width()));
  for (std::size_t x = 0; x < row.size(); ++x) {
    const std::uint8_t* p = source + 3 * x;
    // ITU-R BT.601 luma, the weights libjpeg itself uses for grey.
    row[x] = static_cast<std::uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
  }
  return row;
}

// Compresses the prepared rows. Only trivially destructible locals live here, since a libjpeg failure
// leaves by longjmp; the memory buffer is handed back through output so that the caller frees it.
bool Compress(const std::vector<std::vector<std::uint8_t>>& rows, std::int32_t width, bool grey, int quality,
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
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(rows.size());
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (const auto& row : rows) {
    JSAMPROW line = const_cast<JSAMPROW>(row.data());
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
  std::vector<std::vector<std::uint8_t>> rows;
  rows.reserve(static_cast<std::size_t>(bitmap.Height()));
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) rows.push_back(JPEGRow(bitmap, y, grey));
  unsigned char* output = nullptr;
  unsigned long outputSize = 0;
  TJPEGErrorManager error{};
  const bool done = Compress(rows, bitmap.Width(), grey, std::clamp(params.JPEG_Quality, 1, 100), &output,
                             &outputSize, error);
  std::string data;
  if (done) data.assign(reinterpret_cast<const char*>(output), outputSize);
  std::free(output);
  if (!done) throw EIEEncoderError(std::string("JPEG encoder: ") + error.Message);
  return data;
}

}  // namespace pvx
