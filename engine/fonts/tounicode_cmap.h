// The text mapping of a font's ToUnicode CMap (or the codespace of an embedded encoding CMap) as ranges of
// codes with their UTF-16 values, read by a tolerant scanner that looks only for the keywords it needs and
// for hexadecimal strings, and laid over the per-code texts of a simple font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/font_encodings.h"

namespace pvx {

using TResultCodes = std::vector<std::int32_t>;

// Code c with FirstCode <= c <= LastCode has the text of the UTF-16 units (v + c - FirstCode) mod 65536, one
// for each v in Values.
struct TPDFCMapEntry {
  std::uint16_t FirstCode = 0;
  std::uint16_t LastCode = 0;
  TResultCodes Values;
  bool operator==(const TPDFCMapEntry&) const = default;
};

// Entries in the order they were parsed; the first that holds a code gives its text.
using TPDFCMap = std::vector<TPDFCMapEntry>;

// The bfrange and bfchar entries of the CMap text into ranges, wherever they stand, and oneByteCodes set when
// the first codespace range has two-digit codes. A codespace range that cannot be read gives no ranges.
void ParseToUnicode(std::string_view text, bool& oneByteCodes, TPDFCMap& ranges);

// The text of a code that the entry holds.
std::u16string CMapEntryText(const TPDFCMapEntry& entry, std::uint32_t code);

// Texts with each code 0..255 that an entry holds replaced by that entry's text (a later entry overriding an
// earlier one): as ANSI characters, or as UTF-16.
TCodeStrings ApplyToUnicodeAnsi(const TPDFCMap& ranges, const TCodeStrings& texts);
TCodeWideStrings ApplyToUnicodeWide(const TPDFCMap& ranges, const TCodeWideStrings& texts);

}  // namespace pvx
