// The builders of the data the engine carries inside itself, each turning a Debian data file into the
// uncompressed layout the engine reads. Every builder throws std::runtime_error on data it cannot use, so
// that a broken or missing package stops the build instead of leaving an empty table.
#pragma once

#include <string>

namespace pvx::generator {

// The glyph list from Ghostscript's gs_agl.ps: a header of 58 three-byte little-endian positions (first
// characters "A" to "z"; 1-based positions in the whole data, 0 for a character no name starts with), then
// every name sorted in byte order as a length byte, the name and its first Unicode value (16-bit LE).
std::string BuildGlyphList(const std::string& aglText);

// A code-to-CID CMap program (cidrange and cidchar blocks) as the sections of a predefined CMap: one section
// per code width, CIDs as 2-byte big-endian values.
std::string BuildCodeToCIDMap(const std::string& cmapText);

// poppler's CID-to-Unicode table (one hexadecimal Unicode value per line, the line index being the CID) as
// the sections of a predefined CMap with 2-byte CID keys and UTF-16BE values. CID 0 gives U+FFFD.
std::string BuildCIDToUnicodeMap(const std::string& tableText);

}  // namespace pvx::generator
