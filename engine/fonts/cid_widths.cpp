/*
 * Builds width lists for CID fonts from either a W array or a packed table, and flattens such a
 * list into a table indexed by CID. Both builders put the default entry first and then append
 * through AddCIDWidthOf, which drops CIDs out of range and enforces the size limit. Entries are
 * appended without merging duplicates, so readers must honour the first match, as CIDWidthTable
 * does by filling backwards.
 */
#include "engine/fonts/cid_widths.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/flate.h"
#include "engine/core/pdf_object.h"
#include "engine/fonts/glyph_keys.h"

namespace pvx {

namespace {

constexpr std::int64_t kMaxCID = 0xFFFF;
// A W array names each CID about once; ranges that claim the whole CID space over and over stop here.
constexpr std::int32_t kMaxWidthEntries = 1 << 18;
constexpr std::size_t kPackedBlockSize = 513;

// The index is not checked here; callers keep it below Count().
const TPDFNumeric* NumberItem(const TPDFArray& array, std::int32_t index, const TPDFObjectLookupEvent& lookup) {
  return pdf_cast<TPDFNumeric>(LookupObject(array.GetItem(index), lookup));
}

void AddCIDWidthOf(TParvixStringList& widths, std::int64_t cid, std::int64_t width) {
  if (cid >= 0 && cid <= kMaxCID && widths.Count() < kMaxWidthEntries)
    AddCIDWidth(widths, CIDGlyphKey(cid), static_cast<std::int32_t>(width));
}

}  // namespace

std::int32_t CIDWidthAt(const TParvixStringList& widths, std::int32_t index) {
  // The object slot carries the number itself, not an address, so it must never be dereferenced or
  // freed as an object.
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(widths.GetObject(index)));
}

void AddCIDWidth(TParvixStringList& widths, std::string_view entry, std::int32_t width) {
  widths.AddObject(entry, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(width)));
}

std::vector<std::int32_t> CIDWidthTable(const TParvixStringList& widths) {
  std::int32_t defaultWidth = 0;
  const std::int32_t defaultIndex = widths.IndexOf(kDefaultWidthEntry);
  if (defaultIndex >= 0) defaultWidth = CIDWidthAt(widths, defaultIndex);
  // Every CID starts with the default width, and listed ones are overwritten below.
  std::vector<std::int32_t> table(kMaxCID + 1, defaultWidth);
  // From the back, so that the first entry of a CID is the one that stays.
  for (std::int32_t index = widths.Count() - 1; index >= 0; --index) {
    const std::string& entry = widths.Get(index);
    if (!IsCIDGlyphKey(entry)) continue;
    const std::int32_t cid = GlyphKeyNumber(entry);
    // The key's number comes from list text, so it is checked before it indexes the table.
    if (cid >= 0 && cid <= kMaxCID) table[static_cast<std::size_t>(cid)] = CIDWidthAt(widths, index);
  }
  return table;
}

std::unique_ptr<TParvixStringList> ParseCIDWidths(const TPDFArray& widthArray, std::int32_t defaultWidth,
                                                  const TPDFObjectLookupEvent& lookup) {
  auto widths = std::make_unique<TParvixStringList>();
  AddCIDWidth(*widths, kDefaultWidthEntry, defaultWidth);
  const std::int32_t count = widthArray.Count();
  std::int32_t i = 0;
  // The limit counts the default entry too: after three ranges over the whole CID space the list
  // holds 196609 entries, and a fourth stops at 262144, one CID short.
  while (i < count - 1 && widths->Count() < kMaxWidthEntries) {
    const TPDFNumeric* first = NumberItem(widthArray, i, lookup);
    if (!first) break;
    TPDFObject* second = LookupObject(widthArray.GetItem(i + 1), lookup);
    if (const TPDFNumeric* last = pdf_cast<TPDFNumeric>(second)) {
      const TPDFNumeric* width = i < count - 2 ? NumberItem(widthArray, i + 2, lookup) : nullptr;
      if (!width) break;
      // Only the CIDs a font can have are walked, however far the range claims to reach.
      const std::int64_t from = std::max<std::int64_t>(first->GetInteger(), 0);
      const std::int64_t to = std::min<std::int64_t>(last->GetInteger(), kMaxCID);
      for (std::int64_t cid = from; cid <= to && widths->Count() < kMaxWidthEntries; ++cid)
        AddCIDWidthOf(*widths, cid, width->GetInteger());
      i += 3;
    } else if (const TPDFArray* list = pdf_cast<TPDFArray>(second)) {
      // Far enough outside the CID space that no list can reach into it, and far from overflowing.
      const std::int64_t base =
          std::clamp<std::int64_t>(first->GetInteger(), -(std::int64_t{1} << 40), std::int64_t{1} << 40);
      // A non-number is skipped but keeps its place: with first 20, a list of 500, a name and 600
      // gives CID 20 width 500 and CID 22 width 600.
      for (std::int32_t k = 0; k < list->Count(); ++k)
        if (const TPDFNumeric* width = NumberItem(*list, k, lookup))
          AddCIDWidthOf(*widths, base + k, width->GetInteger());
      i += 2;
    } else {
      break;
    }
  }
  return widths;
}

std::unique_ptr<TParvixStringList> UnpackCIDWidths(std::string_view packed) {
  auto widths = std::make_unique<TParvixStringList>();
  AddCIDWidth(*widths, kDefaultWidthEntry, 0);
  const std::string table = FlateDecompressText(packed);
  // Only whole blocks are read, so a shorter tail is ignored and an empty table leaves just the
  // default entry.
  for (std::size_t block = 0; block + kPackedBlockSize <= table.size(); block += kPackedBlockSize) {
    const std::int64_t high = static_cast<std::uint8_t>(table[block]);
    for (std::size_t j = 0; j < 256; ++j) {
      // High byte first: 0x01 followed by 0xF4 is 500.
      const std::int32_t width = static_cast<std::uint8_t>(table[block + 1 + 2 * j]) << 8 |
                                 static_cast<std::uint8_t>(table[block + 2 + 2 * j]);
      // A zero width needs no entry because the default here is already 0. With high byte 48, j =
      // 5 addresses CID 48 * 256 + 5 = 12293.
      if (width != 0) AddCIDWidthOf(*widths, high * 256 + static_cast<std::int64_t>(j), width);
    }
  }
  return widths;
}

}  // namespace pvx
