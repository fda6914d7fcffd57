// The sfnt table reader behind the TrueType outliner and the OpenType CFF reader: reads a TrueType or
// OpenType font from memory once, decoding every glyph outline, glyph name, character map and advance width,
// and afterwards only answers look-ups. No font data makes it raise: what cannot be read stays empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/tobject.h"
#include "platform/os/stream.h"

namespace pvx {

struct TPDFTTDirectoryEntry {
  std::uint32_t Tag = 0;
  std::string TagText;
  std::uint32_t Checksum = 0;
  std::int64_t Offset = 0;  // from the start of the data: the file's offset less BaseOffset
  std::uint32_t Length = 0;
};

struct TPDFTTPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const TPDFTTPoint&) const = default;
};

// Component flags of composite glyphs.
enum : std::uint32_t {
  kComponentArgsAreWords = 0x0001,
  kComponentArgsAreXYValues = 0x0002,
  kComponentHaveScale = 0x0008,
  kComponentMoreComponents = 0x0020,
  kComponentHaveXYScale = 0x0040,
  kComponentHaveTwoByTwo = 0x0080,
};

struct TPDFTTComponent {
  std::uint32_t Flags = 0;
  std::int32_t GlyphIndex = 0;
  std::int32_t Arg1 = 0;
  std::int32_t Arg2 = 0;
  double XScale = 1;
  double YScale = 1;
  double Scale01 = 0;
  double Scale10 = 0;
};

// Point flag of an outline point that lies on the curve.
inline constexpr std::uint8_t kPointOnCurve = 0x01;

// One glyph: contours with their points in font units, or (NumberOfContours 0) components.
struct TPDFTTglyfTable {
  std::int32_t NumberOfContours = 0;
  std::int32_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::vector<std::uint16_t> EndPoints;
  std::vector<TPDFTTPoint> Points;
  std::vector<std::uint8_t> PointFlags;
  std::vector<TPDFTTComponent> Components;
};

struct TPDFTTheadTable {
  double Version = 0;
  double FontRevision = 0;
  std::uint16_t Flags = 0;
  std::uint16_t UnitsPerEm = 0;
  std::int16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::uint16_t MacStyle = 0;
  std::int16_t IndexToLocFormat = 0;
  std::int16_t GlyphDataFormat = 0;
};

struct TPDFTTpostTable {
  double Version = 0;
  std::vector<std::string> GlyphNames;  // by glyph index
};

// One cmap subtable with every code it maps and the code's glyph, in the subtable's order.
struct TPDFTTEncodingRecord {
  std::uint16_t PlatformID = 0;
  std::uint16_t EncodingID = 0;
  std::uint32_t Offset = 0;
  std::uint16_t Language = 0;
  std::uint16_t Format = 0;
  std::vector<std::uint16_t> Codes;
  std::vector<std::uint16_t> GlyphIds;
};

// The glyph of the record's first pair with that code; 0 when the record does not map it.
std::int32_t FirstGlyphOfCode(const TPDFTTEncodingRecord& record, std::uint32_t code);

struct TPDFTTcmapTable {
  std::uint16_t Count = 0;
  std::vector<TPDFTTEncodingRecord> Records;
};

class TPDFTrueTypeParser : public TObject {
public:
  // Subtracted from every table offset: the offset of a collection face's data within its collection file.
  std::int64_t BaseOffset = 0;

  // Reads the font from the start of the stream.
  void LoadFromStream(TStream& stream);
  void LoadFromString(std::string_view data);

  // The first directory entry with that tag, -1 when absent.
  std::int32_t IndexOfTable(std::string_view tagText) const;
  // The data offset of the "CFF " table, 0 when there is none.
  std::int64_t CFFTableOffset() const;
  void GetHead(TPDFTTheadTable& head) const { head = fHead; }
  std::uint16_t UnitsPerEm() const { return fUnitsPerEm; }
  // The head table is there and gives an em the format allows. Without it a program's outlines have no known
  // size, and other readers refuse the program.
  bool HasUsableHead() const { return fUsableHead; }
  double Version() const { return fVersion; }
  const std::vector<TPDFTTDirectoryEntry>& Directory() const { return fDirectory; }

  std::int32_t GetGlyphCount() const;
  // A glyph without contours or components when index is out of range.
  const TPDFTTglyfTable& GetGlyph(std::int32_t index) const;

  // The last subtable of that platform and encoding, -1 when absent.
  std::int32_t FindEncoding(std::int32_t platformID, std::int32_t encodingID) const;
  // The subtable that maps Unicode values: the Windows (3,1) one, else the Windows (3,10) one, else a
  // Unicode-platform (0,x) one that maps some codes (subsetters often keep only that); -1 when there is none.
  std::int32_t FindUnicodeEncoding() const;
  // An empty record (platform and encoding 0) when index is out of range.
  const TPDFTTEncodingRecord& GetEncoding(std::int32_t index) const;
  std::int32_t EncodingCount() const { return static_cast<std::int32_t>(fCmap.Records.size()); }

  std::int32_t GetGlyphNameCount() const { return static_cast<std::int32_t>(fPost.GlyphNames.size()); }
  // The last glyph named exactly name; -1 when none, and for the empty name, which names no glyph.
  std::int32_t IndexOfGlyphName(std::string_view name) const;
  const TPDFTTpostTable& Post() const { return fPost; }

  // In thousandths of an em; beyond the metrics the last advance, 750 when the font has none.
  std::int32_t GetAdvanceWidth(std::int32_t glyph) const;
  std::int16_t NumberOfHMetrics() const { return fNumberOfHMetrics; }

private:
  class TLoader;
  friend class TLoader;

  double fVersion = 0;
  std::vector<TPDFTTDirectoryEntry> fDirectory;
  std::uint16_t fGlyphCount = 0;
  TPDFTTheadTable fHead;
  std::uint16_t fUnitsPerEm = 0;
  bool fUsableHead = false;
  std::int16_t fIndexToLocFormat = 0;
  std::vector<std::int64_t> fGlyphOffsets;
  std::vector<TPDFTTglyfTable> fGlyphs;
  TPDFTTpostTable fPost;
  TPDFTTcmapTable fCmap;
  std::int16_t fNumberOfHMetrics = 0;
  std::vector<std::uint16_t> fAdvanceWidths;
};

}  // namespace pvx
