// The predefined CMaps the engine carries (Adobe-Japan1 CID to Unicode, "90ms-RKSJ-H" and "90msp-RKSJ-H"
// code to CID), and the routines that split and decode text shown with a font whose /Encoding names a
// predefined CMap.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/cmap.h"

namespace pvx {

// A new map from a predefined-CMap resource (program_resources.h); empty when it does not inflate.
std::unique_ptr<TParvixCMap> LoadPredefinedCMap(std::int32_t resourceId);
// The process-wide map of a resource, loaded on first use and kept until the program ends.
const TParvixCMap& PredefinedCMap(std::int32_t resourceId);
// The resource of a code-to-CID CMap name the engine carries; 0 for any other name.
std::int32_t PredefinedCMapResource(std::string_view cmapName);

// The Unicode text of a code: its CID (the code itself under "Identity-H", "Identity-V" and "UniJIS-UCS2-H",
// through the carried maps under "90ms-RKSJ-H" and "90msp-RKSJ-H"), then the Adobe-Japan1 text of that CID
// when the ordering (the CIDSystemInfo text) starts with "Adobe-Japan1-", or the code as one character when it
// starts with "Adobe-Identity-". Empty for other CMap names and orderings.
std::u16string PredefinedCodeToUnicode(std::string_view cmapName, std::string_view ordering, std::uint32_t code);
// Splits shown bytes into codes by a predefined CMap name: big-endian pairs (an odd last byte dropped) under
// the Identity and UniJIS-UCS2 names, one- and two-byte Shift-JIS codes under the two RKSJ names, where bytes
// that form no code are skipped. False, leaving codes unchanged, for any other name.
bool PredefinedSplitCodes(std::string_view cmapName, std::string_view data, TParvixCodeList& codes);

}  // namespace pvx
