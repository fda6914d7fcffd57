// Metafiles recorded through a canvas: the records of an enhanced metafile and of a placeable Windows
// metafile, checked field by field.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/metafile.h"

namespace pvx {
namespace {

std::uint32_t U32(const std::string& data, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
  return value;
}

std::uint32_t U16(const std::string& data, std::size_t at) {
  return static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8);
}

// A square filled red and an open polyline with a curve stroked blue, then a bitmap.
void Record(TMetafile& metafile) {
  metafile.SetSize(200, 100);
  TMetafileCanvas canvas(metafile);
  canvas.Pen.Style = TPenStyle::psClear;
  canvas.Brush = {0x0000FF, TBrushStyle::bsSolid};
  TDeviceContext& dc = canvas.Handle();
  dc.SetPolyFillMode(TPolyFillMode::pfmWinding);
  dc.BeginPath();
  dc.MoveToEx(10, 10);
  dc.LineTo(50, 10);
  dc.LineTo(50, 50);
  dc.EndPath();
  dc.FillPath();
  canvas.Pen = {0xFF0000, 3, TPenStyle::psSolid};
  canvas.Brush.Style = TBrushStyle::bsClear;
  TDeviceContext& pen = canvas.Handle();
  pen.BeginPath();
  pen.MoveToEx(60, 60);
  const TGdiPoint curve[3] = {{80, 20}, {120, 20}, {140, 60}};
  pen.PolyBezierTo(curve);
  pen.EndPath();
  pen.StrokePath();
  TBitmap picture(2, 2, TPixelFormat::pf24bit);
  picture.Fill(0x00FF00);
  canvas.CopyRect({150, 10, 190, 50}, picture, {0, 0, 2, 2});
}

TEST(MetafileTest, EnhancedMetafilesListTheirRecordsAndCountThem) {
  TMetafile metafile;
  Record(metafile);
  const std::string data = metafile.SaveToBytes();
  ASSERT_GE(data.size(), 108u);
  EXPECT_EQ(U32(data, 0), 1u);              // EMR_HEADER
  EXPECT_EQ(U32(data, 40), 0x464D4520u);    // " EMF"
  EXPECT_EQ(U32(data, 48), data.size());    // nBytes
  std::vector<std::uint32_t> types;
  for (std::size_t at = 0; at + 8 <= data.size();) {
    const std::uint32_t size = U32(data, at + 4);
    ASSERT_GE(size, 8u);
    ASSERT_EQ(size % 4, 0u);
    types.push_back(U32(data, at));
    at += size;
  }
  EXPECT_EQ(types.size(), U32(data, 52));   // nRecords
  EXPECT_EQ(types.back(), 14u);             // EMR_EOF
  const auto count = [&types](std::uint32_t type) { return std::count(types.begin(), types.end(), type); };
  EXPECT_EQ(count(59), 2);   // BEGINPATH
  EXPECT_EQ(count(60), 2);   // ENDPATH
  EXPECT_EQ(count(62), 1);   // FILLPATH
  EXPECT_EQ(count(64), 1);   // STROKEPATH
  EXPECT_EQ(count(5), 1);    // POLYBEZIERTO
  EXPECT_EQ(count(81), 1);   // STRETCHDIBITS
  EXPECT_EQ(count(19), 1);   // SETPOLYFILLMODE, once while the mode stays
  EXPECT_EQ(count(95), 1);   // EXTCREATEPEN for the one visible pen
}

TEST(MetafileTest, WindowsMetafilesFlattenPaths) {
  TMetafile metafile;
  metafile.Enhanced = false;
  Record(metafile);
  const std::string data = metafile.SaveToBytes();
  ASSERT_GE(data.size(), 40u);
  EXPECT_EQ(U32(data, 0), 0x9AC6CDD7u);  // placeable key
  EXPECT_EQ(U16(data, 10), 200u);        // right
  EXPECT_EQ(U16(data, 12), 100u);        // bottom
  EXPECT_EQ(U16(data, 14), 96u);         // units per inch
  // The placeable header's checksum: the XOR of its first ten words.
  std::uint32_t checksum = 0;
  for (int i = 0; i < 10; ++i) checksum ^= U16(data, 2 * i);
  EXPECT_EQ(U16(data, 20), checksum);
  EXPECT_EQ(U16(data, 22 + 6) | (U16(data, 22 + 8) << 16), (data.size() - 22) / 2);  // file size in words
  std::vector<std::uint32_t> functions;
  std::vector<std::size_t> offsets;
  for (std::size_t at = 22 + 18; at + 6 <= data.size();) {
    const std::uint32_t words = U32(data, at);
    ASSERT_GE(words, 3u);
    functions.push_back(U16(data, at + 4));
    offsets.push_back(at);
    at += words * 2;
  }
  EXPECT_EQ(functions.back(), 0u);  // EOF
  const auto find = [&](std::uint32_t function) {
    return std::find(functions.begin(), functions.end(), function) - functions.begin();
  };
  const auto polygon = static_cast<std::size_t>(find(0x0538));  // POLYPOLYGON
  const auto polyline = static_cast<std::size_t>(find(0x0325));  // POLYLINE
  ASSERT_LT(polygon, functions.size());
  ASSERT_LT(polyline, functions.size());
  EXPECT_LT(static_cast<std::size_t>(find(0x0F43)), functions.size());  // STRETCHDIB
  EXPECT_EQ(U16(data, offsets[polygon] + 6), 1u);  // one polygon
  EXPECT_EQ(U16(data, offsets[polygon] + 8), 3u);  // of three points
  EXPECT_EQ(U16(data, offsets[polyline] + 6), 17u);  // the start and sixteen points of the flattened curve
  EXPECT_EQ(U16(data, offsets[polyline] + 8 + 16 * 4), 140u);  // ending where the curve ends
}

}  // namespace
}  // namespace pvx
