#include "engine/core/font_encodings.h"

#include <algorithm>
#include <charconv>

#include "engine/core/flate.h"
#include "engine/core/pdf_object.h"
#include "engine/core/program_resources.h"
#include "engine/core/standard_font_tables.h"

namespace pvx {

namespace {

constexpr std::int32_t kUnknownGlyphWidth = 750;

// The codes where WinAnsi and MacRoman show a glyph that already has its own code in the Latin table.
std::string_view DefaultGlyphName(std::int32_t encodingType, std::int32_t code) {
  if (encodingType == kEncodingWinAnsi) {
    if (code < 33) return ".notdef";
    if (code == 160) return "space";
    if (code == 173) return "hyphen";
    return "bullet";
  }
  if (encodingType == kEncodingMacRoman && code == 202) return "space";
  return ".notdef";
}

const TSymbolGlyph* FindSymbolGlyph(std::string_view name) {
  const auto found = std::lower_bound(kSymbolGlyphs.begin(), kSymbolGlyphs.end(), name,
                                      [](const TSymbolGlyph& glyph, std::string_view key) { return glyph.Name < key; });
  return found != kSymbolGlyphs.end() && found->Name == name ? &*found : nullptr;
}

// The Unicode value of a "CID:n" name whose number fits 16 bits, else 0.
std::uint16_t CIDNameValue(std::string_view name) {
  constexpr std::string_view kPrefix = "CID:";
  if (name.substr(0, kPrefix.size()) != kPrefix) return 0;
  name.remove_prefix(kPrefix.size());
  std::uint16_t value = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
  return error == std::errc() && end == name.data() + name.size() ? value : 0;
}

}  // namespace

void GetEncodingGlyphNames(std::int32_t encodingType, TCodeStrings& names) {
  switch (encodingType) {
    case kEncodingStandard:
    case kEncodingMacRoman:
    case kEncodingWinAnsi:
    case kEncodingPDFDoc:
      for (std::int32_t code = 0; code < 256; ++code)
        names[static_cast<std::size_t>(code)] = DefaultGlyphName(encodingType, code);
      for (const TLatinGlyph& glyph : kLatinGlyphs) {
        const std::int16_t code = glyph.Codes[static_cast<std::size_t>(encodingType)];
        if (code >= 0 && code <= 255) names[static_cast<std::size_t>(code)] = glyph.Name;
      }
      return;
    case kEncodingMacExpert:
      names.fill(".notdef");
      for (const TExpertGlyph& glyph : kMacExpertGlyphs) names[static_cast<std::size_t>(glyph.Code)] = glyph.Name;
      return;
    case kEncodingSymbol:
      names.fill("");
      for (const TSymbolGlyph& glyph : kSymbolGlyphs) names[static_cast<std::size_t>(glyph.Code)] = glyph.Name;
      return;
    default:
      names.fill(".notdef");
  }
}

void GetSymbolUnicodeNames(std::int32_t encodingType, TCodeStrings& names) {
  names.fill("");
  if (encodingType != kEncodingSymbol) return;
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (const TSymbolGlyph& glyph : kSymbolGlyphs) {
    std::string name = "U+";
    for (int shift = 12; shift >= 0; shift -= 4) name.push_back(kHexDigits[(glyph.Unicode >> shift) & 0xF]);
    names[static_cast<std::size_t>(glyph.Code)] = std::move(name);
  }
}

void GetDingbatsGlyphNames(TCodeStrings& names) {
  names.fill(".notdef");
  names[32] = "space";
  for (const TDingbatsGlyph& glyph : kDingbatsGlyphs) names[static_cast<std::size_t>(glyph.Code)] = glyph.Name;
}

std::uint16_t DingbatsGlyphUnicode(std::string_view name) {
  const auto found =
      std::lower_bound(kDingbatsGlyphs.begin(), kDingbatsGlyphs.end(), name,
                       [](const TDingbatsGlyph& glyph, std::string_view key) { return glyph.Name < key; });
  return found != kDingbatsGlyphs.end() && found->Name == name ? found->Unicode : 0;
}

void ForEachDifference(const TPDFArray& differences,
                       const std::function<void(std::int64_t code, const std::string& glyphName)>& visit) {
  std::int64_t code = 0;
  for (std::int32_t i = 0; i < differences.Count(); ++i) {
    const TPDFObject* item = differences.GetItem(i);
    if (const TPDFNumeric* number = pdf_cast<TPDFNumeric>(item)) {
      code = number->GetInteger();
    } else if (const TPDFName* name = pdf_cast<TPDFName>(item)) {
      visit(code, name->GetValue());
      ++code;
    }
  }
}

void ApplyDifferences(TCodeStrings& names, const TPDFArray* differences) {
  if (!differences) return;
  ForEachDifference(*differences, [&names](std::int64_t code, const std::string& glyphName) {
    if (code >= 0 && code <= 255) names[static_cast<std::size_t>(code)] = glyphName;
  });
}

void GlyphNamesToAnsi(const TCodeStrings& names, TCodeStrings& codes) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::u16string text = GlyphNameToUnicodeText(names[i]);
    std::uint8_t code = text.size() == 1 ? UnicodeToWinAnsi(text.front()) : 0;
    if (code == 0) code = UnicodeToWinAnsi(CIDNameValue(names[i]));
    codes[i] = std::string(1, static_cast<char>(code));
  }
}

void GlyphNamesToUnicode(const TCodeStrings& names, TCodeWideStrings& chars) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    chars[i] = GlyphNameToUnicodeText(names[i]);
    if (chars[i].empty()) chars[i] = std::u16string(1, u'\0');
  }
}

void GetStandardWidths(std::int32_t fontIndex, const TCodeStrings& names, TCodeWidths& widths) {
  if (fontIndex >= 1 && fontIndex <= 12) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::int32_t glyph = StandardGlyphIndex(names[i]);
      widths[i] =
          glyph > 0 ? kLatinGlyphs[static_cast<std::size_t>(glyph - 1)].Widths[static_cast<std::size_t>(fontIndex - 1)]
                    : kUnknownGlyphWidth;
    }
  } else if (fontIndex == kSymbolFontIndex) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const TSymbolGlyph* glyph = FindSymbolGlyph(names[i]);
      widths[i] = glyph ? glyph->Width : kUnknownGlyphWidth;
    }
  }
}

std::int32_t StandardGlyphIndex(std::string_view name) {
  const auto found = std::lower_bound(kLatinGlyphs.begin(), kLatinGlyphs.end(), name,
                                      [](const TLatinGlyph& glyph, std::string_view key) { return glyph.Name < key; });
  if (found == kLatinGlyphs.end() || found->Name != name) return 0;
  return static_cast<std::int32_t>(found - kLatinGlyphs.begin()) + 1;
}

std::string UnicodeToGlyphName(std::uint16_t unicode) {
  for (const TLatinGlyph& glyph : kLatinGlyphs)
    if (glyph.Unicode == unicode) return std::string(glyph.Name);
  for (const TSymbolGlyph& glyph : kSymbolGlyphs)
    if (glyph.Unicode == unicode) return std::string(glyph.Name);
  return {};
}

std::uint8_t UnicodeToWinAnsi(std::uint16_t unicode) {
  for (const TLatinGlyph& glyph : kLatinGlyphs) {
    if (glyph.Unicode != unicode) continue;
    const std::int16_t code = glyph.Codes[kLatinWinAnsi];
    return code == kNoCode ? 0 : static_cast<std::uint8_t>(code);
  }
  return 0;
}

std::string GetDingbatsFontData() { return FlateDecompressText(ProgramResource(kResourceDingbatsFont)); }

}  // namespace pvx
