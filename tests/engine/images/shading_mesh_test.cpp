// Triangle and patch meshes read from their packed data: which vertices make which triangles, edges shared
// between patches, fields of odd widths, and damaged or hostile data, which ends the mesh early or leaves
// the shading empty but never reads past the data.
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/core/pdf_structure.h"
#include "engine/images/axial_pattern.h"

namespace pvx {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// 8-bit coordinates and gray levels read as they stand.
const std::string kGrayBytes =
    "/ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [0 255 0 255 0 1] ";

class ShadingMeshTest : public ::testing::Test {
protected:
  TPVXPattern& Load(const std::string& entries, const std::string& data) {
    fPattern = std::make_unique<TPVXPattern>(fManager);
    TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(fStructure.ParseObject("<< " + entries + " >>"));
    fPattern->LoadFromObject(fStructure.NewStreamFrom(data, dictionary));
    return *fPattern;
  }
  // The points of a triangle as x, y pairs, and its gray levels (0..255).
  static std::vector<double> Points(const TShadingPatch& patch) {
    std::vector<double> points;
    for (std::size_t i = 0; i < patch.PointCount; ++i) {
      points.push_back(patch.Points[i].x);
      points.push_back(patch.Points[i].y);
    }
    return points;
  }
  static double Gray(const TShadingPatch& patch, std::size_t corner) {
    return std::round(patch.Colors[corner].R * 255);
  }

  TPDFStructure fStructure;
  TPDFSimpleColorManager fManager;
  std::unique_ptr<TPVXPattern> fPattern;
};

TEST_F(ShadingMeshTest, FreeFormFlagsShareEdgesOfThePreviousTriangle) {
  // A B C start a triangle; D (flag 1) joins B C; E (flag 2) joins the first and last of B C D.
  const std::string data = Bytes({0, 1, 1, 10, 0, 2, 2, 20, 0, 3, 3, 30, 1, 4, 4, 40, 2, 5, 5, 50});
  const TPVXPattern& pattern = Load("/ShadingType 4 /BitsPerFlag 8 " + kGrayBytes, data);
  ASSERT_EQ(pattern.Kind(), TPVXPatternKind::Mesh);
  const std::vector<TShadingPatch>& triangles = pattern.Patches();
  ASSERT_EQ(triangles.size(), 3u);
  EXPECT_EQ(Points(triangles[0]), (std::vector<double>{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(Points(triangles[1]), (std::vector<double>{2, 2, 3, 3, 4, 4}));
  EXPECT_EQ(Points(triangles[2]), (std::vector<double>{2, 2, 4, 4, 5, 5}));
  EXPECT_EQ(Gray(triangles[2], 0), 20);
  EXPECT_EQ(Gray(triangles[2], 2), 50);

  // Cut inside the fifth vertex: the whole triangles before it stay.
  EXPECT_EQ(Load("/ShadingType 4 /BitsPerFlag 8 " + kGrayBytes, data.substr(0, 18)).Patches().size(), 2u);
}

TEST_F(ShadingMeshTest, FieldsOfOddWidthsStartEachVertexOnAByte) {
  // Flag 2 bits, coordinates 12 bits over 0..4095 decoded onto 0..100, gray 4 bits: 30 bits, then 2 bits of
  // padding before the next vertex.
  std::string data;
  const auto vertex = [&data](std::uint32_t x, std::uint32_t y, std::uint32_t gray) {
    const std::uint32_t bits = (x << 18) | (y << 6) | (gray << 2);  // the flag 0 in the top two bits
    for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>((bits >> shift) & 0xFF);
  };
  vertex(0, 0, 0);
  vertex(4095, 0, 15);
  vertex(0, 4095, 5);
  const TPVXPattern& pattern = Load(
      "/ShadingType 4 /ColorSpace /DeviceGray /BitsPerFlag 2 /BitsPerCoordinate 12 /BitsPerComponent 4 "
      "/Decode [0 100 0 100 0 1]",
      data);
  ASSERT_EQ(pattern.Patches().size(), 1u);
  EXPECT_EQ(Points(pattern.Patches()[0]), (std::vector<double>{0, 0, 100, 0, 0, 100}));
  EXPECT_EQ(Gray(pattern.Patches()[0], 1), 255);
  EXPECT_EQ(Gray(pattern.Patches()[0], 2), 85);
}

TEST_F(ShadingMeshTest, LatticeRowsMakeTwoTrianglesPerCell) {
  const std::string rows = Bytes({0, 0, 0, 10, 0, 50, 20, 0, 100, 0, 10, 150, 10, 10, 200, 20, 10, 250});
  const TPVXPattern& pattern = Load("/ShadingType 5 /VerticesPerRow 3 " + kGrayBytes, rows);
  ASSERT_EQ(pattern.Patches().size(), 4u);
  EXPECT_EQ(Points(pattern.Patches()[0]), (std::vector<double>{0, 0, 10, 0, 0, 10}));
  EXPECT_EQ(Points(pattern.Patches()[3]), (std::vector<double>{20, 0, 20, 10, 10, 10}));
  // A single row, or one cut short, makes no cell.
  EXPECT_EQ(Load("/ShadingType 5 /VerticesPerRow 3 " + kGrayBytes, rows.substr(0, 15)).Kind(), TPVXPatternKind::Empty);
}

TEST_F(ShadingMeshTest, PatchesCarryAnEdgeAndTwoColoursOver) {
  std::string data = Bytes({0});
  for (int i = 0; i < 12; ++i) data += Bytes({i, 100 + i});
  data += Bytes({10, 20, 30, 40});
  // Flag 2: the edge from corner 6 to corner 9 of the first patch and its colours 30 and 40 come first.
  data += Bytes({2});
  for (int i = 0; i < 8; ++i) data += Bytes({50 + i, 150 + i});
  data += Bytes({60, 70});
  const TPVXPattern& pattern = Load("/ShadingType 6 /BitsPerFlag 8 " + kGrayBytes, data);
  ASSERT_EQ(pattern.Patches().size(), 2u);
  const TShadingPatch& second = pattern.Patches()[1];
  EXPECT_EQ(second.PointCount, 12);
  EXPECT_EQ(second.Points[0].x, 6);
  EXPECT_EQ(second.Points[3].x, 9);
  EXPECT_EQ(second.Points[4].x, 50);
  EXPECT_EQ(second.Points[11].y, 157);
  EXPECT_EQ(Gray(second, 0), 30);
  EXPECT_EQ(Gray(second, 1), 40);
  EXPECT_EQ(Gray(second, 3), 70);
}

TEST_F(ShadingMeshTest, DamagedMeshesStayEmpty) {
  const std::string triangle = Bytes({0, 1, 1, 10, 0, 2, 2, 20, 0, 3, 3, 30});
  std::string patch = Bytes({1});
  for (int i = 0; i < 16; ++i) patch += Bytes({i});
  const struct {
    const char* Name;
    std::string Entries;
    std::string Data;
  } cases[] = {
      {"no data", "/ShadingType 4 /BitsPerFlag 8 " + kGrayBytes, ""},
      {"coordinates of 7 bits",
       "/ShadingType 4 /BitsPerFlag 8 /ColorSpace /DeviceGray /BitsPerCoordinate 7 /BitsPerComponent 8 "
       "/Decode [0 1 0 1 0 1]",
       triangle},
      {"Decode too short",
       "/ShadingType 4 /BitsPerFlag 8 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
       "/BitsPerComponent 8 /Decode [0 1 0 1]",
       triangle},
      {"no flag width", "/ShadingType 4 " + kGrayBytes, triangle},
      {"one vertex per row", "/ShadingType 5 /VerticesPerRow 1 " + kGrayBytes, triangle},
      {"a row of billions", "/ShadingType 5 /VerticesPerRow 4e9 " + kGrayBytes, triangle},
      {"first patch continues another", "/ShadingType 6 /BitsPerFlag 8 " + kGrayBytes, patch},
      {"function of two inputs",
       "/ShadingType 4 /BitsPerFlag 8 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
       "/Decode [0 1 0 1 0 1] /Function << /FunctionType 2 /Domain [0 1 0 1] /C0 [0] /C1 [1] /N 1 >>",
       triangle},
      {"unknown space",
       "/ShadingType 4 /BitsPerFlag 8 /ColorSpace /Unknown /BitsPerCoordinate 8 "
       "/BitsPerComponent 8 /Decode [0 1 0 1 0 1]",
       triangle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPVXPattern& pattern = Load(c.Entries, c.Data);
    EXPECT_EQ(pattern.Kind(), TPVXPatternKind::Empty);
    EXPECT_TRUE(pattern.Patches().empty());
  }
  // A mesh shading given as a dictionary has no data.
  TPVXPattern dictionaryOnly(fManager);
  dictionaryOnly.LoadFromObject(fStructure.ParseObject("<< /ShadingType 4 /BitsPerFlag 8 " + kGrayBytes + " >>"));
  EXPECT_EQ(dictionaryOnly.Kind(), TPVXPatternKind::Empty);
}

TEST_F(ShadingMeshTest, EndlessMeshesStopAtTheirBound) {
  // One triangle, then vertices that each add one more.
  std::string data = Bytes({0, 1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 0});
  for (std::size_t i = 0; i < kMaxMeshTriangles + 10; ++i) data += Bytes({1, static_cast<int>(i % 200), 7, 9});
  EXPECT_EQ(Load("/ShadingType 4 /BitsPerFlag 8 " + kGrayBytes, data).Patches().size(), kMaxMeshTriangles);
}

// A page being abandoned stops reading its mesh: a mesh of thousands of triangles is read no further than the
// few thousand of them the flag is looked at after, and not at all once the flag is up from the start.
TEST_F(ShadingMeshTest, ACancelledReadEndsEarly) {
  std::string data = Bytes({0, 1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 0});
  for (std::size_t i = 0; i < 20000; ++i) data += Bytes({1, static_cast<int>(i % 200), 7, 9});
  const std::string entries = "/ShadingType 4 /BitsPerFlag 8 " + kGrayBytes;
  TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(fStructure.ParseObject("<< " + entries + " >>"));
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled);
    const std::atomic<bool> flag{cancelled};
    const TPDFObjectLookupEvent lookup;
    TShadingColors colors(fManager, lookup);
    ASSERT_TRUE(colors.Load(dictionary, 1, false));
    std::vector<TShadingPatch> patches;
    EXPECT_EQ(ReadShadingMesh(dictionary, 4, data, colors, lookup, patches, &flag), !cancelled);
    EXPECT_EQ(patches.size(), cancelled ? 0u : 20001u);
  }
}

}  // namespace
}  // namespace pvx
