#include "engine/images/shading_mesh.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/cancel_flag.h"
#include "engine/images/object_reading.h"

namespace pvx {

namespace {

// Reads big-endian fields of any width up to 32 bits; a field past the end of the data fails.
class TMeshBitReader {
public:
  explicit TMeshBitReader(const std::string& data) : fData(data) {}

  bool Read(std::int32_t bits, std::uint32_t& value) {
    if (fBit + static_cast<std::uint64_t>(bits) > fData.size() * std::uint64_t{8}) return false;
    std::uint64_t result = 0;
    for (std::int32_t left = bits; left > 0;) {
      const std::uint8_t byte = static_cast<std::uint8_t>(fData[static_cast<std::size_t>(fBit / 8)]);
      const std::int32_t offset = static_cast<std::int32_t>(fBit % 8);
      const std::int32_t take = std::min(left, 8 - offset);
      result = (result << take) | ((byte >> (8 - offset - take)) & ((1u << take) - 1));
      left -= take;
      fBit += static_cast<std::uint64_t>(take);
    }
    value = static_cast<std::uint32_t>(result);
    return true;
  }
  // Every vertex (of a triangle mesh) and every patch starts on a whole byte.
  void Align() { fBit = (fBit + 7) / 8 * 8; }

private:
  const std::string& fData;
  std::uint64_t fBit = 0;
};

struct TMeshVertex {
  TPDFPoint Point{};
  TPDFRGBValue Color{};
};

// The layout of one vertex and the Decode ranges that turn its fields into numbers.
class TMeshLayout {
public:
  bool Load(const TPDFDictionary* shading, std::int32_t type, std::int32_t values,
            const TPDFObjectLookupEvent& lookup) {
    const auto integer = [&](std::string_view key) {
      const std::optional<double> n = NumberValue(LookupEntry(shading, key, lookup), lookup);
      return n ? static_cast<std::int32_t>(*n) : 0;
    };
    fCoordinateBits = integer("BitsPerCoordinate");
    fComponentBits = integer("BitsPerComponent");
    fFlagBits = type == 5 ? 0 : integer("BitsPerFlag");
    fValues = values;
    const auto valid = [](std::int32_t bits, std::initializer_list<std::int32_t> allowed) {
      return std::find(allowed.begin(), allowed.end(), bits) != allowed.end();
    };
    if (!valid(fCoordinateBits, {1, 2, 4, 8, 12, 16, 24, 32}) || !valid(fComponentBits, {1, 2, 4, 8, 12, 16}))
      return false;
    if (type != 5 && !valid(fFlagBits, {2, 4, 8})) return false;
    if (!ReadNumbers(LookupEntry(shading, "Decode", lookup), lookup, fDecode)) return false;
    return fDecode.size() >= 4 + 2 * static_cast<std::size_t>(values);
  }

  bool ReadFlag(TMeshBitReader& reader, std::uint32_t& flag) const { return reader.Read(fFlagBits, flag); }

  bool ReadPoint(TMeshBitReader& reader, TPDFPoint& point) const {
    std::uint32_t x = 0, y = 0;
    if (!reader.Read(fCoordinateBits, x) || !reader.Read(fCoordinateBits, y)) return false;
    point = {Decode(x, fCoordinateBits, 0), Decode(y, fCoordinateBits, 1)};
    return std::isfinite(point.x) && std::isfinite(point.y);
  }

  bool ReadColor(TMeshBitReader& reader, TShadingColors& colors, TPDFRGBValue& color) {
    fColorValues.resize(static_cast<std::size_t>(fValues));
    for (std::int32_t i = 0; i < fValues; ++i) {
      std::uint32_t raw = 0;
      if (!reader.Read(fComponentBits, raw)) return false;
      fColorValues[static_cast<std::size_t>(i)] = Decode(raw, fComponentBits, 2 + i);
    }
    color = colors.Color(fColorValues);
    return true;
  }

private:
  double Decode(std::uint32_t raw, std::int32_t bits, std::int32_t range) const {
    const double maximum = std::ldexp(1.0, bits) - 1;
    const double low = fDecode[static_cast<std::size_t>(2 * range)],
                 high = fDecode[static_cast<std::size_t>(2 * range + 1)];
    return low + raw * (high - low) / maximum;
  }

  std::int32_t fCoordinateBits = 0;
  std::int32_t fComponentBits = 0;
  std::int32_t fFlagBits = 0;
  std::int32_t fValues = 0;
  std::vector<double> fDecode;
  TPDFDoubleArray fColorValues;
};

// Whether a cancelled read ends here: the flag is looked at once every so many elements.
bool Stopped(const std::vector<TShadingPatch>& patches, const std::atomic<bool>* cancelled) {
  constexpr std::size_t kElementsBetweenLooks = 4096;
  return patches.size() % kElementsBetweenLooks == 0 && IsCancelled(cancelled);
}

void AddTriangle(std::vector<TShadingPatch>& patches, const TMeshVertex& a, const TMeshVertex& b,
                 const TMeshVertex& c) {
  TShadingPatch triangle;
  triangle.PointCount = 3;
  triangle.Points[0] = a.Point;
  triangle.Points[1] = b.Point;
  triangle.Points[2] = c.Point;
  triangle.Colors = {a.Color, b.Color, c.Color, c.Color};
  patches.push_back(triangle);
}

// Free-form: a vertex with flag 0 starts a triangle of three new vertices; flag 1 or 2 makes a triangle of
// the vertex with an edge of the previous one.
void ReadFreeForm(TMeshBitReader& reader, TMeshLayout& layout, TShadingColors& colors,
                  std::vector<TShadingPatch>& patches, const std::atomic<bool>* cancelled) {
  std::vector<TMeshVertex> pending;
  TMeshVertex a, b, c;
  bool haveTriangle = false;
  while (patches.size() < kMaxMeshTriangles && !Stopped(patches, cancelled)) {
    std::uint32_t flag = 0;
    TMeshVertex v;
    if (!layout.ReadFlag(reader, flag) || !layout.ReadPoint(reader, v.Point) ||
        !layout.ReadColor(reader, colors, v.Color))
      return;
    reader.Align();
    if (!pending.empty() || flag == 0 || !haveTriangle) {
      pending.push_back(v);
      if (pending.size() < 3) continue;
      a = pending[0];
      b = pending[1];
      c = pending[2];
      pending.clear();
      haveTriangle = true;
    } else if (flag == 1) {
      a = b;
      b = c;
      c = v;
    } else {
      b = c;
      c = v;
    }
    AddTriangle(patches, a, b, c);
  }
}

// Lattice-form: rows of VerticesPerRow vertices; each cell between two rows makes two triangles.
bool ReadLattice(const TPDFDictionary* shading, TMeshBitReader& reader, TMeshLayout& layout, TShadingColors& colors,
                 const TPDFObjectLookupEvent& lookup, std::vector<TShadingPatch>& patches,
                 const std::atomic<bool>* cancelled) {
  const std::optional<double> perRow = NumberValue(LookupEntry(shading, "VerticesPerRow", lookup), lookup);
  if (!perRow || *perRow < 2 || *perRow > static_cast<double>(kMaxMeshTriangles)) return false;
  const std::size_t columns = static_cast<std::size_t>(*perRow);
  std::vector<TMeshVertex> previous, row;
  while (patches.size() < kMaxMeshTriangles && !Stopped(patches, cancelled)) {
    row.clear();
    for (std::size_t i = 0; i < columns; ++i) {
      TMeshVertex v;
      if (!layout.ReadPoint(reader, v.Point) || !layout.ReadColor(reader, colors, v.Color)) return true;
      reader.Align();
      row.push_back(v);
    }
    if (!previous.empty()) {
      for (std::size_t i = 0; i + 1 < columns; ++i) {
        AddTriangle(patches, previous[i], previous[i + 1], row[i]);
        AddTriangle(patches, previous[i + 1], row[i + 1], row[i]);
      }
    }
    previous.swap(row);
  }
  return true;
}

// Coons (12 points) and tensor-product (16 points) patches; a patch with flag 1, 2 or 3 takes its first
// edge and two colours from an edge of the one before.
void ReadPatches(std::int32_t type, TMeshBitReader& reader, TMeshLayout& layout, TShadingColors& colors,
                 std::vector<TShadingPatch>& patches, const std::atomic<bool>* cancelled) {
  const std::size_t pointCount = type == 7 ? 16 : 12;
  // The boundary points and colours of the previous patch that flags 1, 2 and 3 carry over.
  static constexpr std::array<std::array<std::size_t, 4>, 3> kSharedPoints = {
      {{3, 4, 5, 6}, {6, 7, 8, 9}, {9, 10, 11, 0}}};
  static constexpr std::array<std::array<std::size_t, 2>, 3> kSharedColors = {{{1, 2}, {2, 3}, {3, 0}}};
  while (patches.size() < kMaxMeshPatches && !Stopped(patches, cancelled)) {
    std::uint32_t flag = 0;
    if (!layout.ReadFlag(reader, flag)) return;
    TShadingPatch patch;
    patch.PointCount = static_cast<std::uint8_t>(pointCount);
    std::size_t firstPoint = 0, firstColor = 0;
    if (flag != 0) {
      if (patches.empty() || flag > 3) return;
      const TShadingPatch& before = patches.back();
      for (std::size_t i = 0; i < 4; ++i) patch.Points[i] = before.Points[kSharedPoints[flag - 1][i]];
      for (std::size_t i = 0; i < 2; ++i) patch.Colors[i] = before.Colors[kSharedColors[flag - 1][i]];
      firstPoint = 4;
      firstColor = 2;
    }
    for (std::size_t i = firstPoint; i < pointCount; ++i)
      if (!layout.ReadPoint(reader, patch.Points[i])) return;
    for (std::size_t i = firstColor; i < 4; ++i)
      if (!layout.ReadColor(reader, colors, patch.Colors[i])) return;
    reader.Align();
    patches.push_back(patch);
  }
}

}  // namespace

bool ReadShadingMesh(const TPDFDictionary* shading, std::int32_t type, const std::string& data, TShadingColors& colors,
                     const TPDFObjectLookupEvent& lookup, std::vector<TShadingPatch>& patches,
                     const std::atomic<bool>* cancelled) {
  patches.clear();
  TMeshLayout layout;
  if (type < 4 || type > 7 || !layout.Load(shading, type, colors.ValueCount(), lookup)) return false;
  TMeshBitReader reader(data);
  if (type == 4)
    ReadFreeForm(reader, layout, colors, patches, cancelled);
  else if (type == 5 && !ReadLattice(shading, reader, layout, colors, lookup, patches, cancelled))
    return false;
  else if (type >= 6)
    ReadPatches(type, reader, layout, colors, patches, cancelled);
  return !patches.empty();
}

}  // namespace pvx
