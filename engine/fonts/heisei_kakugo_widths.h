// The built-in widths of the Japanese font "HeiseiKakuGo-W5", which documents name without widths of their
// own: the packed table that UnpackCIDWidths (cid_widths.h) reads.
#pragma once

#include <string>

namespace pvx {

// The deflated table: blocks of a high byte and 256 big-endian widths. Its Latin and half-width glyphs of
// Adobe-Japan1 (CIDs 1 to 632) are half an em wide; every other CID takes the font's default width.
const std::string& HeiseiKakuGoPackedWidths();

}  // namespace pvx
