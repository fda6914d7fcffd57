#include "tests/support/hostile_files.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "engine/core/flate.h"
#include "engine/images/ccitt_encoder.h"
#include "engine/images/jpeg2000_bitmap.h"
#include "platform/os/stream.h"
#include "tests/support/pdf_builder.h"

namespace pvx::test {
namespace {

std::string BigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// A zlib stream of count bytes of fill, deflated piece by piece so that the test never holds the bomb itself.
std::string DeflatedRun(std::int64_t count, char fill) {
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  const std::string block(1 << 20, fill);
  std::string out;
  char buffer[1 << 16];
  for (std::int64_t left = count; left > 0 || stream.avail_in > 0;) {
    if (stream.avail_in == 0) {
      const auto size = static_cast<uInt>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
      stream.avail_in = size;
      left -= size;
    }
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    deflate(&stream, left > 0 ? Z_NO_FLUSH : Z_FINISH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  for (int result = Z_OK; result != Z_STREAM_END;) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = deflate(&stream, Z_FINISH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) break;
  }
  deflateEnd(&stream);
  return out;
}

std::string ImagePage(const std::string& imageEntries, const std::string& data, std::vector<std::string> more = {}) {
  std::vector<std::string> extra = {StreamBody("/Type /XObject /Subtype /Image " + imageEntries, data)};
  extra.insert(extra.end(), more.begin(), more.end());
  return OnePagePdf("<< /XObject << /Im1 4 0 R >> >>", "q 200 0 0 200 0 0 cm /Im1 Do Q", extra);
}

std::string JBIG2Segment(std::uint32_t number, int type, const std::string& data) {
  return BigEndian32(number) + static_cast<char>(type) + '\0' + '\1' + BigEndian32(static_cast<std::uint32_t>(data.size())) +
         data;
}

std::string JBIG2SizeLie() {
  // The page claims 16384 x 16383 pixels; an MMR region of white rows covers the dictionary's 100 x 100.
  const std::string page = JBIG2Segment(0, 48, BigEndian32(16384) + BigEndian32(16383) + std::string(8, '\0') +
                                                   std::string(3, '\0'));
  const std::string region = JBIG2Segment(1, 38, BigEndian32(100) + BigEndian32(100) + std::string(8, '\0') + '\0' +
                                                     '\x01' + std::string(13, '\xFF'));
  return ImagePage("/Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
                   page + region);
}

// A generic region of 16,000 x 16,000 pixels whose arithmetic data is four bytes: the rest is fill.
std::string JBIG2RegionOnFourBytes() {
  const std::string page = JBIG2Segment(0, 48, BigEndian32(16000) + BigEndian32(16000) + std::string(8, '\0') +
                                                   std::string(3, '\0'));
  // Region information, template 0 without typical prediction, its four AT pixels, then the data.
  const std::string region =
      JBIG2Segment(1, 38, BigEndian32(16000) + BigEndian32(16000) + std::string(8, '\0') + '\0' + '\0' +
                              std::string("\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE", 8) + std::string("\x4A\x8B\x21\x07", 4));
  return ImagePage("/Width 16000 /Height 16000 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
                   page + region);
}

// A Group 4 fax of 1728 x 150,000 pixels, lines of text-like runs that shift from row to row.
std::string TallFax() {
  constexpr std::int32_t kColumns = 1728, kRows = 150000, kStride = kColumns / 8;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kStride) * kRows, 0);
  for (std::int32_t y = 0; y < kRows; ++y) {
    if (y % 40 >= 28) continue;  // the gap between lines of text
    for (std::int32_t x = (y * 7) % 24; x < kColumns; x += 24) {
      for (std::int32_t i = x; i < std::min(x + 5 + y % 5, kColumns); ++i)
        rows[static_cast<std::size_t>(y) * kStride + static_cast<std::size_t>(i / 8)] |= 0x80 >> (i % 8);
    }
  }
  return ImagePage("/Width 1728 /Height 150000 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                   "/DecodeParms << /K -1 /Columns 1728 /Rows 150000 >>",
                   EncodeCCITTGroup4(rows, kColumns, kRows, kStride));
}

std::string JPEG2000SizeLie() {
  TJpeg2000Bitmap picture;
  static_cast<TBitmap&>(picture) = TBitmap(64, 64, TPixelFormat::pf24bit);
  TMemoryStream stream;
  picture.SaveToStream(stream);
  std::string bytes = stream.Data();
  // The size marker claims 16384 x 16384 pixels.
  const std::size_t siz = bytes.find("\xFF\x51", 0, 2);
  if (siz != std::string::npos) bytes.replace(siz + 6, 8, BigEndian32(16384) + BigEndian32(16384));
  return ImagePage("/Width 100 /Height 100 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode", bytes);
}

std::string MaskEnlargement() {
  return ImagePage("/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 5 0 R", std::string(12, '\x40'),
                   {StreamBody("/Type /XObject /Subtype /Image /Width 34862 /Height 4332 /ColorSpace /DeviceGray "
                                     "/BitsPerComponent 8 /Filter /FlateDecode",
                                     DeflatedRun(std::int64_t{34862} * 4332, '\x80'))});
}

std::string ShadingStops() {
  // A stitching function of 4000 pieces alternating red and blue.
  std::string functions, bounds, encode;
  for (int i = 0; i < 4000; ++i) {
    functions += i % 2 ? "6 0 R " : "5 0 R ";
    if (i > 0) bounds += std::to_string(i / 4000.0) + " ";
    encode += "0 1 ";
  }
  return OnePagePdf(
      "<< /Shading << /Sh1 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [ 0 0 200 0 ] /Function "
      "<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ " +
          functions + "] /Bounds [ " + bounds + "] /Encode [ " + encode + "] >> >> >> >>",
      "/Sh1 sh",
      {"<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 1 0 0 ] /C1 [ 0 0 1 ] /N 1 >>",
       "<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 0 1 ] /C1 [ 1 0 0 ] /N 1 >>"});
}

std::string CountLie() {
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 2147483647 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>"});
}

// Node 3 lists its parent and itself, which add nothing, and page 4, which the root lists again: two pages.
std::string PageTreeCycle() {
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 3 >>",
                         "<< /Type /Pages /Parent 2 0 R /Kids [ 2 0 R 3 0 R 4 0 R ] /Count 3 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>"});
}

std::string DeepNesting() {
  // A form that draws itself, saves nested 100,000 deep, and an array nested as deep that the resources name.
  return OnePagePdf("<< /XObject << /Fm1 4 0 R >> /Properties << /Deep 5 0 R >> >>",
                          std::string(100000, 'q') + " 0 0 10 10 re f /Fm1 Do " + std::string(100000, 'Q'),
                          {StreamBody("/Type /XObject /Subtype /Form /BBox [ 0 0 100 100 ] /Resources << "
                                            "/XObject << /Fm1 4 0 R >> >>",
                                            "0.5 0 0 0.5 10 10 cm 0 0 50 50 re f /Fm1 Do"),
                           std::string(100000, '[') + std::string(100000, ']')});
}



std::string ContentBomb() {
  return OnePagePdf("<< >>", DeflatedRun(std::int64_t{300} << 20, ' '), {}, "/Filter /FlateDecode");
}

std::string ImageBomb() {
  return ImagePage("/Width 10 /Height 10 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [ /FlateDecode "
                   "/FlateDecode ]",
                   FlateCompressText(DeflatedRun(std::int64_t{300} << 20, '\x40')));
}



}  // namespace

std::span<const THostileFile> HostileFiles() {
  static const THostileFile kFiles[] = {
      {"JBIG2 size lie", JBIG2SizeLie, 1},
      {"JBIG2 region on four bytes", JBIG2RegionOnFourBytes, 1},
      {"JPEG 2000 size lie", JPEG2000SizeLie, 1},
      {"mask enlargement", MaskEnlargement, 1},
      {"content Flate bomb", ContentBomb, 1},
      {"image Flate bomb", ImageBomb, 1},
      {"150,000-row fax", TallFax, 1},
      {"thousands of shading stops", ShadingStops, 1},
      {"/Count lie", CountLie, 1},
      {"deep nesting", DeepNesting, 1},
      {"page-tree cycle", PageTreeCycle, 2},
  };
  return kFiles;
}

}  // namespace pvx::test
