// What an embedded font program is, told by its first bytes: producers file programs under the wrong
// FontFile key (CFF data under FontFile, OpenType under FontFile2 or FontFile3, TrueType under FontFile3
// /OpenType), and every reader draws them by what they are.
#pragma once

#include <string_view>

namespace pvx {

enum class TFontProgramKind {
  Unknown,  // no signature this reader knows: the FontFile key decides
  Type1,    // clear text starting "%!", or PFB segments
  CFF,      // a bare CFF font
  Sfnt,     // a TrueType or OpenType font (its outlines in glyf or in a "CFF " table), or a collection
};

TFontProgramKind FontProgramKind(std::string_view data);

}  // namespace pvx
