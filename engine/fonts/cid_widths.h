// The width lists of CID fonts: entries "CID:" and a CID in decimal, and an entry "Default", each carrying a
// width in thousandths of an em as its attached value. Look-ups take the first matching entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/object_events.h"
#include "engine/core/string_list.h"

namespace pvx {

inline constexpr std::string_view kDefaultWidthEntry = "Default";

// The width attached to item index of a width list (0 out of range).
std::int32_t CIDWidthAt(const TParvixStringList& widths, std::int32_t index);
// Appends an entry with its width.
void AddCIDWidth(TParvixStringList& widths, std::string_view entry, std::int32_t width);

// The width of every CID 0..65535 as a look-up in the list finds it: the first entry of the CID, else the first
// "Default" (0 when there is none). For readers that look up every code of a page's text.
std::vector<std::int32_t> CIDWidthTable(const TParvixStringList& widths);

// "Default" with defaultWidth, then the entries of a W array ([first [w1 w2 ...]] and [first last w] items,
// references resolved through lookup) until an item of another kind. CIDs outside 0..65535 are not listed.
std::unique_ptr<TParvixStringList> ParseCIDWidths(const TPDFArray& widthArray, std::int32_t defaultWidth,
                                                  const TPDFObjectLookupEvent& lookup);
// "Default" with 0, then the non-zero widths of a deflated packed table: blocks of 513 bytes, a high byte H
// and 256 big-endian 16-bit widths of the CIDs H * 256 + j.
std::unique_ptr<TParvixStringList> UnpackCIDWidths(std::string_view packed);

}  // namespace pvx
