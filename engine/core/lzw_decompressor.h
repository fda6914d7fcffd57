// The LZW decoder of stream and image data (most significant bit first, codes of 9 to 12 bits).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/flate.h"

namespace pvx {

class TPDFLZWDecompressor {
public:
  TPDFLZWDecompressor() = default;

  // Early change widens the codes one code before the table fills the current width (PDF's EarlyChange 1).
  bool EarlyChange() const { return fEarlyChange; }
  void SetEarlyChange(bool value) { fEarlyChange = value; }
  // The code width after a Clear code; 2 to 9, other widths decode to empty bytes.
  std::int32_t InitialCodeWidth() const { return fInitialCodeWidth; }
  void SetInitialCodeWidth(std::int32_t value) { fInitialCodeWidth = value; }

  // Decodes up to the end-of-data code or the end of the data. An invalid code also ends the data, keeping
  // what was decoded before it; output stops at outputLimit bytes.
  void Decode(std::string_view data, std::string& decoded, std::int64_t outputLimit = kMaxDecodedSize) const;
  // Decode, then UndoPredictor with the parameters.
  void DecodeWithParms(std::string_view data, const TPDFLZWParms& parms, std::string& decoded,
                       std::int64_t outputLimit = kMaxDecodedSize) const;

private:
  bool fEarlyChange = false;
  std::int32_t fInitialCodeWidth = 9;
};

}  // namespace pvx
