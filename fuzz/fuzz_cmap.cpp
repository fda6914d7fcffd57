// libFuzzer target: CMap programs, through both readers: the CMap parser of the fonts' encodings and
// ToUnicode maps, and the ToUnicode scanner that lays its ranges over a simple font's texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/byte_scanner.h"
#include "engine/core/cmap_parser.h"
#include "engine/fonts/tounicode_cmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  pvx::TPVXBuffer buffer;
  buffer.SetString(text);
  pvx::TParvixCMapParser parser;
  const std::unique_ptr<pvx::TParvixCMap> map = parser.Parse(buffer);
  if (map) {
    for (const std::uint32_t code : {0u, 0x20u, 0x41u, 0xFFu, 0x100u, 0x8140u, 0xFFFFu}) {
      for (std::int32_t width = 1; width <= 4; ++width) {
        map->LookupText(width, code);
        map->LookupCID(width, code);
      }
    }
    // The map's codespace splitting the program's own bytes as a shown string.
    pvx::TParvixCodeList codes;
    map->SplitCodes(std::string_view(text).substr(0, 256), codes);
  }
  bool oneByteCodes = false;
  pvx::TPDFCMap ranges;
  pvx::ParseToUnicode(text, oneByteCodes, ranges);
  pvx::ApplyToUnicodeWide(ranges, pvx::TCodeWideStrings{});
  pvx::ApplyToUnicodeAnsi(ranges, pvx::TCodeStrings{});
  for (const pvx::TPDFCMapEntry& entry : ranges) pvx::CMapEntryText(entry, entry.LastCode);
  return 0;
}
