// The predefined CMaps that the engine does not carry, read at run time from the CMap resource files of the
// system (Debian's poppler-data keeps them under /usr/share/poppler/cMap/<collection>/<name>). Each file is
// parsed once per process and kept; usecmap inside a file reaches the other files the same way.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/cmap.h"

namespace pvx {

// The folders searched for CMap files, each directly and one folder level down: the PVX_CMAP_PATH environment
// variable (folders separated by ":") when it is set, else /usr/share/poppler/cMap.
std::vector<std::string> CMapSearchPath();

// The path of the CMap file of that name; empty when no folder of the search path holds one, or when the name
// is no plain file name.
std::string FindCMapFile(std::string_view name);

// The map of the CMap file of that name, parsed on first use; nullptr when the file is missing or its usecmap
// chain runs in a circle or too deep.
std::shared_ptr<const TParvixCMap> LoadCMapFile(std::string_view name);

// The Unicode text of a CID of a character collection ("Adobe-GB1-5"): the built-in Adobe-Japan1 table, else
// the collection's UCS2 CMap file ("Adobe-GB1-UCS2"). Empty when neither knows the CID.
std::u16string CollectionCIDToUnicode(std::string_view collection, std::uint16_t cid);

}  // namespace pvx
