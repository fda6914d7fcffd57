// What the Type 1 and Type 2 charstring interpreters share with the glyph outliner that runs them: the glyph
// and subroutine tables a font program reader fills, the glyph lookup, the Type 1 cipher, the outline command
// list being built, and the helpers for its entries and for charstring numbers. The interpreters see only this,
// so they never reach back into the outliner.
//
// The outline command list is a list of text entries: a bare word or number, or a name followed by "(", its
// arguments separated by "," and ")". The interpreters copy operands into entries; the outliner adds them up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pvx {

// Charstrings (or subroutines) addressed by position.
using TCharStringList = std::vector<std::string>;

// Interpreting one glyph runs at most this many charstring bytes, subroutine calls and accent components
// included: a real glyph needs a few kilobytes, while calls that fan out could otherwise run for ages.
inline constexpr std::int64_t kMaxGlyphProgramBytes = 256 * 1024;

class TCharStringContext {
public:
  // The charstring of a glyph key (a glyph name first; "GID:n" tries "CID:n", then, in a program not keyed by
  // CIDs, glyph index n, in one keyed by CIDs glyph 0; with GIDKeysAreIndices glyph index n at once); empty when
  // there is none. Sets CurrentFD to the glyph's font dict, or -1.
  std::string GetCharString(std::string_view glyphKey);

  // The Type 1 cipher (eexec key 55665, charstring key 4330): starts after an "eexec" and a separator when the
  // data holds one, drops the first skip plain bytes.
  static std::string Decrypt(std::string_view data, std::uint16_t key, std::uint16_t skip);

  // One glyph per position: its key and its charstring (Type 1: still enciphered).
  const std::vector<std::string>& GlyphNames() const { return fGlyphNames; }
  const TCharStringList& CharStrings() const { return fCharStrings; }
  void AddGlyph(std::string name, std::string charString);
  void ClearGlyphs();

  // Type 1: the Subrs as stored (still enciphered), each written under the number in SubrNumbers at the same
  // position. CFF: the top font's local subroutines, by position (SubrNumbers stays empty).
  TCharStringList Subrs;
  std::vector<std::int32_t> SubrNumbers;
  TCharStringList GlobalSubrs;
  // CID-keyed CFF: the local subroutines of each font dict, and the font dict of each glyph index.
  std::vector<TCharStringList> FDSubrs;
  std::vector<std::int32_t> FDSelect;
  // The outline command list of the glyph being built.
  std::vector<std::string> Commands;
  // The font dict of the glyph fetched last, or -1.
  std::int32_t CurrentFD = -1;
  // Lead bytes of every Type 1 charstring; -1: charstrings are not enciphered.
  std::int32_t LenIV = 4;
  // CFF: the advance width of a Type 2 charstring that gives none, and the base of one it gives (the Private
  // DICT's defaultWidthX and nominalWidthX), in glyph space.
  double DefaultWidthX = 0;
  double NominalWidthX = 0;
  // "GID:n" keys are glyph indices even in a program keyed by CIDs: the CFF data of an OpenType font, whose
  // CIDs producers write as glyph indices (and pdftoppm reads so).
  bool GIDKeysAreIndices = false;
  // "GID:n" keys reach glyph index n: the program is not keyed by CIDs, or GIDKeysAreIndices. Only then does a
  // font's CIDToGIDMap choose its glyphs.
  bool GIDKeysReachIndices() const;

private:
  std::vector<std::string> fGlyphNames;
  TCharStringList fCharStrings;
  // The first glyph of each name.
  std::unordered_map<std::string, std::int32_t> fGlyphIndex;
};

// An outline command entry: name(arg1,arg2,...).
std::string OutlineCommand(std::string_view name, std::span<const std::string> arguments);
inline std::string OutlineCommand(std::string_view name, std::initializer_list<std::string> arguments) {
  return OutlineCommand(name, std::span<const std::string>(arguments.begin(), arguments.size()));
}
// The integer forms that charstrings of both types and CFF DICT data share: a first byte 32..246 alone, or
// 247..254 with the byte after it. Reads the number at position and moves past it; false when data[position] is
// not such a byte or the second byte is missing.
bool ReadShortInteger(std::string_view data, std::size_t& position, std::int32_t& value);
// The charstring number text: integers plainly, other values with at most 6 decimals.
std::string CharStringNumberText(double value);
// The glyph name of a code in the Standard Encoding of the Type 1 format, which accented glyphs use; empty for
// codes outside 0..255 and for codes it does not map.
std::string StandardEncodingGlyphName(double code);

}  // namespace pvx
