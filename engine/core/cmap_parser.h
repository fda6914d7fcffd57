// The reader of CMap programs (the /ToUnicode streams of fonts): a token scanner that keeps what it
// understands (codespace ranges, bfchar, bfrange in both forms, cidchar, cidrange, /WMode, usecmap of a
// predefined CMap, carried or read from its file) and skips the rest, not a PostScript interpreter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/byte_scanner.h"
#include "engine/core/cmap.h"

namespace pvx {

class TParvixCMapParser : public TObject {
public:
  // A new map from the program in buffer, read from its position. Never fails: malformed text yields the
  // entries that were complete, and entries whose texts do not parse are skipped.
  std::unique_ptr<TParvixCMap> Parse(TPVXBuffer& buffer);

private:
  enum class TBlock : std::uint8_t { None, CMap, CodeSpaceRange, BFChar, BFRange, CIDChar, CIDRange };

  std::string NextToken();
  void HandleToken(const std::string& token);
  void HandleEntryToken(const std::string& token);
  // Enters the codes of two code tokens, low..high, with values counting up from the destination token.
  void AddRange(const std::string& low, const std::string& high, const std::string& destination);
  void AddCodes(std::uint64_t first, std::uint64_t last, std::int32_t width, const std::string& destination);

  TPVXBuffer* fBuffer = nullptr;
  std::unique_ptr<TParvixCMap> fMap;
  std::string fPrevious;           // the token before the current one
  std::string fBaseName;           // the predefined CMap named by usecmap
  TBlock fBlock = TBlock::None;
  std::int64_t fRemaining = 0;      // entries still to read in the block
  std::vector<std::string> fEntry;  // tokens of the entry being read
  bool fInArray = false;            // inside the destination array of a bfrange entry
  bool fArrayValid = false;         // the entry's codes parsed
  std::uint64_t fArrayCode = 0;     // the code the next array item maps
  std::uint64_t fArrayHigh = 0;
  std::int32_t fArrayWidth = 0;
};

}  // namespace pvx
