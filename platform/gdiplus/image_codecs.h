// The picture formats this GDI+ reads and writes: BMP, PNG, JPEG and TIFF in, BMP, PNG and TIFF out, with
// embedded ICC profiles applied through Little CMS when colour management is asked for (internal).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gdiplus/gdiplus_objects.h"

namespace pvx {

enum class TImageFormat : std::uint8_t { Unknown, Bmp, Png, Jpeg, Tiff };

TImageFormat DetectImageFormat(std::string_view data);

// Decodes frame (0-based) of an encoded picture into the bitmap's size, format, resolution and pixels;
// keeps the data in the bitmap for later frame changes. Answers Ok, UnknownImageFormat, InvalidParameter
// (no such frame), OutOfMemory (beyond the pixel budget) or Win32Error (a TIFF when libtiff cannot be loaded).
GpStatus DecodeImage(std::string_view data, std::uint32_t frame, bool colorManaged, TBitmapImage& bitmap);

struct TTiffOptions {
  std::int32_t Compression = EncoderValueCompressionLZW;
  std::int32_t ColorDepth = 24;
};

bool EncodeBmp(const TBitmapImage& bitmap, std::string& out);
bool EncodePng(const TBitmapImage& bitmap, std::string& out);
// False when libtiff refuses the options or cannot be loaded.
bool EncodeTiff(const TBitmapImage& bitmap, const TTiffOptions& options, std::string& out);

// ARGB values without and with the colour channels scaled by alpha.
ARGB Unpremultiply(std::uint32_t pixel);
std::uint32_t Premultiply(ARGB color);

}  // namespace pvx
