// Code-to-value maps: character codes to CIDs, or CIDs and codes to Unicode text. A map keeps one section per
// pair of key width and value size, each with its keys in ascending order.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/tobject.h"
#include "platform/os/stream.h"

namespace pvx {

// A map holds at most this many entries, so that a hostile CMap cannot exhaust memory; values are at most
// kMaxCMapValueSize bytes (32 UTF-16 units).
inline constexpr std::int64_t kMaxCMapEntries = std::int64_t{1} << 20;
inline constexpr std::int32_t kMaxCMapValueSize = 64;
inline constexpr std::int32_t kMaxCMapKeyWidth = 4;

// Character codes of a shown string: 1 to 4 bytes each, as the codespace makes them.
using TParvixCodeList = std::vector<std::uint32_t>;

class TParvixCMapSection : public TObject {
public:
  TParvixCMapSection(std::int32_t keyWidth, std::int32_t valueSize) : fKeyWidth(keyWidth), fValueSize(valueSize) {}

  std::int32_t KeyWidth() const { return fKeyWidth; }
  std::int32_t ValueSize() const { return fValueSize; }
  std::int32_t Count() const { return static_cast<std::int32_t>(fKeys.size()); }
  // Entry i in key order; equal keys keep the order they were added in.
  std::uint32_t Key(std::int32_t index) const;
  std::span<const std::uint8_t> Value(std::int32_t index) const;
  // The first entry whose key equals code, or -1.
  std::int32_t IndexOf(std::uint32_t code) const;

  // value must hold ValueSize bytes.
  void Add(std::uint32_t code, std::span<const std::uint8_t> value);

private:
  void EnsureSorted() const;

  std::int32_t fKeyWidth;
  std::int32_t fValueSize;
  // Entries are appended and put in key order when next read: most maps arrive in order, and the others would
  // otherwise cost a shift of every later entry per insertion.
  mutable std::vector<std::uint32_t> fKeys;
  mutable std::vector<std::uint8_t> fValues;
  mutable bool fSorted = true;
};

struct TParvixCodeSpaceRange {
  std::uint32_t Low = 0;
  std::uint32_t High = 0;
  std::int32_t Bytes = 0;
};

class TParvixCMap : public TObject {
public:
  // Adds code -> value under the section of that key width and value size. False when the map is full, the key
  // width is not 1..4, or the value is empty or longer than kMaxCMapValueSize.
  bool AddMapping(std::int32_t keyWidth, std::uint32_t code, std::span<const std::uint8_t> value);
  void AddCodeSpaceRange(std::uint32_t low, std::uint32_t high, std::int32_t bytes);
  void Clear();

  // The text of a code in the first section of exactly that key width that holds it: a one-byte value is that
  // character, a longer one big-endian UTF-16 (an odd last byte as the high byte of a unit). Empty when absent.
  std::u16string LookupText(std::int32_t keyWidth, std::uint32_t code) const;
  // The CID of a code in the first section of that key width (0: any width) that holds it: a one-byte value,
  // or a big-endian two-byte one; 0 when absent or of another size.
  std::uint16_t LookupCID(std::int32_t keyWidth, std::uint32_t code) const;
  bool HasCode(std::int32_t keyWidth, std::uint32_t code) const;

  // Replaces the content by the sections of the built-in predefined-CMap layout (see program_resources.h):
  // a 32-bit section count, then per section key width, value size and entry count (32-bit each), the key
  // deltas (1, 2 or 4 bytes each by key width) and the values, all little-endian. Reading stops at the first
  // section that is out of bounds or cut short.
  void LoadFromStream(TStream& stream);

  // Adds the entries of base whose code this map does not yet hold under the same key width, and base's
  // codespace ranges: the map then extends base and overrides it where both have a code.
  void AddMissing(const TParvixCMap& base);

  // Splits shown bytes into codes by the codespace ranges: at each position the shortest code that a range
  // holds byte for byte. Bytes that no range holds give one code of the shortest width, as a CID-0 code, so
  // that the string goes on. Without ranges, big-endian pairs (an odd last byte dropped). With widths, the
  // byte count of each code goes there: one-byte code 20 and two-byte code 0020 are different codes.
  void SplitCodes(std::string_view data, TParvixCodeList& codes, std::vector<std::int32_t>* widths = nullptr) const;

  // 1: the CMap is for vertical writing (/WMode 1).
  std::int32_t WMode() const { return fWMode; }
  void SetWMode(std::int32_t mode) { fWMode = mode; }

  std::int32_t SectionCount() const { return static_cast<std::int32_t>(fSections.size()); }
  const TParvixCMapSection& Section(std::int32_t index) const { return *fSections[static_cast<std::size_t>(index)]; }
  const std::vector<TParvixCodeSpaceRange>& CodeSpaceRanges() const { return fCodeSpaceRanges; }
  std::int64_t EntryCount() const { return fEntryCount; }

private:
  TParvixCMapSection& SectionFor(std::int32_t keyWidth, std::int32_t valueSize);

  std::vector<std::unique_ptr<TParvixCMapSection>> fSections;
  std::vector<TParvixCodeSpaceRange> fCodeSpaceRanges;
  std::int64_t fEntryCount = 0;
  std::int32_t fWMode = 0;
};

}  // namespace pvx
