// Inline images of content streams (BI ... ID data EI): the dictionary read into a record, with the end of
// the binary data found by the image's filter and size. TPDFImageDecoder::LoadInlineImage decodes the record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/object_events.h"
#include "engine/core/pdf_object.h"

namespace pvx {

struct TPDFInlineImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitsPerComponent = 0;
  // In PDF syntax: "/DeviceGray", an expanded array text, or the family of a space named in the resources.
  std::string ColorSpace;
  // When set, decides the colour space: the space a resource name stands for, or one the caller sets.
  TPDFObject* ColorSpaceObject = nullptr;
  // A name or an array text, abbreviations expanded.
  std::string Filter;
  // Always an array text when present.
  std::string DecodeParms;
  std::string Data;
  // 1-based positions in the content text: the blank after "ID", and the last data byte.
  std::int32_t DataStart = 0;
  std::int32_t DataEnd = 0;
  bool ImageMask = false;
  std::string Decode;
};

// Where the dictionary reader stands, and what it needs to resolve named colour spaces.
struct TPDFInlineParserState {
  std::string_view Text;
  std::size_t Position = 0;  // 0-based
  TPDFObjectLookupEvent Lookup;
  TPDFDictionary* Resources = nullptr;
  // The space the last resolved resource name stands for.
  TPDFObject* ResolvedSpace = nullptr;
};

// Reads the inline image whose dictionary starts at position (1-based, just after "BI"). True when the data
// was found and ended by "EI"; position is then left just after that "EI". resources may be nullptr.
bool ParseInlineImage(std::string_view text, std::int32_t& position, TPDFInlineImage& image,
                      const TPDFObjectLookupEvent& lookup, TPDFDictionary* resources);

// The long form of an abbreviated name ("/G" -> "/DeviceGray", "/Fl" -> "/FlateDecode"), else the value.
std::string ExpandInlineAbbreviation(std::string_view value);

// The colour space a name stands for: a device family or "Indexed" without its "/", else through the
// resources (recording the space found), "DeviceRGB" for a name they do not hold, empty without resources.
std::string ResolveInlineColorSpace(std::string_view name, TPDFInlineParserState& state);

// The next token of the dictionary text; empty at its end.
std::string NextInlineToken(TPDFInlineParserState& state);

}  // namespace pvx
