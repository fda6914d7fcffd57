// The data built into the program: the predefined CMaps, the glyph list and the dingbats face, each kept
// zlib-compressed under the number it is asked for by. The build makes them from Debian data.
#pragma once

#include <cstdint>
#include <string_view>

namespace pvx {

enum : std::int32_t {
  kResourceJapan1ToUnicode = 11101,  // Adobe-Japan1 CID to Unicode
  kResource90mspRKSJH = 11102,       // "90msp-RKSJ-H" code to CID
  kResource90msRKSJH = 11103,        // "90ms-RKSJ-H" code to CID
  kResourceGlyphList = 15902,
  kResourceDingbatsFont = 15903,
};

// The compressed bytes of a resource; empty for a number the program does not carry.
std::string_view ProgramResource(std::int32_t id);

}  // namespace pvx
