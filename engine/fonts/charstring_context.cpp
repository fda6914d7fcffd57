/*
 * Turns glyph keys into charstrings and holds the small decoding helpers used around them.
 * AddGlyph fills the name list, the charstring list and the name index in step, so one position
 * addresses the same glyph in each. GetCharString resolves a key to such a position, returns a
 * copy of the stored bytes without deciphering them, and leaves the glyph's font dict in CurrentFD
 * as a side effect. That value therefore has to be read before the next lookup.
 */
#include "engine/fonts/charstring_context.h"

#include <charconv>
#include <cmath>

#include "engine/core/font_encodings.h"
#include "engine/core/pdf_numbers.h"
#include "engine/fonts/glyph_keys.h"

namespace pvx {

namespace {

// A plain decimal glyph index; false for any other text.
bool ParseGlyphIndex(std::string_view text, std::int64_t& index) {
  // The end check rejects trailing text, but index has been written by then: "12a" stores 12 and
  // returns false, so a caller must not use index after a failure. A minus sign is accepted, which
  // leaves negative values to the caller's range check.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

void TCharStringContext::AddGlyph(std::string name, std::string charString) {
  // The size is taken before the push, so it is the new glyph's position. emplace keeps an
  // existing entry, so a repeated name still resolves to its first glyph while the later one stays
  // reachable by index.
  fGlyphIndex.emplace(name, static_cast<std::int32_t>(fGlyphNames.size()));
  fGlyphNames.push_back(std::move(name));
  fCharStrings.push_back(std::move(charString));
}

void TCharStringContext::ClearGlyphs() {
  fGlyphNames.clear();
  fCharStrings.clear();
  fGlyphIndex.clear();
}

std::string TCharStringContext::GetCharString(std::string_view glyphKey) {
  // Reset first, so that a failed lookup does not leave the previous glyph's font dict behind.
  CurrentFD = -1;
  std::int64_t index = -1;
  if (const auto found = fGlyphIndex.find(std::string(glyphKey)); found != fGlyphIndex.end()) {
    index = found->second;
  } else if (IsUnicodeGlyphKey(glyphKey)) {
    // An installed face standing in for one whose glyphs are keyed by Unicode (Symbol) names its glyphs.
    if (const auto named = fGlyphIndex.find(UnicodeToGlyphName(UnicodeGlyphKeyValue(glyphKey)));
        named != fGlyphIndex.end())
      index = named->second;
  } else if (glyphKey.starts_with(kGIDKeyPrefix)) {
    const std::string_view number = glyphKey.substr(kGIDKeyPrefix.size());
    // A CID-keyed program (its glyph 0 is "CID:0") finds glyphs by CID only: a CID its charset lacks is
    // glyph 0. A program keyed by names takes the CID for the glyph index.
    const auto cid = GIDKeysAreIndices ? fGlyphIndex.end() : fGlyphIndex.find(std::string(kCIDKeyPrefix) + std::string(number));
    // With GIDKeysAreIndices set, cid is end() and the number is parsed as an index, even where
    // the charset has that CID.
    if (cid != fGlyphIndex.end())
      index = cid->second;
    else if (!GIDKeysReachIndices())
      index = 0;
    else if (!ParseGlyphIndex(number, index))
      index = -1;
  }
  // Catches keys without a match (-1) as well as parsed numbers that are negative or past the last
  // glyph.
  if (index < 0 || index >= static_cast<std::int64_t>(fCharStrings.size())) return {};
  const std::size_t position = static_cast<std::size_t>(index);
  if (position < FDSelect.size()) CurrentFD = FDSelect[position];
  return fCharStrings[position];
}

bool TCharStringContext::GIDKeysReachIndices() const {
  // Only glyph 0 is examined; the empty test must come first, since front() needs an element.
  return GIDKeysAreIndices || fGlyphNames.empty() || !IsCIDGlyphKey(fGlyphNames.front());
}

std::string TCharStringContext::Decrypt(std::string_view data, std::uint16_t key, std::uint16_t skip) {
  std::size_t start = 0;
  if (const std::size_t keyword = data.find("eexec"); keyword != std::string_view::npos) start = keyword + 6;
  std::string plain;
  // Data that ends right at the keyword puts start past the end, and the subtraction below would
  // wrap.
  if (start >= data.size()) return plain;
  plain.reserve(data.size() - start);
  std::uint16_t r = key;
  std::size_t dropped = 0;
  for (std::size_t i = start; i < data.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(data[i]);
    const auto p = static_cast<char>(c ^ (r >> 8));
    // The key advances on the cipher byte, not the plain one, and modulo 65536. Skipped bytes must
    // pass through here too, or everything after them would decode wrongly.
    r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
    if (dropped < skip)
      ++dropped;
    else
      plain += p;
  }
  return plain;
}

std::string OutlineCommand(std::string_view name, std::span<const std::string> arguments) {
  std::string entry(name);
  entry += '(';
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) entry += ',';
    entry += arguments[i];
  }
  entry += ')';
  return entry;
}

bool ReadShortInteger(std::string_view data, std::size_t& position, std::int32_t& value) {
  if (position >= data.size()) return false;
  const std::int32_t b0 = static_cast<std::uint8_t>(data[position]);
  if (b0 < 32 || b0 == 255) return false;
  if (b0 <= 246) {
    value = b0 - 139;
    position += 1;
    return true;
  }
  if (position + 1 >= data.size()) return false;
  const std::int32_t b1 = static_cast<std::uint8_t>(data[position + 1]);
  // The two-byte forms continue where the single byte stops at 107 and -107: 247,0 gives 108 and
  // 250,255 gives 1131, while 251,0 gives -108 and 254,255 gives -1131.
  value = b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
  position += 2;
  return true;
}

std::string CharStringNumberText(double value) { return FloatToPDFText(6, value); }

std::string StandardEncodingGlyphName(double code) {
  static const TCodeStrings names = [] {
    TCodeStrings standard;
    GetEncodingGlyphNames(kEncodingStandard, standard);
    return standard;
  }();
  const double rounded = std::nearbyint(code);
  // Written as a negated range so that NaN, which fails both comparisons, is turned away before
  // the cast.
  if (!(rounded >= 0 && rounded <= 255)) return {};
  const std::string& name = names[static_cast<std::size_t>(rounded)];
  return name == ".notdef" ? std::string() : name;
}

}  // namespace pvx
