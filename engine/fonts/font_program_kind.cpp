/*
 * Tells the format of a font program from its first four bytes alone, so a match says nothing
 * about whether the rest is well formed.
 */
#include "engine/fonts/font_program_kind.h"

namespace pvx {

namespace {

constexpr unsigned char kPFBSegmentMarker = 0x80;
constexpr unsigned char kPFBClearSegment = 0x01;
constexpr unsigned char kCFFMajorVersion = 1;
constexpr unsigned char kCFFHeaderSize = 4;
constexpr unsigned char kMaxCFFOffsetSize = 4;

}  // namespace

TFontProgramKind FontProgramKind(std::string_view data) {
  // Guards the reads of bytes 0 to 3 below; shorter data, empty included, is Unknown.
  if (data.size() < 4) return TFontProgramKind::Unknown;
  const std::string_view tag = data.substr(0, 4);
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  if (tag == std::string_view("\0\1\0\0", 4) || tag == "true" || tag == "typ1" || tag == "OTTO" || tag == "ttcf")
    return TFontProgramKind::Sfnt;
  if (data.starts_with("%!")) return TFontProgramKind::Type1;
  // Without the cast, 0x80 would be negative where char is signed and never equal the marker.
  const auto byte = [&data](std::size_t at) { return static_cast<unsigned char>(data[at]); };
  if (byte(0) == kPFBSegmentMarker && byte(1) == kPFBClearSegment) return TFontProgramKind::Type1;
  // The CFF header: major version 1, any minor version, a header of at least 4 bytes, offsets of 1 to 4 bytes.
  if (byte(0) == kCFFMajorVersion && byte(2) >= kCFFHeaderSize && byte(3) >= 1 && byte(3) <= kMaxCFFOffsetSize)
    return TFontProgramKind::CFF;
  return TFontProgramKind::Unknown;
}

}  // namespace pvx
