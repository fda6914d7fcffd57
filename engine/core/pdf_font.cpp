#include "engine/core/pdf_font.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/core/byte_scanner.h"
#include "engine/core/cmap_parser.h"
#include "engine/core/font_encodings.h"
#include "engine/core/object_events.h"
#include "engine/core/standard_font_tables.h"

namespace pvx {

namespace {

constexpr std::int32_t kFirstStandardCode = 24;
constexpr std::int32_t kLastStandardCode = 255;
constexpr std::int32_t kLastSimpleCode = 255;
constexpr std::int32_t kLastCID = 0xFFFF;
// A /W array may write at most this many widths in all: ranges may overlap, and each can cover every CID.
constexpr std::int64_t kMaxCIDWidthWrites = std::int64_t{1} << 24;

std::string NameText(const TPDFObject* object) {
  const TPDFName* name = pdf_cast<TPDFName>(object);
  return name ? name->GetValue() : std::string();
}

std::int32_t ClampedInt(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The rounded number, or fallback when object is not a number.
std::int32_t RoundedNumber(const TPDFObject* object, std::int32_t fallback) {
  const TPDFNumeric* number = pdf_cast<TPDFNumeric>(object);
  return number ? ClampedInt(number->GetInteger()) : fallback;
}

// Whether family is one of the names of standard font index's alias group.
bool IsStandardAlias(std::string_view family, std::int32_t index) {
  std::string_view group = kStandardFontAliases[static_cast<std::size_t>(index - 1)];
  for (std::size_t end = group.find('*'); end != std::string_view::npos; end = group.find('*')) {
    if (group.substr(0, end) == family) return true;
    group.remove_prefix(end + 1);
  }
  return false;
}

bool IsStandardIndex(std::int32_t index) { return index >= 1 && index <= kStandardFontCount; }

}  // namespace

TPDFFont::TPDFFont(TPDFStructure* owner, std::string resourceName)
    : fOwner(owner), fResourceName(std::move(resourceName)), fCharacterMap(std::make_unique<TParvixCMap>()) {}

std::vector<std::int32_t> TPDFFont::GetSymbolicWidths(std::int32_t index) {
  std::vector<std::int32_t> widths(kLastSymbolicCode - kFirstSymbolicCode + 1, 0);
  if (index == kSymbolFontIndex) std::copy(kSymbolCodeWidths.begin(), kSymbolCodeWidths.end(), widths.begin());
  if (index == kDingbatsFontIndex) std::copy(kDingbatsCodeWidths.begin(), kDingbatsCodeWidths.end(), widths.begin());
  return widths;
}

std::vector<std::int32_t> StandardFontWidths(std::int32_t encodingType, std::int32_t index) {
  std::vector<std::int32_t> widths(kLastStandardCode - kFirstStandardCode + 1, 0);
  const std::int32_t column =
      encodingType >= kLatinStandard && encodingType <= kLatinPDFDoc ? encodingType : kLatinStandard;
  for (std::int32_t code = kFirstStandardCode; code <= kLastStandardCode; ++code) {
    std::int32_t& width = widths[static_cast<std::size_t>(code - kFirstStandardCode)];
    if (index >= 1 && index <= 12) {
      // The no-break space codes show the space glyph.
      const bool space =
          (encodingType == kLatinWinAnsi && code == 160) || (encodingType == kLatinMacRoman && code == 202);
      const std::int32_t shown = space ? 32 : code;
      for (const TLatinGlyph& glyph : kLatinGlyphs)
        if (glyph.Codes[static_cast<std::size_t>(column)] == shown)
          width = glyph.Widths[static_cast<std::size_t>(index - 1)];
    } else if ((index == kSymbolFontIndex || index == kDingbatsFontIndex) && code >= kFirstSymbolicCode &&
               code <= kLastSymbolicCode) {
      const auto& table = index == kSymbolFontIndex ? kSymbolCodeWidths : kDingbatsCodeWidths;
      width = table[static_cast<std::size_t>(code - kFirstSymbolicCode)];
    }
  }
  return widths;
}

void TPDFFont::SetStandardMetrics(std::int32_t index) {
  if (!IsStandardIndex(index)) return;
  const TStandardFontMetrics& metrics = kStandardFontMetrics[static_cast<std::size_t>(index - 1)];
  fAscent = metrics.Ascent;
  fDescent = metrics.Descent;
  fBoundingBox = {metrics.Left, metrics.Top, metrics.Right, metrics.Bottom};
}

void TPDFFont::AddStandardFont(std::string_view name, std::int32_t index) {
  if (!fOwner) return;
  fFontFamily = name;
  fFontDictionary = fOwner->NewDictionary();
  fFontDictionary->SetValue("Type", fOwner->KeyName("Font"));
  fFontDictionary->SetValue("Subtype", fOwner->KeyName("Type1"));
  fFontDictionary->SetValue("BaseFont", fOwner->KeyName(name));
  if (name == "Symbol" || name == "ZapfDingbats") {
    fFirstChar = kFirstSymbolicCode;
    fLastChar = kLastSymbolicCode;
    fWidths = GetSymbolicWidths(index);
    fCharacterMap->AddCodeSpaceRange(kFirstSymbolicCode, kLastSymbolicCode, 1);
    if (name == "Symbol") {
      for (const TSymbolGlyph& glyph : kSymbolGlyphs) {
        const std::uint8_t code = static_cast<std::uint8_t>(glyph.Code);
        fCharacterMap->AddMapping(2, glyph.Unicode, std::span(&code, 1));
      }
    } else {
      for (std::int32_t c = kFirstSymbolicCode; c <= kLastSymbolicCode; ++c) {
        const std::uint8_t code = static_cast<std::uint8_t>(c);
        fCharacterMap->AddMapping(2, code, std::span(&code, 1));
      }
    }
  } else {
    fFontDictionary->SetValue("Encoding", fOwner->KeyName("WinAnsiEncoding"));
    fFirstChar = kFirstStandardCode;
    fLastChar = kLastStandardCode;
    fWidths = StandardFontWidths(kLatinWinAnsi, index);
    SetEncoding("WinAnsiEncoding", nullptr);
  }
  SetStandardMetrics(index);
  // The widths and metrics stay here: the dictionary gets no /Widths and no descriptor.
  if (fOwner->OnMakeIndirect) {
    std::int32_t number = 0;
    std::int32_t generation = 0;
    fOwner->OnMakeIndirect(fFontDictionary, number, fFontDictionary, generation);
    fReference = fOwner->NewIndRef(number, generation);
  }
  fKind = TPDFFontKind::Standard;
}

void TPDFFont::SetEncoding(std::string_view name, const TPDFArray* differences) {
  fCharacterMap = std::make_unique<TParvixCMap>();
  std::array<std::uint16_t, 256> unicode = {};
  std::int32_t lowest = 256;
  std::int32_t highest = 0;
  auto set = [&](std::int64_t code, std::uint16_t value) {
    if (code < 0 || code > kLastSimpleCode) return;
    unicode[static_cast<std::size_t>(code)] = value;
    lowest = std::min<std::int32_t>(lowest, static_cast<std::int32_t>(code));
    highest = std::max<std::int32_t>(highest, static_cast<std::int32_t>(code));
  };
  const std::size_t column = name == "MacRomanEncoding" ? kLatinMacRoman : kLatinWinAnsi;
  for (const TLatinGlyph& glyph : kLatinGlyphs) set(glyph.Codes[column], glyph.Unicode);
  if (differences)
    ForEachDifference(*differences, [&set](std::int64_t code, const std::string& glyphName) {
      set(code, GlyphNameToUnicode(glyphName));
    });
  fCharacterMap->AddCodeSpaceRange(static_cast<std::uint32_t>(lowest), static_cast<std::uint32_t>(highest), 1);
  for (std::size_t code = 0; code < unicode.size(); ++code) {
    if (unicode[code] == 0) continue;
    const std::uint8_t value = static_cast<std::uint8_t>(code);
    fCharacterMap->AddMapping(2, unicode[code], std::span(&value, 1));
  }
}

void TPDFFont::LoadFromObject(TPDFIndRef* ref) {
  fKind = TPDFFontKind::Unknown;
  fReference = ref;
  TPDFDictionary* font = pdf_cast<TPDFDictionary>(ref ? ref->Resolve() : nullptr);
  if (!font) return;
  fFontDictionary = font;
  std::string subtype = NameText(font->GetValue("Subtype", true));
  const bool composite = subtype == "Type0";
  if (composite) {
    if (const TPDFStream* toUnicode = pdf_cast<TPDFStream>(font->GetValue("ToUnicode", true))) {
      TPVXBuffer buffer;
      buffer.SetString(toUnicode->GetDecodedData());
      fCharacterMap = TParvixCMapParser().Parse(buffer);
    }
    const TPDFArray* descendants = pdf_cast<TPDFArray>(font->GetValue("DescendantFonts", true));
    if (descendants && descendants->Count() > 0) {
      if (TPDFDictionary* descendant = pdf_cast<TPDFDictionary>(LookupObject(descendants->GetItem(0), nullptr))) {
        fFontDictionary = descendant;
        subtype = NameText(descendant->GetValue("Subtype", true));
      }
    }
  }
  ReadEncoding();
  if (const TPDFName* baseFont = pdf_cast<TPDFName>(fFontDictionary->GetValue("BaseFont", true)))
    fFontFamily = baseFont->GetValue();
  // A simple font addresses codes 0..255 only.
  fFirstChar = std::clamp(RoundedNumber(fFontDictionary->GetValue("FirstChar", true), fFirstChar), 0, kLastSimpleCode);
  fLastChar = std::clamp(RoundedNumber(fFontDictionary->GetValue("LastChar", true), fLastChar), 0, kLastSimpleCode);
  if (!fFontDictionary->GetValue("FontDescriptor") && subtype == "Type1") {
    for (std::int32_t index = 1; index <= kStandardFontCount; ++index) {
      if (!IsStandardAlias(fFontFamily, index)) continue;
      fFirstChar = kFirstStandardCode;
      fLastChar = kLastStandardCode;
      fWidths = StandardFontWidths(kLatinWinAnsi, index);
      SetStandardMetrics(index);
      fKind = TPDFFontKind::Standard;
    }
  }
  if (fKind == TPDFFontKind::Unknown) {
    if (!composite && subtype == "Type1") fKind = TPDFFontKind::Type1;
    if (!composite && subtype == "TrueType") fKind = TPDFFontKind::TrueType;
    if (!composite && subtype == "Type3") fKind = TPDFFontKind::Type3;
    if (composite && subtype == "CIDFontType0") fKind = TPDFFontKind::CIDFontType0;
    if (composite && subtype == "CIDFontType2") fKind = TPDFFontKind::CIDFontType2;
  }
  ReadDescriptor();
  ReadWidths();
  const TPDFArray* w = pdf_cast<TPDFArray>(fFontDictionary->GetValue("W", true));
  if ((fKind == TPDFFontKind::CIDFontType0 || fKind == TPDFFontKind::CIDFontType2) && w && w->Count() >= 2)
    ReadCIDWidths(*w);
}

void TPDFFont::ReadEncoding() {
  const TPDFObject* encoding = fFontDictionary->GetValue("Encoding", true);
  const std::string name = NameText(encoding);
  if (name == "WinAnsiEncoding" || name == "MacRomanEncoding") {
    SetEncoding(name, nullptr);
  } else if (const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(encoding)) {
    if (const TPDFArray* differences = pdf_cast<TPDFArray>(dictionary->GetValue("Differences", true)))
      SetEncoding(NameText(dictionary->GetValue("BaseEncoding", true)), differences);
  }
}

void TPDFFont::ReadDescriptor() {
  const TPDFDictionary* descriptor = pdf_cast<TPDFDictionary>(fFontDictionary->GetValue("FontDescriptor", true));
  if (!descriptor) return;
  fAscent = RoundedNumber(descriptor->GetValue("Ascent", true), fAscent);
  fDescent = RoundedNumber(descriptor->GetValue("Descent", true), fDescent);
  for (std::int32_t index = 1; index <= kStandardFontCount; ++index) {
    if (!IsStandardAlias(fFontFamily, index)) continue;
    const TStandardFontMetrics& metrics = kStandardFontMetrics[static_cast<std::size_t>(index - 1)];
    if (fAscent == 0) fAscent = metrics.Ascent;
    if (fDescent == 0) fDescent = metrics.Descent;
  }
  if (const TPDFString* family = pdf_cast<TPDFString>(descriptor->GetValue("FontFamily", true)))
    fDescriptorFamily = family->GetValue();
  const TPDFArray* box = pdf_cast<TPDFArray>(descriptor->GetValue("FontBBox", true));
  if (box && box->Count() == 4) {
    fBoundingBox.Left = RoundedNumber(box->GetItem(0), fBoundingBox.Left);
    fBoundingBox.Bottom = RoundedNumber(box->GetItem(1), fBoundingBox.Bottom);
    fBoundingBox.Right = RoundedNumber(box->GetItem(2), fBoundingBox.Right);
    fBoundingBox.Top = RoundedNumber(box->GetItem(3), fBoundingBox.Top);
  }
  if (fKind == TPDFFontKind::TrueType && descriptor->GetValue("FontFile2")) fKind = TPDFFontKind::EmbeddedTrueType;
}

void TPDFFont::ReadWidths() {
  const TPDFArray* widths = pdf_cast<TPDFArray>(fFontDictionary->GetValue("Widths", true));
  if (!widths) return;
  fWidths.resize(static_cast<std::size_t>(std::max(fLastChar - fFirstChar + 1, 0)), 0);
  const std::int32_t count = std::min(widths->Count(), static_cast<std::int32_t>(fWidths.size()));
  for (std::int32_t i = 0; i < count; ++i)
    fWidths[static_cast<std::size_t>(i)] = RoundedNumber(widths->GetItem(i), fWidths[static_cast<std::size_t>(i)]);
}

void TPDFFont::ReadCIDWidths(const TPDFArray& w) {
  fFirstChar = -1;
  fLastChar = -1;
  std::int64_t budget = kMaxCIDWidthWrites;
  // Widths of CIDs first..last (clamped to the CIDs there are), each from width(i) for the i-th CID.
  auto setWidths = [&](std::int64_t first, std::int64_t last, auto width) {
    last = std::min<std::int64_t>(last, kLastCID);
    if (first < 0 || last < first || budget < last - first + 1) return;
    budget -= last - first + 1;
    if (fWidths.size() < static_cast<std::size_t>(last + 1)) fWidths.resize(static_cast<std::size_t>(last + 1), 0);
    for (std::int64_t cid = first; cid <= last; ++cid) fWidths[static_cast<std::size_t>(cid)] = width(cid - first);
    if (fFirstChar == -1 || fFirstChar > first) fFirstChar = static_cast<std::int32_t>(first);
    if (fLastChar < last) fLastChar = static_cast<std::int32_t>(last);
  };
  for (std::int32_t i = 0; i + 1 < w.Count();) {
    const TPDFNumeric* start = pdf_cast<TPDFNumeric>(w.GetItem(i));
    if (!start) break;
    const std::int64_t first = start->GetInteger();
    if (const TPDFArray* list = pdf_cast<TPDFArray>(LookupObject(w.GetItem(i + 1), nullptr))) {
      setWidths(first, first + list->Count() - 1,
                [list](std::int64_t k) { return RoundedNumber(list->GetItem(static_cast<std::int32_t>(k)), 0); });
      i += 2;
      continue;
    }
    const TPDFNumeric* end = pdf_cast<TPDFNumeric>(w.GetItem(i + 1));
    const TPDFNumeric* width = i + 2 < w.Count() ? pdf_cast<TPDFNumeric>(w.GetItem(i + 2)) : nullptr;
    if (!end || !width) break;
    const std::int32_t value = ClampedInt(width->GetInteger());
    setWidths(first, end->GetInteger(), [value](std::int64_t) { return value; });
    i += 3;
  }
}

}  // namespace pvx
