// The encoding CMap of a Type 0 font, which turns the shown bytes into codes and the codes into CIDs: a
// predefined CMap named by /Encoding (read from its file), or a CMap stream embedded in the document.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/cmap.h"
#include "engine/fonts/font_streams.h"

namespace pvx {

struct TEncodingCMap {
  // nullptr for Identity-H and Identity-V, and when the map could not be had.
  std::shared_ptr<const TParvixCMap> Map;
  // Written vertically: a name ending in "-V", or /WMode 1 in the program or its dictionary.
  bool Vertical = false;
  // Why the CMap could not be had; empty when it could.
  std::string Error;
};

// The predefined CMap of that name. The three names the engine carries tables for ("90ms-RKSJ-H",
// "90msp-RKSJ-H", "UniJIS-UCS2-H") fall back to those tables when their file is missing; any other missing
// name is an error.
TEncodingCMap NamedEncodingCMap(std::string_view name);

// The CMap stream that value is or refers to, based on its /UseCMap (a predefined name, or another stream, one
// level deep). A program without entries and codespace ranges gives no map, so that codes stay their CIDs; a
// base that cannot be found is an error only when the program has no entries of its own.
TEncodingCMap EmbeddedEncodingCMap(TPDFObject* value, const TFontStreamEvents& events);

}  // namespace pvx
