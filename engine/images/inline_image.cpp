// Reading inline images out of content text, and loading them into an image decoder.
#include "engine/images/inline_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/flate.h"
#include "engine/core/pdf_chars.h"
#include "engine/core/pdf_numbers.h"
#include "engine/core/pdf_structure.h"
#include "engine/core/text_routines.h"
#include "engine/images/image_decoder.h"
#include "engine/images/image_limits.h"
#include "engine/images/object_reading.h"

namespace pvx {

namespace {

bool IsBlank(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool EndsToken(char c) { return IsBlank(c) || c == '(' || c == '/' || c == '<' || c == '[' || c == ']' || c == '%'; }

// The components of a space by its family name; 1 for names that are not colour spaces.
std::int64_t FamilyComponents(std::string_view family) {
  if (family == "DeviceRGB" || family == "CalRGB" || family == "Lab") return 3;
  if (family == "DeviceCMYK") return 4;
  return 1;
}

// The components of a space as an object: ICCBased by its N, DeviceN by its colorant names.
std::int64_t SpaceComponents(TPDFObject* space, const TPDFObjectLookupEvent& lookup) {
  space = LookupObject(space, lookup);
  if (const TPDFName* name = pdf_cast<TPDFName>(space)) return FamilyComponents(name->GetValue());
  const TPDFArray* array = pdf_cast<TPDFArray>(space);
  if (!array) return 1;
  const std::string family = NameValue(array->GetItem(0), lookup);
  if (family == "ICCBased") {
    const TPDFStream* profile = pdf_cast<TPDFStream>(LookupItem(array, 1, lookup));
    const std::optional<double> n =
        profile ? NumberValue(LookupEntry(profile->Dictionary(), "N", lookup), lookup) : std::nullopt;
    return n && (*n == 1 || *n == 3 || *n == 4) ? static_cast<std::int64_t>(*n) : 3;
  }
  if (family == "DeviceN") {
    const TPDFArray* names = pdf_cast<TPDFArray>(LookupItem(array, 1, lookup));
    return names ? std::clamp<std::int64_t>(names->Count(), 1, 32) : 1;
  }
  return FamilyComponents(family);
}

// The first name of a colour-space text ("/DeviceRGB", "[ /Indexed /DeviceRGB 1 <...> ]").
std::string TextFamily(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == '[' || text[at] == '/' || IsBlank(text[at]))) ++at;
  std::size_t end = at;
  while (end < text.size() && !EndsToken(text[end])) ++end;
  return std::string(text.substr(at, end - at));
}

// The position of an "EI" operator at or after from: blank (or the end of the expected data) before it,
// blank or the end of the text after it; npos when there is none.
std::size_t FindEI(std::string_view text, std::size_t from, std::size_t expectedEnd = std::string_view::npos) {
  for (std::size_t at = text.find("EI", from); at != std::string_view::npos; at = text.find("EI", at + 1)) {
    const bool before = at == expectedEnd || (at > 0 && IsBlank(text[at - 1]));
    const bool after = at + 2 >= text.size() || IsBlank(text[at + 2]);
    if (before && after) return at;
  }
  return std::string_view::npos;
}

// After FF D8: the JPEG's segments skipped by their lengths, the entropy-coded data scanned to the next
// marker, up to just after FF D9; npos when the walk does not reach it.
std::size_t JPEGEnd(std::string_view text, std::size_t start) {
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  if (start + 1 >= text.size() || byte(start) != 0xFF || byte(start + 1) != 0xD8) return std::string_view::npos;
  std::size_t at = start + 2;
  while (at + 1 < text.size()) {
    if (byte(at) != 0xFF) return std::string_view::npos;
    const std::uint8_t marker = byte(at + 1);
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xD9) return at + 2;
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    if (at + 3 >= text.size()) return std::string_view::npos;
    at += 2 + ((std::size_t{byte(at + 2)} << 8) | byte(at + 3));
    if (marker != 0xDA) continue;
    while (at + 1 < text.size() &&
           !(byte(at) == 0xFF && byte(at + 1) != 0 && !(byte(at + 1) >= 0xD0 && byte(at + 1) <= 0xD7)))
      ++at;
  }
  return std::string_view::npos;
}

// Reads "[" ... "]" (the "[" already read) as "[ " + each token and a blank, trimmed.
std::string CollectArray(TPDFInlineParserState& state, bool expand) {
  std::string text = "[ ";
  for (std::string token = NextInlineToken(state); !token.empty(); token = NextInlineToken(state)) {
    text += (expand ? ExpandInlineAbbreviation(token) : token) + " ";
    if (token == "]") break;
  }
  return TrimText(text);
}

// The end of the data that begins at start, by the image's filter; npos when no "EI" was found.
std::size_t FindDataEnd(std::string_view text, std::size_t start, const std::string& filter, std::int64_t expected,
                        std::int32_t height) {
  if (filter == "/DCTDecode") {
    const std::size_t end = JPEGEnd(text, start);
    if (end != std::string_view::npos) {
      const std::size_t found = FindEI(text, end, end);
      if (found != std::string_view::npos) return found;
    }
  } else if (filter.find("/ASCII85Decode") != std::string::npos) {
    const std::size_t marker = text.find("~>", start);
    if (marker != std::string_view::npos) {
      const std::size_t found = FindEI(text, marker + 2, marker + 2);
      if (found != std::string_view::npos) return found;
    }
  } else if (filter == "/FlateDecode") {
    // Compressed data may hold "EI" itself: the right one is where the data inflates to the whole image. The
    // data is inflated once, up to each candidate in turn: inflating it anew for each would let a small bomb
    // followed by many false "EI"s cost minutes.
    TFlateMeter meter(expected + height + 64);
    std::size_t inflated = start;
    for (std::size_t at = FindEI(text, start); at != std::string_view::npos;) {
      const std::size_t next = FindEI(text, at + 2);
      if (next == std::string_view::npos || meter.Feed(text.substr(inflated, at + 2 - inflated)) > expected - 4)
        return at;
      inflated = at + 2;
      at = next;
    }
  } else if (filter.empty()) {
    const auto afterData = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(start) + expected, static_cast<std::int64_t>(text.size())));
    const std::size_t found = FindEI(text, afterData, afterData);
    if (found != std::string_view::npos) return found;
  }
  return FindEI(text, start);
}

}  // namespace

std::string ExpandInlineAbbreviation(std::string_view value) {
  static constexpr std::pair<std::string_view, std::string_view> kAbbreviations[] = {
      {"/G", "/DeviceGray"},        {"/RGB", "/DeviceRGB"},      {"/CMYK", "/DeviceCMYK"}, {"/I", "/Indexed"},
      {"/AHx", "/ASCIIHexDecode"},  {"/A85", "/ASCII85Decode"},  {"/LZW", "/LZWDecode"},   {"/Fl", "/FlateDecode"},
      {"/RL", "/RunLengthDecode"},  {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"}};
  for (const auto& [shortForm, longForm] : kAbbreviations)
    if (value == shortForm) return std::string(longForm);
  return std::string(value);
}

std::string NextInlineToken(TPDFInlineParserState& state) {
  const std::string_view text = state.Text;
  std::size_t& at = state.Position;
  at = SkipWhiteSpaceAndComments(text, at);
  if (at >= text.size()) return {};
  const std::size_t start = at;
  const char first = text[at++];
  if (first == '(') {
    for (int depth = 1; at < text.size() && depth > 0; ++at) {
      if (text[at] == '\\') ++at;
      else if (text[at] == '(') ++depth;
      else if (text[at] == ')') --depth;
    }
    at = std::min(at, text.size());
  } else if (first == '<') {
    // A hex string or a whole dictionary in double angle brackets.
    const std::size_t close = text.find('>', at);
    at = close == std::string_view::npos ? text.size() : close;
    while (at < text.size() && text[at] == '>') ++at;
  } else if (first != '\'' && first != '[' && first != ']') {
    while (at < text.size() && !EndsToken(text[at])) ++at;
  }
  return std::string(text.substr(start, at - start));
}

std::string ResolveInlineColorSpace(std::string_view name, TPDFInlineParserState& state) {
  state.ResolvedSpace = nullptr;
  if (name == "/DeviceGray" || name == "/DeviceRGB" || name == "/DeviceCMYK" || name == "/Indexed")
    return std::string(name.substr(1));
  if (!state.Resources) return {};
  const TPDFDictionary* spaces = pdf_cast<TPDFDictionary>(LookupEntry(state.Resources, "ColorSpace", state.Lookup));
  TPDFObject* space = LookupEntry(spaces, name.substr(1), state.Lookup);
  const TPDFArray* array = pdf_cast<TPDFArray>(space);
  std::string family = array && array->Count() > 1 ? NameValue(array->GetItem(0), state.Lookup) : NameValue(space, state.Lookup);
  if (family.empty()) return "DeviceRGB";
  state.ResolvedSpace = space;
  return family == "CalRGB" ? "DeviceRGB" : family;
}

bool ParseInlineImage(std::string_view text, std::int32_t& position, TPDFInlineImage& image,
                      const TPDFObjectLookupEvent& lookup, TPDFDictionary* resources) {
  image = TPDFInlineImage();
  TPDFInlineParserState state{text, static_cast<std::size_t>(std::max(position, 1) - 1), lookup, resources, nullptr};
  const auto integer = [&]() { return TextToIntDef(NextInlineToken(state), 0); };
  for (std::string key = NextInlineToken(state); key != "ID"; key = NextInlineToken(state)) {
    if (key.empty()) return false;
    if (key == "/W" || key == "/Width") {
      image.Width = integer();
    } else if (key == "/H" || key == "/Height") {
      image.Height = integer();
    } else if (key == "/BPC" || key == "/BitsPerComponent") {
      image.BitsPerComponent = integer();
    } else if (key == "/IM" || key == "/ImageMask") {
      image.ImageMask = NextInlineToken(state) == "true";
      image.ColorSpace = "/DeviceGray";
    } else if (key == "/CS" || key == "/ColorSpace") {
      std::string value = ExpandInlineAbbreviation(NextInlineToken(state));
      if (value == "[") {
        value = CollectArray(state, true);
      } else if (value.starts_with("/")) {
        value = ResolveInlineColorSpace(value, state);
        if (!value.empty()) value = "/" + value;
        image.ColorSpaceObject = state.ResolvedSpace;
      }
      image.ColorSpace = value;
    } else if (key == "/D" || key == "/Decode") {
      const std::string value = NextInlineToken(state);
      image.Decode = value == "[" ? CollectArray(state, false) : value;
    } else if (key == "/DP" || key == "/DecodeParms") {
      const std::string value = NextInlineToken(state);
      image.DecodeParms = value == "[" ? CollectArray(state, false) : "[ " + TrimText(value) + " ]";
    } else if (key == "/F" || key == "/Filter") {
      const std::string value = ExpandInlineAbbreviation(NextInlineToken(state));
      image.Filter = value == "[" ? CollectArray(state, true) : value;
    }
  }
  // One blank separates "ID" from the data.
  const std::size_t start = state.Position + 1;
  if (start > text.size()) return false;

  // The expected size counts the components of the space the image is in, however it was named.
  const std::int32_t bits = image.ImageMask && image.BitsPerComponent == 0 ? 1 : image.BitsPerComponent;
  const std::int64_t components = image.ImageMask              ? 1
                                  : image.ColorSpaceObject ? SpaceComponents(image.ColorSpaceObject, lookup)
                                                           : FamilyComponents(TextFamily(image.ColorSpace));
  // Sizes past what the decoder accepts are not worth finding the data by (and could overflow).
  const bool measurable = image.Width > 0 && image.Height > 0 && bits > 0 && bits <= 32 && components <= 32 &&
                          std::int64_t{image.Width} * image.Height <= kMaxImagePixels;
  const std::int64_t expected =
      measurable ? (std::int64_t{image.Width} * bits * components + 7) / 8 * image.Height : 0;
  const std::size_t end = FindDataEnd(text, start, image.Filter, expected, image.Height);
  if (end == std::string_view::npos) return false;
  image.Data = std::string(text.substr(start, end - start));
  image.DataStart = static_cast<std::int32_t>(start);
  image.DataEnd = static_cast<std::int32_t>(end);
  position = static_cast<std::int32_t>(end + 3);
  return true;
}

void TPDFImageDecoder::LoadInlineImage(const TPDFInlineImage& image, TPDFStructure* structure) {
  fImageStream = nullptr;
  fOwnerStructure = structure;
  fWidth = image.Width;
  fHeight = image.Height;
  fBitsPerComponent = image.ImageMask && image.BitsPerComponent == 0 ? 1 : image.BitsPerComponent;
  fFilterText = image.Filter;
  fDecodeParmsText = image.DecodeParms;
  fData = image.Data;
  // The decode array in the spelling the image dictionary's would have ("[ 1 0 ]" for [1.0 0.0]).
  TPDFStructure parser;
  const TPDFArray* decode = image.Decode.empty() ? nullptr : pdf_cast<TPDFArray>(parser.ParseObject(image.Decode));
  fDecodeText = decode ? decode->SaveToString() : std::string();
  if (image.ColorSpaceObject) {
    fColorSpaceName = ReadColorSpace(image.ColorSpaceObject);
  } else if (image.ColorSpace.starts_with("[")) {
    fColorSpaceName = ReadColorSpace(parser.ParseObject(image.ColorSpace));
  } else {
    fColorSpaceName = ReplaceText(image.ColorSpace, "/", "", kReplaceAll);
  }
  if (image.ImageMask && fBitsPerComponent == 1) fMaskKind = kImageMaskStencil;
  DecodeFilters();
}

}  // namespace pvx
