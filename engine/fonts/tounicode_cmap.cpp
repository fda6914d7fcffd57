#include "engine/fonts/tounicode_cmap.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/core/pdf_numbers.h"
#include "platform/os/ansi_code_page.h"

namespace pvx {

namespace {

constexpr std::int32_t kArrayFollows = -2;
constexpr std::int32_t kNoValue = -1;
constexpr std::uint32_t kMaxCode = 0xFFFF;

// Hexadecimal digits as a 32-bit number; kNoValue when they are not one.
std::int32_t HexValue(std::string_view digits) { return TextToIntDef("$" + std::string(digits), kNoValue); }

// Takes the next token off the front of a section text: the digits of the next hexadecimal string, or an
// array opening when a "[" comes before it. A text with no complete string left is used up.
enum class TTokenKind { String, ArrayOpening, None };

TTokenKind NextToken(std::string_view& text, std::string_view& digits) {
  const std::size_t open = text.find('<');
  const std::string_view before = text.substr(0, open);
  if (open != std::string_view::npos && before.find('[') != std::string_view::npos) {
    text.remove_prefix(before.find('[') + 1);
    return TTokenKind::ArrayOpening;
  }
  const std::size_t close = open == std::string_view::npos ? open : text.find('>');
  if (close == std::string_view::npos || close < open) {
    text = {};
    return TTokenKind::None;
  }
  digits = text.substr(open + 1, close - open - 1);
  text.remove_prefix(close + 1);
  return TTokenKind::String;
}

// A source code: its value, kArrayFollows or kNoValue.
std::int32_t ReadCode(std::string_view& text, std::size_t* digitCount = nullptr) {
  std::string_view digits;
  const TTokenKind kind = NextToken(text, digits);
  if (kind != TTokenKind::String) return kind == TTokenKind::ArrayOpening ? kArrayFollows : kNoValue;
  if (digitCount) *digitCount = digits.size();
  return HexValue(digits);
}

// Takes the end of an array off the front of a section text when a "]" comes before the next bound (a string,
// or another array). Only the text up to the bound is searched, so that an array that never ends costs no
// search to the section's end for each of its codes.
bool EndsArray(std::string_view& text, char bound = '<') {
  const std::size_t close = text.substr(0, text.find(bound)).find(']');
  if (close == std::string_view::npos) return false;
  text.remove_prefix(close + 1);
  return true;
}

// A destination: one value per whole group of four digits (one value for up to four digits), or the single
// value kArrayFollows or kNoValue.
TResultCodes ReadDestination(std::string_view& text) {
  std::string_view digits;
  const TTokenKind kind = NextToken(text, digits);
  if (kind != TTokenKind::String) return {kind == TTokenKind::ArrayOpening ? kArrayFollows : kNoValue};
  if (digits.size() <= 4) return {digits.empty() ? kNoValue : HexValue(digits)};
  TResultCodes values;
  for (std::size_t at = 0; at + 4 <= digits.size(); at += 4) values.push_back(HexValue(digits.substr(at, 4)));
  return values;
}

void ParseRangeSection(std::string_view section, TPDFCMap& ranges) {
  std::int32_t low = 0;
  std::int32_t high = 0;
  do {
    low = ReadCode(section);
    high = ReadCode(section);
    TResultCodes destination = ReadDestination(section);
    if (destination.front() == kArrayFollows) {
      // One destination per code, as far as the array goes: codes past its end keep their other texts.
      bool ended = false;
      for (std::int64_t code = low; code <= high && !section.empty() && !(ended = EndsArray(section)); ++code) {
        TResultCodes value = ReadDestination(section);
        if (code >= 0 && code <= kMaxCode && value.front() >= 0 && value.front() < 0xFFFF)
          ranges.push_back({static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(code), std::move(value)});
      }
      // Destinations past the range's end are passed over up to the array's end, when it has one before the
      // next array begins.
      if (!ended) EndsArray(section, '[');
    } else if (low >= 0 && high >= 0 && low <= static_cast<std::int32_t>(kMaxCode) &&
               high <= static_cast<std::int32_t>(kMaxCode) && destination.front() >= 0) {
      ranges.push_back({static_cast<std::uint16_t>(low), static_cast<std::uint16_t>(high), std::move(destination)});
    }
  } while (low >= 0 && high >= 0);
}

void ParseCharSection(std::string_view section, TPDFCMap& ranges) {
  std::int32_t code = 0;
  TResultCodes destination;
  do {
    code = ReadCode(section);
    destination = ReadDestination(section);
    if (code >= 0 && code <= static_cast<std::int32_t>(kMaxCode) && destination.front() >= 0)
      ranges.push_back({static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(code), destination});
  } while (code >= 0 && destination.front() >= 0);
}

// The text between the end of the keyword at start and end.
std::string_view Between(std::string_view text, std::size_t start, std::string_view keyword, std::size_t end) {
  const std::size_t from = std::min(start + keyword.size(), end);
  return text.substr(from, end - from);
}

// For each code 0..255 the last entry that holds it, which overrides every earlier one; nullptr for none.
using TCodeEntries = std::array<const TPDFCMapEntry*, 256>;

TCodeEntries LastEntries(const TPDFCMap& ranges) {
  TCodeEntries entries{};
  for (const TPDFCMapEntry& entry : ranges)
    for (std::uint32_t code = entry.FirstCode; code <= std::min<std::uint32_t>(entry.LastCode, 255); ++code)
      entries[code] = &entry;
  return entries;
}

}  // namespace

void ParseToUnicode(std::string_view text, bool& oneByteCodes, TPDFCMap& ranges) {
  static constexpr std::string_view kCodespaceBegin = "begincodespacerange";
  static constexpr std::string_view kCodespaceEnd = "endcodespacerange";
  static constexpr std::string_view kRangeBegin = "beginbfrange";
  static constexpr std::string_view kRangeEnd = "endbfrange";
  static constexpr std::string_view kCharBegin = "beginbfchar";
  static constexpr std::string_view kCharEnd = "endbfchar";
  static constexpr std::string_view kCMapEnd = "endcmap";
  ranges.clear();
  oneByteCodes = false;
  const std::size_t codespace = text.find(kCodespaceBegin);
  const std::size_t codespaceEnd = text.find(kCodespaceEnd);
  // A map without a codespace range still maps its entries, each code by the value it is written with, and
  // entries written before the codespace range count as those after it, as other readers take them.
  if (codespace != std::string_view::npos || codespaceEnd != std::string_view::npos) {
    if (codespace == std::string_view::npos || codespaceEnd == std::string_view::npos || codespaceEnd < codespace)
      return;
    // The character right after the keyword is passed over.
    std::string_view section = Between(text, codespace + 1, kCodespaceBegin, codespaceEnd);
    std::size_t digits = 0;
    const std::int32_t low = ReadCode(section, &digits);
    oneByteCodes = digits == 2;
    if (low < 0 || ReadCode(section) < 0) return;
  }
  std::string_view rest = text;
  for (;;) {
    const std::size_t range = rest.find(kRangeBegin);
    const std::size_t chars = rest.find(kCharBegin);
    if (range != std::string_view::npos && (chars == std::string_view::npos || range < chars)) {
      const std::size_t end = rest.find(kRangeEnd);
      if (end == std::string_view::npos || end <= range) return;
      ParseRangeSection(Between(rest, range, kRangeBegin, end), ranges);
      rest.remove_prefix(std::min(rest.size(), end + kRangeEnd.size() + 1));
    } else if (chars != std::string_view::npos) {
      std::size_t end = rest.find(kCharEnd);
      if (end == std::string_view::npos) end = rest.find(kCMapEnd);
      if (end == std::string_view::npos || end <= chars) return;
      ParseCharSection(Between(rest, chars, kCharBegin, end), ranges);
      rest.remove_prefix(std::min(rest.size(), end + kCharEnd.size() + 1));
    } else {
      return;
    }
  }
}

std::u16string CMapEntryText(const TPDFCMapEntry& entry, std::uint32_t code) {
  std::u16string text;
  for (const std::int32_t value : entry.Values) text += static_cast<char16_t>(value);
  // A destination of several units (a surrogate pair, a ligature) steps only in its last one.
  if (!text.empty()) text.back() = static_cast<char16_t>((std::int64_t{text.back()} + code - entry.FirstCode) & 0xFFFF);
  return text;
}

TCodeWideStrings ApplyToUnicodeWide(const TPDFCMap& ranges, const TCodeWideStrings& texts) {
  TCodeWideStrings result = texts;
  const TCodeEntries entries = LastEntries(ranges);
  for (std::uint32_t code = 0; code < result.size(); ++code)
    if (entries[code]) result[code] = CMapEntryText(*entries[code], code);
  return result;
}

TCodeStrings ApplyToUnicodeAnsi(const TPDFCMap& ranges, const TCodeStrings& texts) {
  TCodeStrings result = texts;
  const TCodeEntries entries = LastEntries(ranges);
  for (std::uint32_t code = 0; code < result.size(); ++code) {
    if (!entries[code]) continue;
    // Unit by unit, so that each half of a surrogate pair becomes a character of its own.
    result[code].clear();
    for (const char16_t unit : CMapEntryText(*entries[code], code))
      result[code] += WideToAnsi(std::u16string_view(&unit, 1));
  }
  return result;
}

}  // namespace pvx
