#include "engine/fonts/font_collection.h"

#include <algorithm>
#include <utility>

#include "engine/core/cmap_files.h"

namespace pvx {

TPDFFontCollection::TPDFFontCollection() = default;

TPDFFontCollection::~TPDFFontCollection() = default;

void TPDFFontCollection::SelectFont(TPDFIndRef* fontRef) {
  if (!fontRef) return;
  const std::int32_t position = IndexOfNumber(fontRef->ObjectNumber());
  if (position >= 0) {
    Current = Fonts[static_cast<std::size_t>(position)].get();
    Current->UsedSinceDrop = true;
    return;
  }
  LoadFont(fontRef);
  Fonts.back()->ObjectNumber = fontRef->ObjectNumber();
  RebuildIndex();
  Current = Fonts.back().get();
}

void TPDFFontCollection::LoadDirectFont(TPDFDictionary* fontDict) {
  if (!fontDict) return;
  std::string text = fontDict->SaveToString();
  const auto loaded =
      std::find_if(Fonts.begin(), Fonts.end(), [&text](const auto& font) { return font->DirectText == text; });
  if (loaded != Fonts.end()) {
    Current = loaded->get();
    Current->UsedSinceDrop = true;
    return;
  }
  LoadFont(fontDict);
  Current = Fonts.back().get();
  Current->DirectText = std::move(text);
}

void TPDFFontCollection::SelectFontByNumber(std::int32_t number) {
  const std::int32_t position = IndexOfNumber(number);
  if (position < 0) return;
  Current = Fonts[static_cast<std::size_t>(position)].get();
  Current->UsedSinceDrop = true;
}

void TPDFFontCollection::SplitCodes(std::string_view text, TParvixCodeList& codes,
                                    std::vector<std::int32_t>* widths) const {
  codes.clear();
  if (widths) widths->clear();
  if (!Current || text.empty() || !Current->LoadError.empty()) return;
  if (Current->EncodingCMap && !Current->EncodingCMap->CodeSpaceRanges().empty()) {
    Current->EncodingCMap->SplitCodes(text, codes, widths);
    return;
  }
  if (Current->OneByteCodes) {
    for (const char byte : text) codes.push_back(static_cast<std::uint8_t>(byte));
  } else if (Current->ToUnicodeRanges.empty() && !Current->CIDSystemInfo.empty()) {
    PredefinedSplitCodes(Current->EncodingName, text, codes);
  } else {
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
      codes.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[i]) << 8 |
                                                 static_cast<std::uint8_t>(text[i + 1])));
  }
  if (widths) widths->assign(codes.size(), 0);
}

std::uint16_t TPDFFontCollection::CodeToCID(std::uint32_t code, std::int32_t width) const {
  if (!Current || !Current->EncodingCMap) return static_cast<std::uint16_t>(code);
  const TParvixCMap& map = *Current->EncodingCMap;
  // A map that writes a code with another byte count than its codespace gives it is still read by value.
  return map.LookupCID(width > 0 && map.HasCode(width, code) ? width : 0, code);
}

std::u16string TPDFFontCollection::CodeToUnicode(std::int32_t code) const {
  if (!Current || code < 0) return {};
  if (Current->IsComposite) {
    // A later entry for a code overrides an earlier one, as for simple fonts.
    const TPDFCMap& ranges = Current->ToUnicodeRanges;
    for (auto entry = ranges.rbegin(); entry != ranges.rend(); ++entry)
      if (code >= entry->FirstCode && code <= entry->LastCode)
        return CMapEntryText(*entry, static_cast<std::uint32_t>(code));
    if (!Current->ToUnicodeRanges.empty() || Current->CIDSystemInfo.empty()) return {};
    // Through the CID and the character collection's Unicode map.
    if (Current->EncodingCMap && !Current->EncodingCMap->CodeSpaceRanges().empty())
      return CollectionCIDToUnicode(Current->CIDSystemInfo, CodeToCID(static_cast<std::uint32_t>(code)));
    std::u16string text =
        PredefinedCodeToUnicode(Current->EncodingName, Current->CIDSystemInfo, static_cast<std::uint32_t>(code));
    // Under Identity-H and -V the code is the CID, whatever its collection.
    if (text.empty() && Current->EncodingName.starts_with("Identity-"))
      text = CollectionCIDToUnicode(Current->CIDSystemInfo, CodeToCID(static_cast<std::uint32_t>(code)));
    return text;
  }
  if (code > 255) return {};
  const std::u16string& text = Current->UnicodeTexts[static_cast<std::size_t>(code)];
  // An unknown glyph stands for the character of its own code.
  if (text == std::u16string(1, u'\0')) return std::u16string(1, static_cast<char16_t>(code));
  return text;
}

TPDFObject* TPDFFontCollection::LookupObject(TPDFObject* object) const { return pvx::LookupObject(object, OnLookup); }

void TPDFFontCollection::LoadFont(TPDFObject* font) { LoadFontRecord(font, false); }

void TPDFFontCollection::DropUnusedFonts(std::size_t keep) {
  if (Fonts.size() > keep) {
    if (Current && !Current->UsedSinceDrop) Current = nullptr;
    std::erase_if(Fonts, [](const std::unique_ptr<TPDFFontCollectionData>& font) { return !font->UsedSinceDrop; });
    Numbers.clear();
    Positions.clear();
    RebuildIndex();
  }
  for (const std::unique_ptr<TPDFFontCollectionData>& font : Fonts) font->UsedSinceDrop = false;
}

void TPDFFontCollection::RebuildIndex() {
  std::vector<std::pair<std::int32_t, std::int32_t>> entries;
  entries.reserve(Fonts.size());
  for (std::size_t i = 0; i < Numbers.size(); ++i) entries.emplace_back(Numbers[i], Positions[i]);
  for (std::size_t position = Numbers.size(); position < Fonts.size(); ++position)
    entries.emplace_back(Fonts[position]->ObjectNumber, static_cast<std::int32_t>(position));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& left, const auto& right) { return left.first < right.first; });
  Numbers.clear();
  Positions.clear();
  for (const auto& [number, position] : entries) {
    Numbers.push_back(number);
    Positions.push_back(position);
  }
}

std::int32_t TPDFFontCollection::IndexOfNumber(std::int32_t number) const {
  const auto found = std::lower_bound(Numbers.begin(), Numbers.end(), number);
  if (found == Numbers.end() || *found != number) return -1;
  return Positions[static_cast<std::size_t>(found - Numbers.begin())];
}

}  // namespace pvx
