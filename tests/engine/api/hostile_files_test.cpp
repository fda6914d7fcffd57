// Small hostile files made here, each loaded and its page 1 rendered in a child process whose peak memory is
// measured: codecs and masks that lie about their size, Flate bombs, thousands of shading stops, a /Count
// lie, deep nesting and cycles. Each gives a clear error or a sensible page, at a bounded cost.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/api/parvix.h"
#include "engine/core/flate.h"
#include "engine/images/jpeg2000_bitmap.h"
#include "engine/render/page_render.h"
#include "platform/os/stream.h"
#include "tests/support/pdf_builder.h"

namespace pvx {
namespace {

// What one page may cost on top of the process it runs in; under AddressSanitizer freed blocks stay resident
// in its quarantine (256 MiB) for a while, so the same work shows more.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMaxGrowthKiB = 768 * 1024;
#else
constexpr long kMaxGrowthKiB = 512 * 1024;
#endif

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
  std::vector<std::string> extra = {test::StreamBody("/Type /XObject /Subtype /Image " + imageEntries, data)};
  extra.insert(extra.end(), more.begin(), more.end());
  return test::OnePagePdf("<< /XObject << /Im1 4 0 R >> >>", "q 200 0 0 200 0 0 cm /Im1 Do Q", extra);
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
                   {test::StreamBody("/Type /XObject /Subtype /Image /Width 34862 /Height 4332 /ColorSpace /DeviceGray "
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
  return test::OnePagePdf(
      "<< /Shading << /Sh1 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [ 0 0 200 0 ] /Function "
      "<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ " +
          functions + "] /Bounds [ " + bounds + "] /Encode [ " + encode + "] >> >> >> >>",
      "/Sh1 sh",
      {"<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 1 0 0 ] /C1 [ 0 0 1 ] /N 1 >>",
       "<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 0 1 ] /C1 [ 1 0 0 ] /N 1 >>"});
}

std::string CountLie() {
  return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 2147483647 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>"});
}

// Node 3 lists its parent and itself, which add nothing, and page 4, which the root lists again: two pages.
std::string PageTreeCycle() {
  return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 3 >>",
                         "<< /Type /Pages /Parent 2 0 R /Kids [ 2 0 R 3 0 R 4 0 R ] /Count 3 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>"});
}

std::string DeepNesting() {
  // A form that draws itself, saves nested 100,000 deep, and an array nested as deep that the resources name.
  return test::OnePagePdf("<< /XObject << /Fm1 4 0 R >> /Properties << /Deep 5 0 R >> >>",
                          std::string(100000, 'q') + " 0 0 10 10 re f /Fm1 Do " + std::string(100000, 'Q'),
                          {test::StreamBody("/Type /XObject /Subtype /Form /BBox [ 0 0 100 100 ] /Resources << "
                                            "/XObject << /Fm1 4 0 R >> >>",
                                            "0.5 0 0 0.5 10 10 cm 0 0 50 50 re f /Fm1 Do"),
                           std::string(100000, '[') + std::string(100000, ']')});
}

struct THostileCase {
  const char* Name;
  std::string (*Make)();
  std::int32_t Pages;  // the page count the file must load with
};

std::string ContentBomb() {
  return test::OnePagePdf("<< >>", DeflatedRun(std::int64_t{300} << 20, ' '), {}, "/Filter /FlateDecode");
}

std::string ImageBomb() {
  return ImagePage("/Width 10 /Height 10 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [ /FlateDecode "
                   "/FlateDecode ]",
                   FlateCompressText(DeflatedRun(std::int64_t{300} << 20, '\x40')));
}

const THostileCase kCases[] = {
    {"JBIG2 size lie", JBIG2SizeLie, 1},   {"JPEG 2000 size lie", JPEG2000SizeLie, 1},
    {"mask enlargement", MaskEnlargement, 1}, {"content Flate bomb", ContentBomb, 1},
    {"image Flate bomb", ImageBomb, 1},    {"thousands of shading stops", ShadingStops, 1},
    {"/Count lie", CountLie, 1},           {"deep nesting", DeepNesting, 1},
    {"page-tree cycle", PageTreeCycle, 2},
};

long ResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(HostileFiles, EachLoadsAndRendersPageOneAtABoundedCost) {
  for (const THostileCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::string file = c.Make();
    const long before = ResidentKiB();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Exit codes: 0 a sensible page, 1 not loaded, 2 a wrong page count, 3 a failed render without a reason.
      TParvix api;
      if (api.LoadFromString(file, u"") != 1) _exit(1);
      if (api.PageCount() != c.Pages) _exit(2);
      TMemoryStream picture;
      if (api.RenderPageToStream(72, 1, kFormatBMP, picture) != 1 && api.RenderError().empty()) _exit(3);
      _exit(0);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(usage.ru_maxrss - before, kMaxGrowthKiB);
  }
}

}  // namespace
}  // namespace pvx
