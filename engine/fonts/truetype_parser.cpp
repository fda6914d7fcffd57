#include "engine/fonts/truetype_parser.h"

#include <algorithm>
#include <array>

#include "engine/fonts/font_data_reader.h"
#include "engine/fonts/macintosh_glyph_names.h"
#include "platform/fonts/installed_fonts.h"

namespace pvx {

namespace {

// What the decoded tables may hold, so that loca entries that share one glyph's data, or cmap records that
// share one subtable, cannot multiply a small file into a huge decode. Real fonts stay far below: a point or
// component costs its file at least a byte, and a font maps at most a few subtables of 65536 codes.
constexpr std::int64_t kMaxOutlineItems = std::int64_t{1} << 23;
constexpr std::int64_t kOutlineItemsPerDataByte = 8;
constexpr std::size_t kMaxCmapPairs = std::size_t{1} << 21;
constexpr std::int64_t kMaxCmapRecords = 256;
// Format 8 begins with one bit per 16-bit value: whether it starts a 32-bit code.
constexpr std::int64_t kMixedCodesBitmapSize = 8192;

// hmtx and the glyph matrix divide by the em; a font that claims 0 units is read like one without a head table.
constexpr std::uint16_t kDefaultUnitsPerEm = 2048;
// The ems the format allows; another value is a corrupt head, read like a missing one.
constexpr std::uint16_t kMinUnitsPerEm = 16;
constexpr std::uint16_t kMaxUnitsPerEm = 16384;
// Not yet known: the head table did not say.
constexpr std::int16_t kUnknownLocaFormat = -1;

constexpr std::int64_t kMaxLocaOffset = 0xFFFFFF;

const TPDFTTglyfTable kEmptyGlyph;
const TPDFTTEncodingRecord kEmptyEncoding;

}  // namespace

std::int32_t FirstGlyphOfCode(const TPDFTTEncodingRecord& record, std::uint32_t code) {
  for (std::size_t i = 0; i < record.Codes.size(); ++i)
    if (record.Codes[i] == code) return record.GlyphIds[i];
  return 0;
}

class TPDFTrueTypeParser::TLoader {
public:
  TLoader(TPDFTrueTypeParser& parser, std::string_view data)
      : fParser(parser),
        fData(data),
        fReader(data),
        fOutlineBudget(
            std::min(kMaxOutlineItems, kOutlineItemsPerDataByte * static_cast<std::int64_t>(data.size()) + 65536)) {}

  void Load() {
    if (fReader.Size() == 0) return;
    std::uint32_t version = fReader.U32();
    // A collection embedded whole (some producers embed the .ttc file of a face): its first face, whose
    // table offsets count from the start of the collection, as the reader's do.
    if (version == FontTableTag("ttcf")) {
      fReader.Skip(4);
      if (fReader.U32() == 0) return;
      fReader.Seek(fReader.U32());
      version = fReader.U32();
    }
    if (version != 0x00010000 && version != FontTableTag("true") && version != FontTableTag("typ1") &&
        version != FontTableTag("OTTO"))
      return;
    fParser.fVersion = static_cast<std::int32_t>(version) / 65536.0;
    ReadDirectory();
    ReadHead();
    ReadMaxp();
    ReadLoca();
    ReadGlyf();
    ReadPost();
    ReadCmap();
    ReadHhea();
    ReadHmtx();
  }

private:
  // Moves to the table and answers whether the font has it.
  bool SeekTable(std::string_view tag) {
    const std::int32_t index = fParser.IndexOfTable(tag);
    if (index < 0) return false;
    fReader.Seek(fParser.fDirectory[static_cast<std::size_t>(index)].Offset);
    return true;
  }

  void ReadDirectory() {
    const std::uint16_t count = fReader.U16();
    fReader.Skip(6);
    const std::int64_t fits = fReader.Remaining() / 16;
    for (std::int64_t i = 0; i < std::min<std::int64_t>(count, fits); ++i) {
      TPDFTTDirectoryEntry entry;
      entry.Tag = fReader.U32();
      for (int shift = 24; shift >= 0; shift -= 8) entry.TagText += static_cast<char>(entry.Tag >> shift);
      entry.Checksum = fReader.U32();
      entry.Offset = static_cast<std::int64_t>(fReader.U32()) - fParser.BaseOffset;
      entry.Length = fReader.U32();
      fParser.fDirectory.push_back(std::move(entry));
    }
  }

  // The table's bytes, cut at the end of the data; empty when the font lacks it.
  std::string_view TableData(std::string_view tag) const {
    const std::int32_t index = fParser.IndexOfTable(tag);
    if (index < 0) return {};
    const TPDFTTDirectoryEntry& entry = fParser.fDirectory[static_cast<std::size_t>(index)];
    if (entry.Offset < 0 || entry.Offset >= static_cast<std::int64_t>(fData.size())) return {};
    return fData.substr(static_cast<std::size_t>(entry.Offset), entry.Length);
  }

  // Only the head's own bytes are read: what a table cut short lacks is taken from the other tables (the loca
  // format) or from the default (the em).
  void ReadHead() {
    fParser.fUnitsPerEm = kDefaultUnitsPerEm;
    fParser.fIndexToLocFormat = kUnknownLocaFormat;
    const std::string_view data = TableData("head");
    if (data.empty()) return;
    TFontDataReader reader(data);
    TPDFTTheadTable& head = fParser.fHead;
    head.Version = reader.Fixed();
    head.FontRevision = reader.Fixed();
    reader.Skip(8);  // checksum adjustment, magic number
    head.Flags = reader.U16();
    head.UnitsPerEm = reader.U16();
    reader.Skip(16);  // created, modified
    head.XMin = reader.S16();
    head.YMin = reader.S16();
    head.XMax = reader.S16();
    head.YMax = reader.S16();
    head.MacStyle = reader.U16();
    reader.Skip(4);  // lowest readable size, font direction hint
    const bool hasLocaFormat = reader.Remaining() >= 2;
    head.IndexToLocFormat = reader.S16();
    head.GlyphDataFormat = reader.S16();
    if (hasLocaFormat) fParser.fIndexToLocFormat = head.IndexToLocFormat;
    fParser.fUsableHead = head.UnitsPerEm >= kMinUnitsPerEm && head.UnitsPerEm <= kMaxUnitsPerEm;
    if (fParser.fUsableHead) fParser.fUnitsPerEm = head.UnitsPerEm;
  }

  void ReadMaxp() {
    if (!SeekTable("maxp")) return;
    fReader.Skip(4);
    fParser.fGlyphCount = fReader.U16();
  }

  // The loca format is the one head gives; only another value than short (0) or long (1), or none, is taken
  // from the table's size. A table shorter than the glyph count needs is read as far as it reaches, or up to
  // the next table where the file leaves room; the glyphs past that are empty, as other readers take them.
  void ReadLoca() {
    if (!SeekTable("loca")) return;
    const std::int64_t start = fReader.Position();
    const std::int64_t entries = std::int64_t{fParser.fGlyphCount} + 1;
    const auto length = static_cast<std::int64_t>(TableData("loca").size());
    std::int16_t format = fParser.fIndexToLocFormat;
    if (format != 0 && format != 1) {
      format = length >= 4 * entries ? 1 : 0;
      fParser.fIndexToLocFormat = format;
    }
    const std::int64_t entrySize = format == 0 ? 2 : 4;
    const std::int64_t readable = std::min(entries, std::max(length, RoomAfter(start)) / entrySize);
    std::vector<std::int64_t>& offsets = fParser.fGlyphOffsets;
    offsets.assign(static_cast<std::size_t>(entries), 0);
    for (std::int64_t i = 0; i < entries; ++i) {
      std::int64_t& offset = offsets[static_cast<std::size_t>(i)];
      if (i >= readable) {
        offset = i > 0 ? offsets[static_cast<std::size_t>(i - 1)] : 0;
      } else if (format == 0) {
        offset = std::int64_t{fReader.U16()} * 2;
      } else {
        const std::uint32_t value = fReader.U32();
        offset = value > kMaxLocaOffset ? 0 : value;
      }
    }
  }

  // The bytes from position up to the nearest table that begins after it, or to the end of the data.
  std::int64_t RoomAfter(std::int64_t position) const {
    std::int64_t end = static_cast<std::int64_t>(fData.size());
    for (const TPDFTTDirectoryEntry& entry : fParser.fDirectory)
      if (entry.Offset > position) end = std::min(end, entry.Offset);
    return std::max<std::int64_t>(end - position, 0);
  }

  void ReadGlyf() {
    const std::vector<std::int64_t>& offsets = fParser.fGlyphOffsets;
    if (!SeekTable("glyf")) return;
    const std::int64_t glyf = fReader.Position();
    fParser.fGlyphs.resize(fParser.fGlyphCount);
    // Without loca every glyph stays empty.
    if (offsets.size() != std::size_t{fParser.fGlyphCount} + 1) return;
    for (std::size_t i = 0; i < fParser.fGlyphs.size(); ++i) {
      if (offsets[i + 1] - offsets[i] < 1 || glyf + offsets[i] >= fReader.Size()) continue;
      fReader.Seek(glyf + offsets[i]);
      ReadGlyph(fParser.fGlyphs[i]);
    }
  }

  // False when the outline budget cannot pay for count more items.
  bool Spend(std::int64_t count) {
    if (count > fOutlineBudget) return false;
    fOutlineBudget -= count;
    return true;
  }

  void ReadGlyph(TPDFTTglyfTable& glyph) {
    const std::int16_t contours = fReader.S16();
    glyph.XMin = fReader.S16();
    glyph.YMin = fReader.S16();
    glyph.XMax = fReader.S16();
    glyph.YMax = fReader.S16();
    if (contours > 0)
      ReadSimpleGlyph(glyph, contours);
    else if (contours < 0)
      ReadCompositeGlyph(glyph);
  }

  void ReadSimpleGlyph(TPDFTTglyfTable& glyph, std::int16_t contours) {
    if (!Spend(contours)) return;
    glyph.EndPoints.resize(static_cast<std::size_t>(contours));
    for (std::uint16_t& end : glyph.EndPoints) end = fReader.U16();
    fReader.Skip(fReader.U16());  // instructions
    const std::size_t count = std::size_t{glyph.EndPoints.back()} + 1;
    if (!Spend(static_cast<std::int64_t>(count))) {
      glyph.EndPoints.clear();
      return;
    }
    glyph.NumberOfContours = contours;
    glyph.PointFlags.reserve(count);
    while (glyph.PointFlags.size() < count) {
      const std::uint8_t flag = fReader.U8();
      std::size_t repeat = 1;
      if (flag & 0x08) repeat += fReader.U8();
      repeat = std::min(repeat, count - glyph.PointFlags.size());
      glyph.PointFlags.insert(glyph.PointFlags.end(), repeat, flag);
    }
    glyph.Points.resize(count);
    ReadCoordinates(glyph, 0x02, 0x10, &TPDFTTPoint::x);
    ReadCoordinates(glyph, 0x04, 0x20, &TPDFTTPoint::y);
  }

  // Running sums of one coordinate: a short delta is a byte whose sign the same bit gives; otherwise the same
  // bit keeps the coordinate and its absence reads a 16-bit delta. At most 65536 points of 16-bit deltas keep
  // every sum within 32 bits.
  void ReadCoordinates(TPDFTTglyfTable& glyph, std::uint8_t shortBit, std::uint8_t sameBit,
                       std::int32_t TPDFTTPoint::*coordinate) {
    std::int32_t value = 0;
    for (std::size_t i = 0; i < glyph.Points.size(); ++i) {
      const std::uint8_t flag = glyph.PointFlags[i];
      if (flag & shortBit) {
        const std::int32_t delta = fReader.U8();
        value += flag & sameBit ? delta : -delta;
      } else if (!(flag & sameBit)) {
        value += fReader.S16();
      }
      glyph.Points[i].*coordinate = value;
    }
  }

  void ReadCompositeGlyph(TPDFTTglyfTable& glyph) {
    std::uint32_t flags = kComponentMoreComponents;
    while ((flags & kComponentMoreComponents) && !fReader.AtEnd() && Spend(1)) {
      TPDFTTComponent component;
      flags = component.Flags = fReader.U16();
      component.GlyphIndex = fReader.U16();
      if (flags & kComponentArgsAreWords) {
        component.Arg1 = fReader.S16();
        component.Arg2 = fReader.S16();
      } else {
        component.Arg1 = fReader.S8();
        component.Arg2 = fReader.S8();
      }
      if (flags & kComponentHaveScale) {
        component.XScale = component.YScale = fReader.F2Dot14();
      } else if (flags & kComponentHaveXYScale) {
        component.XScale = fReader.F2Dot14();
        component.YScale = fReader.F2Dot14();
      } else if (flags & kComponentHaveTwoByTwo) {
        component.XScale = fReader.F2Dot14();
        component.Scale01 = fReader.F2Dot14();
        component.Scale10 = fReader.F2Dot14();
        component.YScale = fReader.F2Dot14();
      }
      glyph.Components.push_back(component);
    }
  }

  void ReadPost() {
    TPDFTTpostTable& post = fParser.fPost;
    if (!SeekTable("post")) return;
    // Version 2.5 is written 0x00025000, which is not 2.5 as 16.16 fixed point: versions compare as written.
    const std::uint32_t version = fReader.U32();
    post.Version = static_cast<std::int32_t>(version) / 65536.0;
    fReader.Skip(28);  // italic angle, underline position and thickness, fixed pitch, memory usage
    post.GlyphNames.assign(fParser.fGlyphCount, std::string());
    if (version == 0x00010000) {
      for (std::size_t i = 0; i < std::min(post.GlyphNames.size(), kMacintoshGlyphNames.size()); ++i)
        post.GlyphNames[i] = kMacintoshGlyphNames[i];
    } else if (version == 0x00020000) {
      ReadPostNames(post);
    } else if (version == 0x00025000) {
      const std::uint16_t count = std::min(fReader.U16(), fParser.fGlyphCount);
      for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t standard = i + fReader.S8();
        if (standard > 0 && standard < static_cast<std::int32_t>(kMacintoshGlyphNames.size()))
          post.GlyphNames[static_cast<std::size_t>(i)] = kMacintoshGlyphNames[static_cast<std::size_t>(standard)];
      }
    } else if (version == 0x00030000) {
      post.GlyphNames.clear();
    }
  }

  void ReadPostNames(TPDFTTpostTable& post) {
    // Every index is read, so that the names after them are found, but only the font's glyphs get names.
    std::vector<std::uint16_t> indices(fReader.U16());
    std::int32_t customCount = 0;
    for (std::uint16_t& index : indices) {
      index = fReader.U16();
      if (index >= kMacintoshGlyphNames.size())
        customCount =
            std::max<std::int32_t>(customCount, index - static_cast<std::int32_t>(kMacintoshGlyphNames.size()) + 1);
    }
    std::vector<std::string_view> custom;
    for (std::int32_t i = 0; i < customCount && !fReader.AtEnd(); ++i) custom.push_back(fReader.Bytes(fReader.U8()));
    for (std::size_t i = 0; i < std::min(indices.size(), post.GlyphNames.size()); ++i) {
      if (indices[i] < kMacintoshGlyphNames.size())
        post.GlyphNames[i] = kMacintoshGlyphNames[indices[i]];
      else if (const std::size_t at = indices[i] - kMacintoshGlyphNames.size(); at < custom.size())
        post.GlyphNames[i] = custom[at];
    }
  }

  void ReadCmap() {
    if (!SeekTable("cmap")) return;
    const std::int64_t cmap = fReader.Position();
    fParser.fPost.GlyphNames.resize(fParser.fGlyphCount);
    fReader.Skip(2);
    TPDFTTcmapTable& table = fParser.fCmap;
    table.Count = fReader.U16();
    const std::int64_t fits = fReader.Remaining() / 8;
    table.Records.resize(static_cast<std::size_t>(std::min({std::int64_t{table.Count}, fits, kMaxCmapRecords})));
    for (TPDFTTEncodingRecord& record : table.Records) {
      record.PlatformID = fReader.U16();
      record.EncodingID = fReader.U16();
      record.Offset = fReader.U32();
    }
    for (TPDFTTEncodingRecord& record : table.Records) {
      const std::int64_t start = cmap + record.Offset;
      fReader.Seek(start);
      record.Format = fReader.U16();
      std::int64_t length = 0;
      if (record.Format >= 8) {
        // The formats of 32-bit codes have 32-bit lengths and languages after a reserved field.
        fReader.Skip(2);
        length = fReader.U32();
        record.Language = static_cast<std::uint16_t>(fReader.U32());
      } else {
        length = fReader.U16();
        record.Language = fReader.U16();
      }
      switch (record.Format) {
        case 0: ReadByteEncoding(record); break;
        case 2: ReadHighByteMapping(record); break;
        case 4: ReadSegmentMapping(record, start + length); break;
        case 6: {
          const std::uint16_t first = fReader.U16();
          ReadTrimmedMapping(record, first, fReader.U16());
          break;
        }
        case 8:
          fReader.Skip(kMixedCodesBitmapSize);
          ReadGroups(record, false);
          break;
        case 10: {
          const std::uint32_t first = fReader.U32();
          ReadTrimmedMapping(record, first, fReader.U32());
          break;
        }
        case 12: ReadGroups(record, false); break;
        case 13: ReadGroups(record, true); break;
        default: break;
      }
    }
  }

  // Codes beyond 16 bits are named by no glyph key, so their pairs are not kept.
  void AddPair(TPDFTTEncodingRecord& record, std::uint32_t code, std::uint32_t glyph) {
    if (code > 0xFFFF) return;
    ++fCmapPairs;
    record.Codes.push_back(static_cast<std::uint16_t>(code));
    record.GlyphIds.push_back(static_cast<std::uint16_t>(glyph));
  }

  bool PairsLeft() const { return fCmapPairs < kMaxCmapPairs; }

  void ReadByteEncoding(TPDFTTEncodingRecord& record) {
    for (std::uint32_t code = 0; code < 256 && PairsLeft(); ++code) AddPair(record, code, fReader.U8());
  }

  // Format 2, of one- and two-byte codes: each high byte picks a subheader; subheader 0 maps the one-byte codes.
  // A subheader's range offset counts from its own position to the glyph of its first code.
  void ReadHighByteMapping(TPDFTTEncodingRecord& record) {
    std::array<std::uint16_t, 256> keys{};
    for (std::uint16_t& key : keys) key = fReader.U16();
    const std::int64_t subheaders = fReader.Position();
    for (std::uint32_t high = 0; high < keys.size() && PairsLeft(); ++high) {
      const std::uint32_t subheader = keys[high] / 8u;
      fReader.Seek(subheaders + 8 * std::int64_t{subheader});
      const std::uint16_t first = fReader.U16();
      const std::uint16_t count = fReader.U16();
      const std::int16_t delta = fReader.S16();
      // idRangeOffset counts from its own field: the position is taken before the read moves it.
      const std::int64_t field = fReader.Position();
      const std::int64_t glyphs = field + fReader.U16();
      if (fReader.AtEnd()) continue;
      const auto glyphOf = [&](std::uint32_t low) -> std::uint32_t {
        fReader.Seek(glyphs + 2 * (std::int64_t{low} - first));
        const std::uint32_t glyph = fReader.U16();
        return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
      };
      if (subheader == 0) {
        if (high >= first && high < std::uint32_t{first} + count) AddPair(record, high, glyphOf(high));
        continue;
      }
      for (std::uint32_t low = first; low < std::min(std::uint32_t{first} + count, 256u) && PairsLeft(); ++low)
        AddPair(record, high << 8 | low, glyphOf(low));
    }
  }

  void ReadSegmentMapping(TPDFTTEncodingRecord& record, std::int64_t end) {
    const std::size_t segments = fReader.U16() / 2;
    fReader.Skip(6);
    const auto readArray = [&](std::vector<std::uint16_t>& values) {
      values.resize(segments);
      for (std::uint16_t& value : values) value = fReader.U16();
    };
    std::vector<std::uint16_t> endCodes, startCodes, deltas, rangeOffsets, glyphIds;
    readArray(endCodes);
    fReader.Skip(2);
    readArray(startCodes);
    readArray(deltas);
    readArray(rangeOffsets);
    glyphIds.resize(
        static_cast<std::size_t>(std::clamp<std::int64_t>((end - fReader.Position()) / 2, 0, fReader.Remaining() / 2)));
    for (std::uint16_t& glyph : glyphIds) glyph = fReader.U16();
    for (std::size_t segment = 0; segment < segments && PairsLeft(); ++segment) {
      if (endCodes[segment] == 0xFFFF || endCodes[segment] < startCodes[segment]) continue;
      for (std::uint32_t code = startCodes[segment]; code <= endCodes[segment] && PairsLeft(); ++code) {
        std::uint32_t glyph = 0;
        if (rangeOffsets[segment] == 0) {
          glyph = code + deltas[segment];
        } else {
          const std::int64_t at = rangeOffsets[segment] / 2 + std::int64_t{code} - startCodes[segment] -
                                  static_cast<std::int64_t>(segments - segment);
          if (at >= 0 && at < static_cast<std::int64_t>(glyphIds.size()))
            glyph = glyphIds[static_cast<std::size_t>(at)];
          if (glyph != 0) glyph += deltas[segment];
        }
        AddPair(record, code, glyph & 0xFFFF);
      }
    }
  }

  // Formats 6 and 10: a run of glyphs for the codes from the first on, 16-bit or 32-bit first code and count.
  void ReadTrimmedMapping(TPDFTTEncodingRecord& record, std::uint32_t first, std::uint32_t count) {
    if (first > 0xFFFF) return;
    count = std::min(count, 0x10000 - first);
    for (std::uint32_t i = 0; i < count && !fReader.AtEnd() && PairsLeft(); ++i)
      AddPair(record, first + i, fReader.U16());
  }

  // Formats 8, 12 and 13: groups of codes mapped to consecutive glyphs, or (13) all to one glyph.
  void ReadGroups(TPDFTTEncodingRecord& record, bool oneGlyph) {
    const std::uint32_t groups = fReader.U32();
    for (std::uint32_t i = 0; i < groups && !fReader.AtEnd() && PairsLeft(); ++i) {
      const std::uint32_t first = fReader.U32();
      const std::uint32_t last = std::min<std::uint32_t>(fReader.U32(), 0xFFFF);
      const std::uint32_t glyph = fReader.U32();
      for (std::uint32_t code = first; code <= last && PairsLeft(); ++code)
        AddPair(record, code, oneGlyph ? glyph : glyph + (code - first));
    }
  }
  void ReadHhea() {
    if (!SeekTable("hhea") || fReader.U32() != 0x00010000) return;
    fReader.Skip(30);  // the metrics
    fParser.fNumberOfHMetrics = fReader.S16();
  }

  void ReadHmtx() {
    if (!SeekTable("hmtx")) return;
    const std::int64_t count =
        std::min<std::int64_t>(std::max<std::int16_t>(fParser.fNumberOfHMetrics, 0), fReader.Remaining() / 4);
    std::vector<std::uint16_t>& widths = fParser.fAdvanceWidths;
    widths.resize(static_cast<std::size_t>(count));
    for (std::uint16_t& width : widths) {
      width = static_cast<std::uint16_t>(std::uint32_t{fReader.U16()} * 1000 / fParser.fUnitsPerEm);
      fReader.Skip(2);
    }
  }

  TPDFTrueTypeParser& fParser;
  std::string_view fData;
  TFontDataReader fReader;
  std::int64_t fOutlineBudget;
  std::size_t fCmapPairs = 0;
};

void TPDFTrueTypeParser::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  LoadFromString(stream.ReadString(stream.Size()));
}

void TPDFTrueTypeParser::LoadFromString(std::string_view data) {
  const std::int64_t baseOffset = BaseOffset;
  *this = TPDFTrueTypeParser();
  BaseOffset = baseOffset;
  TLoader(*this, data).Load();
}

std::int32_t TPDFTrueTypeParser::IndexOfTable(std::string_view tagText) const {
  for (std::size_t i = 0; i < fDirectory.size(); ++i)
    if (fDirectory[i].TagText == tagText) return static_cast<std::int32_t>(i);
  return -1;
}

std::int64_t TPDFTrueTypeParser::CFFTableOffset() const {
  const std::int32_t index = IndexOfTable("CFF ");
  return index < 0 ? 0 : fDirectory[static_cast<std::size_t>(index)].Offset;
}

std::int32_t TPDFTrueTypeParser::GetGlyphCount() const {
  return fGlyphs.empty() ? fGlyphCount : static_cast<std::int32_t>(fGlyphs.size());
}

const TPDFTTglyfTable& TPDFTrueTypeParser::GetGlyph(std::int32_t index) const {
  return index >= 0 && index < static_cast<std::int32_t>(fGlyphs.size()) ? fGlyphs[static_cast<std::size_t>(index)]
                                                                         : kEmptyGlyph;
}

std::int32_t TPDFTrueTypeParser::FindEncoding(std::int32_t platformID, std::int32_t encodingID) const {
  for (std::size_t i = fCmap.Records.size(); i-- > 0;)
    if (fCmap.Records[i].PlatformID == platformID && fCmap.Records[i].EncodingID == encodingID)
      return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t TPDFTrueTypeParser::FindUnicodeEncoding() const {
  for (const std::int32_t windowsEncoding : {1, 10})
    if (const std::int32_t windows = FindEncoding(3, windowsEncoding); windows >= 0) return windows;
  std::int32_t found = -1;
  for (std::size_t i = 0; i < fCmap.Records.size(); ++i)
    if (fCmap.Records[i].PlatformID == 0 && !fCmap.Records[i].Codes.empty()) found = static_cast<std::int32_t>(i);
  return found;
}

const TPDFTTEncodingRecord& TPDFTrueTypeParser::GetEncoding(std::int32_t index) const {
  return index >= 0 && index < EncodingCount() ? fCmap.Records[static_cast<std::size_t>(index)] : kEmptyEncoding;
}

std::int32_t TPDFTrueTypeParser::IndexOfGlyphName(std::string_view name) const {
  if (name.empty()) return -1;
  for (std::size_t i = fPost.GlyphNames.size(); i-- > 0;)
    if (fPost.GlyphNames[i] == name) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t TPDFTrueTypeParser::GetAdvanceWidth(std::int32_t glyph) const {
  if (fAdvanceWidths.empty()) return 750;
  if (glyph < 0 || glyph >= static_cast<std::int32_t>(fAdvanceWidths.size())) return fAdvanceWidths.back();
  return fAdvanceWidths[static_cast<std::size_t>(glyph)];
}

}  // namespace pvx
